// Reads a PNG image into texture pixels (B, G, R, A bytes, top row first), one level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/render/render_device.h"

// False with the reason in error when the bytes are not a readable PNG; out is then unchanged.
// Never reads outside [data, data + size).
bool read_png(const std::uint8_t* data, std::size_t size, TextureImages* out, std::string* error);

// The same for a file; error then starts with the path.
bool read_png_file(const std::string& path, TextureImages* out, std::string* error);

// True when the bytes start with the PNG signature.
bool has_png_signature(const std::uint8_t* data, std::size_t size);
