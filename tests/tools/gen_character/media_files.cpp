/*
 * Reads the character file and the behaviour file that the build wrote into the media folder, once
 * per test process, and hands out references to the cached results. Any read that fails becomes a
 * non-fatal test failure carrying the reader's error text.
 */
#include "media_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/gen_character/behaviour_file.h"
#include "tools/gen_character/x_file_writer.h"

std::string media_path(const std::string& name) { return std::string(WOBBLETO_MEDIA_DIR) + "/" + name; }

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// loaded keeps the read's result, so after a failed read every later call tries again and adds
// another failure.
const XFileCharacter& written_character() {
    static XFileCharacter file;
    static bool loaded = false;
    if (!loaded) {
        std::string error;
        loaded = read_character_file(media_path(kCharacterFileName), &file, &error);
        if (!loaded) ADD_FAILURE() << error;
    }
    return file;
}

const std::vector<ClipSegment>& written_segments() {
    static std::vector<ClipSegment> segments;
    // An empty vector counts as not yet read, so a behaviour file with no segments is read again
    // on every call.
    if (segments.empty()) {
        std::string error;
        if (!read_behaviour_segments(read_bytes(media_path(kBehaviourFileName)), &segments, &error)) ADD_FAILURE() << error;
    }
    return segments;
}

const ClipSegment& written_segment(int id) {
    // Returned when no segment has the id, so callers get a default-constructed segment to read
    // instead of a dangling reference.
    static const ClipSegment none;
    for (const ClipSegment& s : written_segments())
        if (s.id == id) return s;
    ADD_FAILURE() << "no segment " << id;
    return none;
}
