// Our DDS reader and writer: uncompressed 24- and 32-bit RGB(A) images, 2D or complete
// cube maps, with or without mipmaps. Compressed, volume and DX10-header files are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/render/render_device.h"

constexpr int kMaxDdsDimension = 16384;

// Reads the bytes into B, G, R, A images; on failure error says why and out is unchanged.
// Never reads outside [data, data + size).
bool read_dds(const std::uint8_t* data, std::size_t size, TextureImages* out, std::string* error);
bool read_dds_file(const std::string& path, TextureImages* out, std::string* error);

// Writes the images as an A8R8G8B8 DDS (a cube map when there are six faces).
std::vector<std::uint8_t> write_dds(const TextureImages& images);
