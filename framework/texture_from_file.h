// Textures made from DDS files (dds_reader.h) and, flat ones, from PNG files (png/png_reader.h).
#pragma once

#include <memory>
#include <string>

#include "framework/render_device.h"
#include "framework/result.h"

// On failure error says why (file, then the reader's reason).
HRESULT CreateTextureFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<Texture>* out,
                              std::string* error);
HRESULT CreateCubeTextureFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<CubeTexture>* out,
                                  std::string* error);
