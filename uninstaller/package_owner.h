// Whether the package manager installed a file.
#pragma once

#include <string>

inline constexpr const char* kPackageName = "wobbleto";
inline constexpr const char* kDpkgInfoFolder = "/var/lib/dpkg/info";

/// True when the file list of the package kPackageName (any architecture) in info_folder
/// names path.
bool installed_by_package(const std::string& path, const std::string& info_folder);
