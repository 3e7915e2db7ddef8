// Turns a media file name into a path inside the working directory (the installation
// folder, or the folder of the file being loaded), looking there first.
#pragma once

#include <string>

// Returns the found path (at most 260 characters), or an empty string with the reason in
// why. Names that climb out of the folder ("..") are refused; an absolute name is looked
// up by its file name only, so nothing outside the folder is ever opened.
std::string find_media_file(const std::string& name, std::string* why = nullptr);
