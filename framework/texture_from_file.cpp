/*
 * Loads a file's images with the PNG or DDS reader, checks the face count against the kind of
 * texture asked for, and hands them to the device, which makes the texture in out. A null device
 * or out gives E_INVALIDARG before any file is read.
 */
#include "framework/texture_from_file.h"

#include "framework/dds_reader.h"
#include "framework/png/png_reader.h"

HRESULT CreateTextureFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<Texture>* out,
                              std::string* error) {
    if (!device || !out) return E_INVALIDARG;
    TextureImages images;
    // Flat textures come as PNG (the character's) or DDS.
    const bool ok = looks_like_png(path) ? read_png_file(path, &images, error) : read_dds_file(path, &images, error);
    if (!ok) return E_FAIL;
    // A DDS with six faces is refused here, not flattened.
    if (images.faces != 1) {
        if (error) *error = path + ": a cube map where a flat texture was expected";
        return E_FAIL;
    }
    HRESULT hr = device->CreateTexture(images, out);
    if (FAILED(hr) && error) *error = path + ": the device refused the texture";
    return hr;
}

HRESULT CreateCubeTextureFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<CubeTexture>* out,
                                  std::string* error) {
    if (!device || !out) return E_INVALIDARG;
    TextureImages images;
    if (!read_dds_file(path, &images, error)) return E_FAIL;
    // Cube maps come only from DDS, and only with exactly six faces.
    if (images.faces != 6) {
        if (error) *error = path + ": not a cube map";
        return E_FAIL;
    }
    HRESULT hr = device->CreateCubeTexture(images, out);
    if (FAILED(hr) && error) *error = path + ": the device refused the cube texture";
    return hr;
}
