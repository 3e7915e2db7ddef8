// Textures made from image files: DDS (dds_reader.h) and, flat ones, PNG (png/png_reader.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/render/render_device.h"
#include "framework/result.h"

enum class ImageFileFormat { unknown, png, dds };

// The format a file's name promises (by its extension, in any case) and the one its first
// bytes show.
ImageFileFormat image_format_by_name(const std::string& name);
ImageFileFormat image_format_by_content(const std::uint8_t* data, std::size_t size);

// Reads the bytes with the reader their content picks, or the name picks when the content
// is unrecognisable, so a damaged file is reported in the words of its own format. On
// failure error says why, naming the format.
bool read_texture_image(const std::string& name, const std::uint8_t* data, std::size_t size, TextureImages* out,
                        std::string* error);
// The same for a file; error then starts with the path.
bool read_texture_image_file(const std::string& path, TextureImages* out, std::string* error);

// On failure error says why (file, then the reader's reason).
HRESULT CreateTextureFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<Texture>* out,
                              std::string* error);
HRESULT CreateCubeTextureFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<CubeTexture>* out,
                                  std::string* error);
