// Feeds arbitrary bytes to our PNG reader through the texture reader choice, as the
// character's skin texture, and touches every pixel it hands back.
#include <cstdint>
#include <cstdlib>

#include "framework/render/texture_from_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TextureImages images;
    std::string error;
    if (read_texture_image("Wob_Skin.png", data, size, &images, &error)) {
        if (images.images.size() != 1 ||
            images.images[0].size() != static_cast<std::size_t>(images.width) * images.height * 4)
            std::abort();
        volatile std::uint8_t sum = 0;
        for (std::uint8_t b : images.images[0]) sum = static_cast<std::uint8_t>(sum + b);
    } else if (error.empty()) {
        std::abort();  // every refusal says why
    }
    return 0;
}
