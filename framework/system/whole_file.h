// Files from outside the program (media of the installation folder, the behaviour file),
// read whole into memory by one reader that cannot be made to wait: a named pipe, a device
// or a folder in a file's place is refused at once, and a file larger than its kind's limit
// is refused before anything is read. Links to regular files are followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Limits per kind of file, far above anything a real file of that kind needs.
constexpr std::uint64_t kMaxCharacterFileBytes = std::uint64_t{64} << 20;  // .X
constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{16} << 20;      // PNG, icons
constexpr std::uint64_t kMaxCubeFileBytes = std::uint64_t{64} << 20;       // DDS (six faces, mipmaps)
constexpr std::uint64_t kMaxSoundFileBytes = std::uint64_t{16} << 20;      // WAV
constexpr std::uint64_t kMaxTextFileBytes = std::uint64_t{1} << 20;        // behaviour file, effect

enum class WholeFileStatus {
    read,         // bytes hold the whole file
    missing,      // it cannot be opened (absent, no permission)
    not_regular,  // a named pipe, device, socket or folder
    too_large,    // over the limit; nothing was read
    unreadable,   // a read failed
};

// Reads the file into bytes. Anything but read leaves bytes empty and says why in words
// that follow the path ("is a named pipe, not a regular file").
WholeFileStatus read_whole_file(const std::string& path, std::uint64_t max_bytes, std::vector<std::uint8_t>* bytes,
                                std::string* why);

// The limit in words ("16 MB").
std::string file_size_words(std::uint64_t bytes);
