// The uninstall record "Vonzi_Wobbleto_Alpha": what one installation laid down, written by
// the install step beside the installation folder.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kRecordName = "Vonzi_Wobbleto_Alpha";

struct UninstallRecord {
    std::string prefix;
    std::string folder;          // the installation folder, prefix/share/vzt/Wobbleto_Alpha
    std::string program;         // prefix/bin/Wobbleto_Alpha
    std::string menu_entry;      // prefix/share/applications/Wobbleto_Alpha.desktop
    std::string program_folder;  // prefix/share/applications/VonziRovazarToys/Wobbleto_Alpha
    std::string desktop_link;    // the user's desktop link; empty when none was made
    std::vector<std::string> files;  // every installed file
};

/// Reads a record's text into out. Returns an empty string when the record is valid, else why not.
std::string parse_uninstall_record(const std::string& text, UninstallRecord* out);

/// Where the record of the installation folder lies: beside it, in the folder above.
std::string record_path_for_folder(const std::string& folder);

/// True for an absolute path without empty, "." or ".." components and without a trailing slash.
bool is_clean_absolute_path(const std::string& path);

/// True when path lies strictly inside folder (both clean).
bool is_inside(const std::string& path, const std::string& folder);
