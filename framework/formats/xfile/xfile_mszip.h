// Inflates the compressed .X forms ("tzip", "bzip"): MSZIP blocks that share one history.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// body: the bytes after the 16-byte header. On success out holds the inflated stream
// (without header); on failure error says why.
bool inflate_mszip(const std::uint8_t* body, std::size_t size, std::vector<std::uint8_t>* out, std::string* error);
