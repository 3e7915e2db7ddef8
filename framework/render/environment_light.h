// The light of an environment cube, as few numbers as the vertex shader needs.
#pragma once

#include "framework/maths/d3dx_math.h"
#include "framework/render/render_device.h"

// The cube's light (linear: each byte / 255 squared) projected onto the spherical
// harmonics of orders 0 to 2, written as one symmetric matrix per channel (red, green,
// blue): the light towards unit direction n is (n, 1) M (n, 1). Reads the given mip level
// of every face. False when the images are not a complete cube or the level is missing.
bool environment_light_forms(const TextureImages& cube, int level, D3DXMATRIX forms[3]);

// (n, 1) M (n, 1) for one form.
float evaluate_light_form(const D3DXMATRIX& form, const D3DXVECTOR3& n);
