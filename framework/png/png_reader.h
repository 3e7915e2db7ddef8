// Reads a PNG file into texture pixels (B, G, R, A bytes, top row first), one level.
#pragma once

#include <string>

#include "framework/render_device.h"

// False with the reason in error when the file is missing or not a readable PNG.
bool read_png_file(const std::string& path, TextureImages* out, std::string* error);

// True when the bytes start with the PNG signature.
bool looks_like_png(const std::string& path);
