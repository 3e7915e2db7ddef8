// Reads a .X file (text "txt ", binary "bin ", compressed "tzip"/"bzip") into an XFileDocument.
#pragma once

#include <cstdint>
#include <string>

#include "framework/formats/xfile/xfile_document.h"

// On failure returns false and error holds a one-line reason; out is then unspecified.
bool read_x_file(const std::string& path, XFileDocument* out, std::string* error);
bool read_x_memory(const std::uint8_t* data, std::size_t size, XFileDocument* out, std::string* error);
