// The program's icon pictures, <folder>/<id>-<size>.png. Included by this backend only.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

// The icon at the nearest stored size at or above `size` (else the largest), scaled to
// `size`; a missing or broken file gives a drawn stand-in and one line on stderr per id.
// The caller owns the reference.
GdkPixbuf* load_icon_pixbuf(const std::string& folder, int id, int size);
// The stored file closest to `size`, or "" when none of the sizes exists.
std::string icon_file_path(const std::string& folder, int id, int size);
// A picture file; a missing or broken one gives a drawn stand-in of the size asked.
GdkPixbuf* load_picture_pixbuf(const std::string& path, int fallback_width, int fallback_height);
