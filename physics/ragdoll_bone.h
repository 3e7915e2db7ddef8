// Per-body record of the ragdoll, shared with the behaviour's part picking.
#pragma once

#include "framework/maths/d3dx_math.h"

struct RagdollBone {
    D3DXMATRIX alignment;          // fixed rotation between the body's axes and its bone's axes
    D3DXMATRIX alignment_inverse;
    D3DXMATRIX world;              // the body's current world matrix (identity until the first frame)
    D3DXVECTOR3 picking_box_size;  // full width, height, depth of the picking box, centred on the body
};

constexpr int kRagdollBodyCount = 15;
