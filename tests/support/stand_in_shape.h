// A lit test shape about the character's size (a round body and a head, front faces turning
// clockwise), for device and effect tests that need something solid without the model.
#pragma once

#include <memory>

#include "framework/render/render_device.h"

HRESULT make_stand_in_shape(RenderDevice* device, std::unique_ptr<MeshBuffer>* out);
