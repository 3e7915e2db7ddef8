// The physics world and the fifteen-body ragdoll of the character.
#pragma once

#include "framework/d3dx_math.h"
#include "physics/ragdoll_bone.h"

class RenderDevice;

class Wobbleto_Ragdoll {
public:
    explicit Wobbleto_Ragdoll(RenderDevice* device);
    virtual ~Wobbleto_Ragdoll();
    Wobbleto_Ragdoll(const Wobbleto_Ragdoll&) = delete;
    Wobbleto_Ragdoll& operator=(const Wobbleto_Ragdoll&) = delete;

    // Per frame: contact sounds, mouse control, blending and bone output.
    void Update();
    // 1 when the thrown ragdoll has come to rest. (Virtual so that the sequencer's tests can stand in.)
    virtual int FadeOutRequest();
    // Unprojects the start point (90 % of the width, 80 % of the height) into the character position.
    virtual void PlaceCharacterAtStart();
    // Places the floor from the desktop size (once, by the home capture).
    void PlaceFloor();
    // Advances the simulator by step seconds in the given number of substeps.
    void Advance(float step, int substeps);
    // Gravity factor k: gravity becomes (0, k * -9.8, 0).
    void SetGravityFactor(float k);
    // Moves an obstacle body (0..12) to follow its window.
    void MoveObstacle(int body, const D3DXVECTOR3& position, bool dragging);

    RagdollBone bones[kRagdollBodyCount];
    int released = 0;
    float physics_weight = 0.0f;
    float rest_timer = 0.0f;
    float gravity_factor = 9.0f;
    float m_V_Scale = 10.0f;
};
