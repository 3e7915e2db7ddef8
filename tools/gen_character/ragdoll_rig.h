// What the ragdoll expects of the character's skeleton: its fifteen bodies with their
// bind placement, alignment and body-centre offset, the frame each body drives and
// that frame's parent, and the intermediate frames it blends.
#pragma once

#include "framework/maths/d3dx_math.h"

// Three floats as the tables write them.
struct TableVector {
    float x, y, z;
    operator D3DXVECTOR3() const { return {x, y, z}; }
};

struct RagdollBodyRig {
    const char* part;
    float angle;                  // rotation about z of the body in the bind pose
    TableVector position;         // body centre in the bind pose
    TableVector centre_offset;    // body centre in the space of its bone
    int frame;                    // frame index the body drives
    int parent_frame;             // frame index of that frame's parent (-1: none)
};

constexpr int kRigBodyCount = 15;

// Body table of the ragdoll, in body order.
constexpr RagdollBodyRig kRagdollBodies[kRigBodyCount] = {
    {"pelvis", 0.0f, {0, 0, 0}, {0, 0, 0}, 0, -1},
    {"chest", 0.0f, {0, 2.2f, 0}, {0, -0.1f, 0}, 5, 4},
    {"head", 0.0f, {0, 5.5f, 0}, {0, 1, 0}, 17, 16},
    {"upper arm -x", -1.571f, {-3.349f, 3.775f, 0}, {0, -0.6f, 0}, 25, 18},
    {"upper arm +x", 1.571f, {3.349f, 3.775f, 0}, {0, -0.6f, 0}, 20, 19},
    {"forearm -x", -1.571f, {-5.586f, 3.775f, 0}, {0, -1, 0}, 26, 25},
    {"forearm +x", 1.571f, {5.586f, 3.775f, 0}, {0, -1, 0}, 21, 20},
    {"hand -x", 0.0f, {-8.102f, 3.775f, 0}, {-1.5f, 0, 0}, 27, 26},
    {"hand +x", 0.0f, {8.102f, 3.775f, 0}, {1.5f, 0, 0}, 22, 21},
    {"thigh -x", 0.0f, {-1.294f, -1.5f, 0}, {0, -1.4f, 0}, 6, 4},
    {"thigh +x", 0.0f, {1.294f, -1.5f, 0}, {0, -1.4f, 0}, 7, 4},
    {"shin -x", 0.0f, {-1.5f, -3.95f, 0}, {0, -1.2f, 0}, 12, 6},
    {"shin +x", 0.0f, {1.5f, -3.95f, 0}, {0, -1.2f, 0}, 8, 7},
    {"foot -x", 0.0f, {-1.5f, -5.7f, 0.22f}, {0, -0.45f, 0.5f}, 13, 12},
    {"foot +x", 0.0f, {1.5f, -5.7f, 0.22f}, {0, -0.45f, 0.5f}, 9, 8},
};

// Frames between the bodies whose bind rotation the ragdoll blends towards.
constexpr int kIntermediateFrames[5] = {3, 4, 16, 18, 19};

// Fixed rotation between a body's axes and its bone's axes.
D3DXMATRIX ragdoll_alignment(int body);

// The body's own bind placement: rotation about z by its angle, at its position.
D3DXMATRIX ragdoll_body_placement(int body);

// The combined bind matrix the body's frame must have: the alignment applied to the
// body's placement less the centre offset carried by the placement's rotation.
D3DXMATRIX ragdoll_frame_bind(int body);

// Where the ragdoll puts a body when it pins it to a frame's combined matrix (weight 0):
// the body's world matrix (rotation and centre) for that frame matrix.
D3DXMATRIX ragdoll_body_from_frame(int body, const D3DXMATRIX& frame_combined);
