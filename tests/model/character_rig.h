// A character model with a two-frame hierarchy (root and top bone) over a synthetic clip
// whose root-motion bone (animation 30) travels at 10 units a second:
//   0..10 s  walks along -x      (0, 5, 0) -> (-100, 5, 0)
//  10..20 s  rises along +y      -> (-100, 105, 0)
//  20..30 s  moves away along +z -> (-100, 105, 100)
// The hierarchy's frames belong to the rig, not to the model.
#pragma once

#include <string>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/state_exchange.h"
#include "framework/animation/animation_controller.h"
#include "framework/animation/animation_data.h"
#include "model/character_mesh.h"
#include "model/character_playback.h"
#include "model/mesh_hierarchy.h"

constexpr double kTicks = 4800.0;
constexpr float kSpeed = 10.0f;  // units a second

inline XAnimationSetData walking_clip() {
    XAnimationSetData set;
    set.name = "Wob";
    set.ticks_per_second = kTicks;
    for (int i = 0; i <= 30; ++i) {
        XAnimationData a;
        a.frame_name = "bone" + std::to_string(i);
        a.rotation_keys = {{0, D3DXQUATERNION()}};
        a.scale_keys = {{0, {1, 1, 1}}};
        a.translation_keys = {{0, {0, 1, 0}}};
        set.animations.push_back(a);
    }
    set.animations[30].translation_keys = {{0, {0, 5, 0}},
                                           {10 * kTicks, {-100, 5, 0}},
                                           {20 * kTicks, {-100, 105, 0}},
                                           {30 * kTicks, {-100, 105, 100}}};
    return set;
}

// The desktop camera of the given size, as the scene set-up makes it.
inline void use_desktop(int width, int height) {
    set_desktop_view(App_State, width, height);
    D3DXMatrixIdentity(&App_State.world_matrix);
}

inline void refresh_view_position() {
    App_State.character_view_position = project_to_desktop(App_State, App_State.character_position);
    App_State.character_view_position.z = 0;
}

inline void place_at_pixel(float x, float y, float z = 0) {
    App_State.character_position = unproject_to_plane(App_State, x, y, z);
    refresh_view_position();
}

struct CharacterRig {
    MeshFrame root_frame{};
    MeshFrame top_bone{};
    CCharacterMesh mesh;

    explicit CharacterRig(const XAnimationSetData& clip = walking_clip()) {
        reset_playback_state();
        D3DXMatrixIdentity(&root_frame.TransformationMatrix);
        D3DXMatrixTranslation(&top_bone.TransformationMatrix, 1, 2, 3);
        top_bone.pose_local = top_bone.TransformationMatrix;
        root_frame.pFrameFirstChild = &top_bone;
        mesh.root = &root_frame;
        mesh.controller = create_animation_controller({clip}, [this](const std::string& name) {
            return name == "bone30" ? &top_bone.TransformationMatrix : nullptr;
        });
        use_desktop(1024, 768);
        App_State.character_mode = 1;
        App_State.stop_character = 0;
        App_State.leaving = 1;
        place_at_pixel(600, 500);
    }
    ~CharacterRig() {
        if (mesh.controller) mesh.controller->Release();
        mesh.controller = nullptr;
        mesh.root = nullptr;
    }

    D3DXTRACK_DESC desc(unsigned track) const {
        D3DXTRACK_DESC d;
        mesh.controller->GetTrackDesc(track, &d);
        return d;
    }
    // One frame as the frame loop runs it; with move, root motion carries the character
    // the way the ragdoll's bone output will.
    void frame(double dt = 1.0 / 60.0, bool move = false) {
        App_State.frame_time = dt;
        update_character(App_State, mesh, dt);
        if (move) App_State.character_position += mesh.root_motion;
        refresh_view_position();
    }
};
