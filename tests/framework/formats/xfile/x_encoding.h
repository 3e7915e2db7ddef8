// Test helpers: re-encode a text .X file as binary ("bin ") and compress a file into the
// MSZIP forms ("tzip", "bzip"), so that one hand-written fixture exercises all encodings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Binary encoding of the text file's tokens; float_bits 32 or 64 for the float lists.
std::vector<std::uint8_t> text_to_binary(const std::string& text, int float_bits = 32);

// MSZIP blocks of at most 32 KiB sharing one history, behind a header with the given format.
std::vector<std::uint8_t> compress_x(const std::vector<std::uint8_t>& file);

std::string read_text_file(const std::string& path);
bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
