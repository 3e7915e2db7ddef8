// The behaviour file: one segment per clip segment, in the line layout the behaviour
// reader takes values from (each value at a fixed line), and a reader of it for checks.
#pragma once

#include <string>
#include <vector>

#include "tools/gen_character/life_clip.h"

constexpr const char* kBehaviourFileName = "walk_test.xml";

// The file's bytes (CR LF line ends).
std::string behaviour_file_text(const LifeClip& clip);

// Reads the segments back by line position (prolog, count, then 13 lines a segment);
// false with a reason when the lines do not follow that layout.
bool read_behaviour_segments(const std::string& text, std::vector<ClipSegment>* segments, std::string* error);
