#include "framework/render/texture_from_file.h"

#include <cctype>
#include <vector>

#include "framework/formats/dds_reader.h"
#include "framework/formats/png_reader.h"
#include "framework/system/whole_file.h"

namespace {

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

ImageFileFormat image_format_by_name(const std::string& name) {
    const auto dot = name.find_last_of("./\\");
    if (dot == std::string::npos || name[dot] != '.') return ImageFileFormat::unknown;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "png") return ImageFileFormat::png;
    if (ext == "dds") return ImageFileFormat::dds;
    return ImageFileFormat::unknown;
}

ImageFileFormat image_format_by_content(const std::uint8_t* data, std::size_t size) {
    if (has_png_signature(data, size)) return ImageFileFormat::png;
    if (data && size >= 4 && data[0] == 'D' && data[1] == 'D' && data[2] == 'S' && data[3] == ' ')
        return ImageFileFormat::dds;
    return ImageFileFormat::unknown;
}

bool read_texture_image(const std::string& name, const std::uint8_t* data, std::size_t size, TextureImages* out,
                        std::string* error) {
    ImageFileFormat format = image_format_by_content(data, size);
    if (format == ImageFileFormat::unknown) format = image_format_by_name(name);
    if (format == ImageFileFormat::unknown)
        return fail(error, "neither a PNG nor a DDS image (unknown name and signature)");
    // Each reader names its own format in its reasons.
    return format == ImageFileFormat::png ? read_png(data, size, out, error) : read_dds(data, size, out, error);
}

bool read_texture_image_file(const std::string& path, TextureImages* out, std::string* error) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    // Textures are flat images or cube maps; the larger limit holds for both.
    if (read_whole_file(path, kMaxCubeFileBytes, &bytes, &why) != WholeFileStatus::read)
        return fail(error, path + ": " + why);
    if (!read_texture_image(path, bytes.data(), bytes.size(), out, &why)) return fail(error, path + ": " + why);
    return true;
}

HRESULT CreateTextureFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<Texture>* out,
                              std::string* error) {
    if (!device || !out) {
        fail(error, path + ": no rendering device to hold the texture");
        return E_INVALIDARG;
    }
    TextureImages images;
    if (!read_texture_image_file(path, &images, error)) return E_FAIL;
    if (images.faces != 1) {
        fail(error, path + ": a cube map where a flat texture was expected");
        return E_FAIL;
    }
    HRESULT hr = device->CreateTexture(images, out);
    if (FAILED(hr)) fail(error, path + ": the device refused the texture");
    return hr;
}

HRESULT CreateCubeTextureFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<CubeTexture>* out,
                                  std::string* error) {
    if (!device || !out) {
        fail(error, path + ": no rendering device to hold the cube texture");
        return E_INVALIDARG;
    }
    TextureImages images;
    if (!read_texture_image_file(path, &images, error)) return E_FAIL;
    if (images.faces != 6) {
        fail(error, path + ": not a cube map");
        return E_FAIL;
    }
    HRESULT hr = device->CreateCubeTexture(images, out);
    if (FAILED(hr)) fail(error, path + ": the device refused the cube texture");
    return hr;
}
