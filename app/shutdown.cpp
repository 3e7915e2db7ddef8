#include "app/shutdown.h"

#include "app/app_state.h"
#include "app/commands.h"
#include "app/settings_keeper.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/wob_behavior.h"
#include "model/character_mesh.h"
#include "physics/wobbleto_ragdoll.h"
#include "framework/render/device_framework.h"

void shutdown_program(App_State_Record& s) {
    stop_and_join_character_thread(s);
    s.stop_character = 0;
    // The thread's last values are in; nothing changes them after this.
    if (s.settings) s.settings->Save();
    // mesh (Release, then delete), behavior, ragdoll and mixer, in that order, each pointer nulled.
    if (s.mesh) {
        s.mesh->Release();
        delete s.mesh;
        s.mesh = nullptr;
    }
    delete s.behavior;
    s.behavior = nullptr;
    delete s.ragdoll;
    s.ragdoll = nullptr;
    delete s.mixer;
    s.mixer = nullptr;
    if (s.device_framework) s.device_framework->Shutdown(0);
    s.device = nullptr;
}
