// The media the build wrote, read once for all checks.
#pragma once

#include <string>
#include <vector>

#include "tools/gen_character/life_clip.h"
#include "tools/gen_character/x_file_character.h"

std::string media_path(const std::string& name);
std::string read_bytes(const std::string& path);

// The character file as read back; the test fails where it cannot be read.
const XFileCharacter& written_character();
// The behaviour file's segments as read back.
const std::vector<ClipSegment>& written_segments();
const ClipSegment& written_segment(int id);
