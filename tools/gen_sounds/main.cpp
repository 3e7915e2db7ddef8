// Writes the "Sound" folder of the installation folder: gen_sounds <installation folder>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/gen_sounds/sound_recipes.h"
#include "tools/gen_sounds/wav_writer.h"

// Builds each recipe's signal, finishes it to kPeakDbfs with kFadeSeconds fades and writes it as
// 16-bit mono WAV at kRate into <root>/Sound. A wrong argument count exits with 2. The first file
// that cannot be written stops the run with 1, and files already written stay in place. A failed
// create_directories only shows up through that failed write.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_sounds <installation folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::string folder = root + "/Sound";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const SoundRecipe& recipe : sound_recipes()) {
        Signal s = recipe.make();
        finish(s, kPeakDbfs, kFadeSeconds);
        const std::string path = folder + "/" + recipe.file;
        if (!write_wav_mono16(path, to_pcm16(s), kRate)) {
            std::fprintf(stderr, "gen_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
