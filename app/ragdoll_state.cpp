/*
 * Links the state record and the ragdoll. It builds physics settings and frame input from the
 * record's view, eye and frame time, and writes the ragdoll's queued requests back. It also
 * gathers the mouse input that the picking of the ragdoll's parts reads.
 */
#include "app/ragdoll_state.h"

#include "app/camera.h"
#include "model/character_mesh.h"
#include "physics/wobbleto_ragdoll.h"

PhysicsSettings ragdoll_settings(const App_State_Record& s) {
    PhysicsSettings settings = default_physics_settings();
    settings.eye_z = s.eye_position.z;
    return settings;
}

RagdollFrameInput ragdoll_frame_input(const App_State_Record& s) {
    RagdollFrameInput in;
    in.frame_time = static_cast<float>(s.frame_time);
    in.camera = desktop_camera_of(s);
    in.screen_height = s.screen_height;
    return in;
}

void set_ragdoll_frame(App_State_Record& s) {
    if (s.ragdoll) s.ragdoll->SetFrame(ragdoll_frame_input(s));
}

void apply_ragdoll_requests(App_State_Record& s) {
    if (s.ragdoll) apply_ragdoll_requests(s, s.ragdoll->TakeRequests());
}

// A negative physics_enabled means no change: -1 leaves the word alone, while 0 or 1 sets it.
void apply_ragdoll_requests(App_State_Record& s, const RagdollRequests& r) {
    if (r.physics_enabled >= 0) s.physics_enabled = r.physics_enabled;
    if (r.move_character) s.character_position = r.character_position;
}

MouseInput mouse_input(const App_State_Record& s) {
    MouseInput in;
    in.camera = desktop_camera_of(s);
    in.left_button_down = s.left_button_down;
    in.right_button_down = s.right_button_down;
    in.bones = s.ragdoll ? s.ragdoll->bones : nullptr;
    // The skin is filled in only when both the ragdoll and the mesh exist.
    if (s.ragdoll && s.mesh) in.skin = drawn_skin(*s.mesh, s.ragdoll->skin_bodies);
    return in;
}
