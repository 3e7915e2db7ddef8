#include "framework/render/device_resource_cache.h"

#include <cstdint>

#include "framework/render/resource_cache.h"
#include "framework/render/texture_from_file.h"
#include "framework/system/file_system.h"

namespace {

// The framework's tables, one per kind of object.
ResourceCache<Effect>& effects() {
    static ResourceCache<Effect> cache;
    return cache;
}
ResourceCache<Texture>& textures() {
    static ResourceCache<Texture> cache;
    return cache;
}
ResourceCache<CubeTexture>& cube_textures() {
    static ResourceCache<CubeTexture> cache;
    return cache;
}

// The cache's loader returns only the object; the result code and message come back here.
// Keyed by device and path: objects of one device are no use on another, and one file
// reached by a relative and an absolute path is one object, made once.
template <typename T, typename Make>
HRESULT cached(ResourceCache<T>& cache, RenderDevice* device, const std::string& path, std::shared_ptr<T>* out,
               Make make) {
    if (!out) return E_INVALIDARG;
    HRESULT hr = S_OK;
    const std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(device)) + ":" + absolute_path(path);
    *out = cache.get(key, [&](const std::string&) {
        std::shared_ptr<T> made;
        hr = make(path, &made);
        return SUCCEEDED(hr) ? made : nullptr;
    });
    return *out ? S_OK : (FAILED(hr) ? hr : E_FAIL);
}

}  // namespace

HRESULT CreateEffectFromFileCached(RenderDevice* device, const std::string& path, std::shared_ptr<EffectPool> pool,
                                   unsigned flags, std::shared_ptr<Effect>* out, std::string* error) {
    return cached(effects(), device, path, out, [&](const std::string& p, std::shared_ptr<Effect>* made) {
        return CreateEffectFromFile(device, p, pool, flags, made, error);
    });
}

HRESULT CreateTextureFromFileCached(RenderDevice* device, const std::string& path, std::shared_ptr<Texture>* out,
                                    std::string* error) {
    return cached(textures(), device, path, out, [&](const std::string& p, std::shared_ptr<Texture>* made) {
        return CreateTextureFromFile(device, p, made, error);
    });
}

HRESULT CreateCubeTextureFromFileCached(RenderDevice* device, const std::string& path,
                                        std::shared_ptr<CubeTexture>* out, std::string* error) {
    return cached(cube_textures(), device, path, out, [&](const std::string& p, std::shared_ptr<CubeTexture>* made) {
        return CreateCubeTextureFromFile(device, p, made, error);
    });
}
