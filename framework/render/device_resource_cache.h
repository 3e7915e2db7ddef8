// The framework's resource cache for device objects made from files: users of the same
// path share one effect or texture while any of them holds it.
#pragma once

#include <memory>
#include <string>

#include "framework/effects/effect.h"
#include "framework/render/render_device.h"
#include "framework/result.h"

HRESULT CreateEffectFromFileCached(RenderDevice* device, const std::string& path, std::shared_ptr<EffectPool> pool,
                                   unsigned flags, std::shared_ptr<Effect>* out, std::string* error);
HRESULT CreateTextureFromFileCached(RenderDevice* device, const std::string& path, std::shared_ptr<Texture>* out,
                                    std::string* error);
HRESULT CreateCubeTextureFromFileCached(RenderDevice* device, const std::string& path,
                                        std::shared_ptr<CubeTexture>* out, std::string* error);
