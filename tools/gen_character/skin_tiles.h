// Layout of the character's texture: one tile per kind of surface.
#pragma once

#include "tools/gen_character/mesh_shapes.h"

constexpr int kSkinTextureSize = 512;
constexpr const char* kSkinTextureName = "Wob_Skin.png";

namespace skin_tiles {

// Texels kept free around each tile so that filtering never reaches the neighbour.
constexpr float kInset = 4.0f / kSkinTextureSize;
constexpr UvRect inset(float u0, float v0, float u1, float v1) { return {u0 + kInset, v0 + kInset, u1 - kInset, v1 - kInset}; }

constexpr UvRect kHead = inset(0.0f, 0.0f, 1.0f, 0.5f);
constexpr UvRect kTorso = inset(0.0f, 0.5f, 0.5f, 0.75f);
constexpr UvRect kShoe = inset(0.5f, 0.5f, 0.75f, 0.75f);
constexpr UvRect kAccent = inset(0.75f, 0.5f, 1.0f, 0.75f);
constexpr UvRect kLimb = inset(0.0f, 0.75f, 0.25f, 1.0f);
constexpr UvRect kPants = inset(0.25f, 0.75f, 0.5f, 1.0f);
constexpr UvRect kEye = inset(0.5f, 0.75f, 0.75f, 1.0f);
constexpr UvRect kBadge = inset(0.75f, 0.75f, 1.0f, 1.0f);

}  // namespace skin_tiles
