// Removal of files and folder trees that never follows a symbolic link: every step works on
// a folder descriptor and an entry name (openat/unlinkat, O_NOFOLLOW), so a link goes as a
// link, and depth is not limited by path length.
//
// Each path lies inside a root folder (the installation's prefix) and is reached from it
// one folder at a time: a link on the way, which could lead anywhere, is not followed, and
// the path is reported as left. Links in the root's own path are the user's layout.
#pragma once

#include <string>

#include "uninstaller/removal_report.h"

/// Removes path: a file or link is unlinked, a folder goes with everything in it except
/// entries whose names begin with "." (those stay, with the folders holding them). An owned
/// folder that is read-only is made writable first. A missing path is not a failure.
void delete_tree(const std::string& root, const std::string& path, RemovalReport& report);

/// Removes one file or link; a folder there is left and reported. A missing path is fine.
void delete_file(const std::string& root, const std::string& path, RemovalReport& report);

/// Removes a folder only when it is empty; anything else leaves it quietly.
void remove_folder_if_empty(const std::string& root, const std::string& path);
