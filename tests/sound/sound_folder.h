// A temporary installation folder whose "Sound" folder holds a short, distinct test
// signal under every file name of the slot table.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "sound/sound_slot_table.h"
#include "tests/framework/formats/wave_bytes.h"

class SoundFolder {
public:
    explicit SoundFolder(const std::string& tag) {
        root_ = std::filesystem::temp_directory_path() / ("wob_sound_" + tag + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Sound");
        int index = 0;
        for (const char* name : kSoundSlotFiles) {
            if (samples_.count(name)) continue;
            // Each file its own length and waveform, so that mixes tell them apart.
            std::vector<std::int16_t> s(300 + 37 * index);
            std::uint32_t state = 12345u + 977u * static_cast<std::uint32_t>(index);
            for (auto& v : s) {
                state = state * 1664525u + 1013904223u;
                v = static_cast<std::int16_t>(static_cast<int>(state >> 16) - 32768);
            }
            samples_[name] = s;
            write(name, wave_bytes::mono16(s));
            ++index;
        }
    }
    ~SoundFolder() { std::filesystem::remove_all(root_); }

    /// The folder with a trailing slash, as the player takes it.
    std::string path() const { return root_.string() + "/"; }
    const std::vector<std::int16_t>& samples(const std::string& name) const { return samples_.at(name); }
    void remove(const std::string& name) const { std::filesystem::remove(root_ / "Sound" / name); }
    void remove_sound_folder() const { std::filesystem::remove_all(root_ / "Sound"); }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream(root_ / "Sound" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path root_;
    std::map<std::string, std::vector<std::int16_t>> samples_;
};
