// Turns a media file name into a path, looking in the working directory first.
#pragma once

#include <string>

// Returns the found path (at most 260 characters), or an empty string.
std::string find_media_file(const std::string& name);
