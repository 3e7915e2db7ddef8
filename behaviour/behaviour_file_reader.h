// Reader of the line-oriented behaviour file ("walk_test.xml"): a prolog line, the
// segment count, then thirteen lines per segment. Each value is the text between the
// first ">" of its line and the next "<"; element names are never compared.
//
// 8-bit text: a name that is valid UTF-8 is read as UTF-8, any other as Latin-1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/segment_data.h"

// Where the reader takes its bytes from: a file, or memory for tests and fuzzing.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to size bytes into buffer; 0 at the end of the data or on a read error.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // True once a read has failed (as opposed to reaching the end).
    virtual bool failed() const { return false; }
};

// Bytes held in memory (not copied; the caller keeps them alive).
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    std::string_view bytes_;
};

enum class BehaviourReadStatus {
    complete,     // every announced segment was read
    no_segments,  // the count is missing, zero or negative
    truncated,    // the data ends inside the segments; the complete ones were kept
    unreadable,   // the file could not be opened or read; nothing was kept
};

struct BehaviourReadResult {
    BehaviourReadStatus status = BehaviourReadStatus::no_segments;
    std::int32_t announced = 0;  // the count line's value
    std::size_t loaded = 0;      // segments appended
    std::string why;             // of an unreadable file, following its path ("cannot be opened")
};

using SegmentList = std::vector<std::unique_ptr<Segment_data>>;

// Appends the complete segments of the data to out, in file order.
BehaviourReadResult read_behaviour_segments(ByteSource& source, SegmentList& out);

// Reads the file whole (regular files of up to 1 MB only, so a device or a pipe cannot stall
// start-up) and its segments from that.
BehaviourReadResult read_behaviour_file(const char* path, SegmentList& out);

// The conversions of one line's value, in the reader's rules.
std::string_view behaviour_line_value(std::string_view line);
std::int32_t behaviour_integer_value(std::string_view value);
double behaviour_real_value(std::string_view value);
// Writes the name, cut to Segment_data::kMaxNameLength units and zero-terminated, into
// a buffer of Segment_data::kNameUnits.
void behaviour_name_value(std::string_view value, char16_t* name);
