// gen_character OUTPUT_DIR [--detail F]: writes the character file, its texture and the
// behaviour file into the installation folder; F is the share of the shapes' rings and
// segments (default kDefaultMeshDetail; 1 is the full mesh). Refuses (exit 1, nothing
// written) when the character breaks the contract its loader and ragdoll rely on.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tools/gen_character/behaviour_file.h"
#include "model/clip_lossiness.h"
#include "tools/gen_character/character_model.h"
#include "tools/gen_character/clip_key_reduction.h"
#include "tools/gen_character/rig_contract.h"
#include "tools/gen_character/skin_texture.h"
#include "tools/gen_character/skin_tiles.h"
#include "tools/gen_character/x_file_writer.h"
#include "tools/gen_character/x_file_character.h"

namespace fs = std::filesystem;

namespace {

bool report(const char* what, const std::vector<std::string>& errors) {
    for (const std::string& e : errors) std::fprintf(stderr, "gen_character: %s: %s\n", what, e.c_str());
    return errors.empty();
}

// Writes through a temporary name so that a failed run never leaves half a file.
bool write_file(const fs::path& path, const std::string& bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "gen_character: cannot write %s\n", tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) std::fprintf(stderr, "gen_character: cannot rename %s: %s\n", tmp.c_str(), ec.message().c_str());
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    float detail = kDefaultMeshDetail;
    if (argc == 4 && std::string(argv[2]) == "--detail") {
        char* end = nullptr;
        detail = std::strtof(argv[3], &end);
        if (*end != '\0' || !(detail > 0.0f && detail <= 4.0f)) argc = 0;
    }
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: gen_character OUTPUT_DIR [--detail F]   (0 < F <= 4)\n");
        return 2;
    }
    auto begin = std::chrono::steady_clock::now();
    fs::path dir = argv[1];
    std::error_code ec;
    fs::create_directories(dir, ec);

    CharacterModel model = build_character_model(detail);
    std::string error;
    bool ok = report("character", check_rig_contract(describe_model_rig(model)));
    ok = report("clip", check_tracks(model)) && ok;
    size_t sampled_keys = 0;
    for (const AnimationTrack& t : model.tracks) sampled_keys += t.rotations.size() + t.translations.size() + 2;

    // The file holds only the keys the loader keeps, so it reads and packs far fewer at
    // every start; it must pack into exactly what every sampled key packs into.
    const std::string dense_text = character_file_text(model);
    std::string text;
    if (ok && !reduce_clip_keys(dense_text, kClipLossiness, &model, &error)) ok = report("clip keys", {error});
    if (ok) {
        text = character_file_text(model);
        std::unique_ptr<CompressedAnimationData> expected = packed_clip(dense_text, kClipLossiness, &error);
        std::unique_ptr<CompressedAnimationData> written = expected ? packed_clip(text, kClipLossiness, &error) : nullptr;
        if (!written)
            ok = report("clip keys", {error});
        else
            ok = report("clip keys", packed_clip_differences(*expected, *written));
    }

    // Check what will be written, read back from its own text.
    XFileCharacter file;
    if (ok && !read_character_text(text, &file, &error)) ok = report("written file", {error});
    ok = ok && report("written file", check_rig_contract(describe_file_rig(file)));
    if (!ok) {
        fs::remove(dir / kCharacterFileName, ec);
        std::fprintf(stderr, "gen_character: refusing to write %s\n", kCharacterFileName);
        return 1;
    }

    RgbImage skin = paint_skin_texture();
    if (!write_png((dir / kSkinTextureName).string() + ".tmp", skin, &error)) {
        std::fprintf(stderr, "gen_character: %s\n", error.c_str());
        return 1;
    }
    fs::rename((dir / kSkinTextureName).string() + ".tmp", dir / kSkinTextureName, ec);
    if (ec || !write_file(dir / kCharacterFileName, text) ||
        !write_file(dir / kBehaviourFileName, behaviour_file_text(model.clip)))
        return 1;

    size_t keys = 0;
    for (const AnimationTrack& t : model.tracks) keys += t.rotations.size() + t.translations.size() + 2;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("gen_character: %s %.2f MB: %zu vertices, %zu faces, %zu bones, %zu animations, %zu of %zu sampled keys, %.1f s clip; "
                "%s %zu segments; %.2f s\n",
                kCharacterFileName, text.size() / 1048576.0, model.mesh.vertices.size(), model.mesh.faces.size(),
                model.bone_frames.size(), model.tracks.size(), keys, sampled_keys, model.clip.length, kBehaviourFileName,
                model.clip.segments.size(), seconds);
    return 0;
}
