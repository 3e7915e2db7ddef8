// The toy obstacles: tin discs and striped planks, each in an image centred on its body.
#pragma once

#include <string>

#include "tools/gen_overlay_images/overlay_geometry.h"

// Room around a shape for its anti-aliased edge and soft shadow.
constexpr int kShadowMargin = 8;

bool write_disc_image(const std::string& path, int index, const DiscSize& size);
bool write_plank_image(const std::string& path, int index, const PlankSize& size);
