// The picture of the help page and the README: the character in a still pose on a small
// desktop (wallpaper, another program's window behind it, the taskbar it stands on).
#pragma once

#include "tools/gen_character/png_file.h"
#include "tools/gen_character/x_file_character.h"

constexpr int kDesktopPictureWidth = 360;
constexpr int kDesktopPictureHeight = 240;

// The pose at `pose_seconds` of the character's clip, seen a little from its left.
RgbImage character_on_desktop(const XFileCharacter& file, const RgbImage& skin, double pose_seconds);
