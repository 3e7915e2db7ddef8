// STAND-IN until the character model draws itself: a lit test shape (a round body and a
// head, about the character's size) drawn at character_position through the same effect.
#pragma once

#include <memory>

#include "framework/render/render_device.h"

HRESULT make_stand_in_shape(RenderDevice* device, std::unique_ptr<MeshBuffer>* out);
