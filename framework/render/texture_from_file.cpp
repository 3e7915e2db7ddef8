/*
 * Turns an image file into a device texture. The file is read under a size limit, and its format
 * is chosen from its bytes or else its name. The PNG or DDS reader then fills TextureImages, and
 * the face count decides whether the images may become a flat or a cube texture before the device
 * creates it. Failures after the read name the path in the error message.
 */
#include "framework/render/texture_from_file.h"

#include <cctype>

#include "framework/formats/dds_reader.h"
#include "framework/formats/image_file.h"
#include "framework/formats/png_reader.h"

namespace {

// Writes the reason only when the caller asked for one, and returns false so callers can return it
// directly.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

ImageFileFormat image_format_by_name(const std::string& name) {
    // Finds the last dot or path separator; a separator there means the file name has no
    // extension, so dir.d/file is unknown while a.PNG is png.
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
    // The bytes decide first; the name is consulted only when neither signature matches, and the
    // chosen reader then judges the bytes.
    ImageFileFormat format = image_format_by_content(data, size);
    if (format == ImageFileFormat::unknown) format = image_format_by_name(name);
    if (format == ImageFileFormat::unknown)
        return fail(error, "neither a PNG nor a DDS image (unknown name and signature)");
    // Each reader names its own format in its reasons.
    return format == ImageFileFormat::png ? read_png(data, size, out, error) : read_dds(data, size, out, error);
}

// The reader callback captures the path so the format can fall back to the file's extension.
bool read_texture_image_file(const std::string& path, TextureImages* out, std::string* error) {
    // Textures are flat images or cube maps; the larger limit holds for both.
    return read_image_file(path, kMaxCubeFileBytes,
                           [&path](const std::uint8_t* data, std::size_t size, TextureImages* images, std::string* why) {
                               return read_texture_image(path, data, size, images, why);
                           },
                           out, error);
}

namespace {

// What tells a flat texture's file from a cube map's, and how the device makes each.
template <class T>
struct TextureFileKind {
    int faces;
    const char* name;         // "texture"
    const char* wrong_faces;  // the complaint when the file holds the other kind
    // The device method that makes this kind; called through the pointer, it still dispatches to
    // the device's override.
    HRESULT (RenderDevice::*create)(const TextureImages&, std::shared_ptr<T>*);
};

template <class T>
HRESULT create_from_file(RenderDevice* device, const std::string& path, std::shared_ptr<T>* out, std::string* error,
                         const TextureFileKind<T>& kind) {
    if (!device || !out) {
        fail(error, path + ": no rendering device to hold the " + kind.name);
        return E_INVALIDARG;
    }
    TextureImages images;
    // A read failure keeps the reader's own message and returns E_FAIL.
    if (!read_texture_image_file(path, &images, error)) return E_FAIL;
    // A flat texture needs exactly one face and a cube texture six; any other count fails here
    // too.
    if (images.faces != kind.faces) {
        fail(error, path + ": " + kind.wrong_faces);
        return E_FAIL;
    }
    HRESULT hr = (device->*kind.create)(images, out);
    if (FAILED(hr)) fail(error, path + ": the device refused the " + kind.name);
    return hr;
}

constexpr TextureFileKind<Texture> kFlatTexture{1, "texture", "a cube map where a flat texture was expected",
                                                &RenderDevice::CreateTexture};
constexpr TextureFileKind<CubeTexture> kCubeTexture{6, "cube texture", "not a cube map",
                                                    &RenderDevice::CreateCubeTexture};

}  // namespace

HRESULT CreateTextureFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<Texture>* out,
                              std::string* error) {
    return create_from_file(device, path, out, error, kFlatTexture);
}

HRESULT CreateCubeTextureFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<CubeTexture>* out,
                                  std::string* error) {
    return create_from_file(device, path, out, error, kCubeTexture);
}
