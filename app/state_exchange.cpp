/*
 * Gathers from App_State_Record the inputs the model and the behaviour need, and writes their
 * outputs back into it. update_character, update_sequencer and update_behaviour each build the
 * input, make the call, and apply the result in one step.
 */
#include "app/state_exchange.h"

#include "app/app_state.h"
#include "app/camera.h"
#include "app/ragdoll_state.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/wob_behavior.h"
#include "model/character_mesh.h"

MaterialDeviceObjects material_device_objects(const App_State_Record& s) {
    MaterialDeviceObjects objects;
    objects.effect_pool = s.effect_pool;
    objects.effect_flags = s.effect_flags;
    objects.default_effect = s.effect;
    objects.environment_map = s.environment_map;
    // pixel_shader_ok is an int; only the value 1 counts as true.
    objects.pixel_shader_ok = s.pixel_shader_ok == 1;
    return objects;
}

HRESULT load_character(App_State_Record& s, RenderDevice* device, CCharacterMesh& mesh, const char* path) {
    const HRESULT hr = mesh.Load(device, path, material_device_objects(s));
    if (SUCCEEDED(hr)) {
        s.mesh_sphere_center = mesh.bounding_sphere_center;
        s.mesh_sphere_radius = mesh.bounding_sphere_radius;
        // The mesh keeps a pointer to the record's field, so the record must outlive the mesh's
        // use of it.
        mesh.callback_data = &s.character_position;
    }
    return hr;
}

CharacterFrameInput character_frame_input(const App_State_Record& s, double frame_time) {
    CharacterFrameInput in;
    in.frame_time = frame_time;
    in.camera = desktop_camera_of(s);
    in.screen_height = s.screen_height;
    in.character_position = s.character_position;
    in.view_position_y = s.character_view_position.y;
    // True only during the walk-off run.
    in.leaving = s.character_mode == kWalkOffMode;
    return in;
}

void apply_character_frame_output(App_State_Record& s, const CharacterFrameOutput& out) {
    s.character_position = out.character_position;
    // A finished walk-off switches to the walked-off mode, asks the character thread to stop and
    // clears leaving.
    if (out.walk_off_complete) {
        s.character_mode = kWalkedOffMode;
        s.stop_character = 1;
        s.leaving = 0;
    }
}

void update_character(App_State_Record& s, CCharacterMesh& mesh, double frame_time) {
    // The input is built from the state before the output is applied.
    apply_character_frame_output(s, mesh.Update(character_frame_input(s, frame_time)));
}

CharacterDrawInput character_draw_input(const App_State_Record& s) {
    CharacterDrawInput in;
    in.effect = s.effect.get();
    in.view = s.view_matrix;
    in.view_projection = s.view_projection;
    in.pixel_shader_ok = s.pixel_shader_ok == 1;
    return in;
}

BehaviourFrameInput behaviour_frame_input(const App_State_Record& s) {
    BehaviourFrameInput in;
    in.frame_time = s.frame_time;
    in.camera = desktop_camera_of(s);
    in.screen_height = s.screen_height;
    in.character_screen_position = s.character_screen_position;
    in.mesh = s.mesh;
    in.ragdoll = s.ragdoll;
    in.behavior = s.behavior;
    in.mixer = s.mixer;
    return in;
}

void apply_behaviour_frame_output(App_State_Record& s, const BehaviourFrameOutput& out) {
    // Only the fields the sequencer set replace the state's values.
    if (out.character_position) s.character_position = *out.character_position;
    if (out.character_alpha) s.character_alpha = *out.character_alpha;
}

void update_sequencer(App_State_Record& s, Mix_Control_Sequencer& mixer) {
    BehaviourFrameOutput out;
    mixer.update(behaviour_frame_input(s), out);
    apply_behaviour_frame_output(s, out);
    // At rest the simulation stops; a new playlist puts the ragdoll's character at its start.
    apply_ragdoll_requests(s);
}

void update_behaviour(App_State_Record& s) {
    // Each part is skipped when missing. The behaviour's input is built after the sequencer's
    // output is applied, so it sees the updated position.
    if (s.mixer) update_sequencer(s, *s.mixer);
    if (s.behavior) s.behavior->update(behaviour_frame_input(s));
}
