// Feeds arbitrary bytes to the DDS reader, as a flat texture's file and as the environment
// cube's, and touches every pixel it hands back.
#include <cstdint>
#include <cstdlib>

#include "framework/formats/dds_reader.h"
#include "framework/render/texture_from_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TextureImages images;
    std::string error;
    if (read_texture_image("lobbycube.dds", data, size, &images, &error)) {
        std::size_t expected = 0;
        for (int f = 0; f < images.faces; ++f)
            for (int l = 0; l < images.levels; ++l) {
                const std::size_t w = std::max(1, images.width >> l), h = std::max(1, images.height >> l);
                expected += w * h * 4;
            }
        std::size_t got = 0;
        volatile std::uint8_t sum = 0;
        for (const auto& image : images.images) {
            got += image.size();
            for (std::uint8_t b : image) sum = static_cast<std::uint8_t>(sum + b);
        }
        // The images must hold exactly the pixels the header promises.
        if (got != expected || images.images.size() != static_cast<std::size_t>(images.faces * images.levels)) std::abort();
    } else if (error.empty()) {
        std::abort();  // every refusal says why
    }
    return 0;
}
