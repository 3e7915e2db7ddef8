// An image file read whole through the system's file reader, then decoded by one of the
// image readers; the readers of PNG, DDS and texture files differ only in limit and decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/render/render_device.h"
#include "framework/system/whole_file.h"

// decode(data, size, out, why) is one of the byte readers. On failure error holds the path,
// then the file reader's or the decoder's reason, and out is unchanged.
template <class Decode>
bool read_image_file(const std::string& path, std::uint64_t max_bytes, Decode decode, TextureImages* out,
                     std::string* error) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (read_whole_file(path, max_bytes, &bytes, &why) == WholeFileStatus::read &&
        decode(bytes.data(), bytes.size(), out, &why))
        return true;
    if (error) *error = path + ": " + why;
    return false;
}
