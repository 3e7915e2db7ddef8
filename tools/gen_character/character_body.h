// The character's skin in its bind pose: a round toy robot of rounded solids and tubes,
// each part weighted to the bones it moves with.
#pragma once

#include "tools/gen_character/mesh_shapes.h"
#include "tools/gen_character/skeleton.h"

// The character is about 140 pixels tall on the desktop: half the rings and segments of
// its rigid shapes look the same there (5328 faces instead of 11304).
constexpr float kDefaultMeshDetail = 0.5f;

MeshData build_character_body(const Skeleton& skeleton, float detail = kDefaultMeshDetail);

// Shapes the texture painter follows.
SuperellipsoidShape head_shape();
SuperellipsoidShape torso_shape();
