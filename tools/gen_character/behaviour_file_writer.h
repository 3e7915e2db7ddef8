// Writes the behaviour file: one segment per clip segment, in the line layout the
// behaviour reader takes values from.
#pragma once

#include <string>

#include "tools/gen_character/life_clip.h"

constexpr const char* kBehaviourFileName = "walk_test.xml";

// The file's bytes (CR LF line ends).
std::string behaviour_file_text(const LifeClip& clip);
