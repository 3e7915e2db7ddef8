// The character's skin in its bind pose: a round toy robot of rounded solids and tubes,
// each part weighted to the bones it moves with.
#pragma once

#include "tools/gen_character/mesh_shapes.h"
#include "tools/gen_character/skeleton.h"

MeshData build_character_body(const Skeleton& skeleton);

// Shapes the texture painter follows.
SuperellipsoidShape head_shape();
SuperellipsoidShape torso_shape();
