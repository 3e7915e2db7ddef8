// The character's texture: painted tin in a small palette, with the face.
#pragma once

#include "tools/gen_character/png_file.h"

// Paints the texture laid out by skin_tiles.
RgbImage paint_skin_texture();
