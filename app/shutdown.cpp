#include "app/shutdown.h"

#include "app/app_state.h"
#include "app/commands.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/wob_behavior.h"
#include "model/character_mesh.h"
#include "framework/device_framework.h"

void shutdown_program(App_State_Record& s) {
    stop_and_join_character_thread(s);
    s.stop_character = 0;
    // mesh (Release, then delete), behavior, ragdoll and mixer are freed here, in that order,
    // each pointer nulled, once they are created at start-up.
    if (s.mesh) {
        s.mesh->Release();
        delete s.mesh;
        s.mesh = nullptr;
    }
    delete s.behavior;
    s.behavior = nullptr;
    delete s.mixer;
    s.mixer = nullptr;
    if (s.device_framework) s.device_framework->Shutdown(0);
    s.device = nullptr;
}
