// libFuzzer target for the behaviour file reader. The first byte sets how many bytes
// each read hands over, so that lines also break across the reader's refills.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "behaviour/behaviour_file_reader.h"

namespace {

class ChunkedSource final : public ByteSource {
public:
    ChunkedSource(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
    std::size_t read(char* buffer, std::size_t size) override {
        std::size_t n = bytes_.size() < size ? bytes_.size() : size;
        if (n > chunk_) n = chunk_;
        for (std::size_t i = 0; i < n; ++i) buffer[i] = bytes_[i];
        bytes_.remove_prefix(n);
        return n;
    }

private:
    std::string_view bytes_;
    std::size_t chunk_;
};

// Names the broken rule before stopping.
void check_line(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "reader_fuzz.cpp:%d: rule broken\n", line);
    std::abort();
}
#define check(ok) check_line((ok), __LINE__)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t chunk = data[0] == 0 ? 4096 : data[0];
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    ChunkedSource source(bytes, chunk);
    SegmentList segments;
    BehaviourReadResult r = read_behaviour_segments(source, segments);

    // Never more segments than announced, never a segment from nothing.
    check(r.loaded == segments.size());
    check(r.announced > 0 || segments.empty());
    check(segments.size() <= static_cast<std::size_t>(r.announced > 0 ? r.announced : 0));
    check((r.status == BehaviourReadStatus::complete) == (r.announced > 0 && segments.size() == std::size_t(r.announced)));
    // Thirteen lines per segment: each one needs at least 13 line ends or the data's end.
    std::size_t line_ends = 0;
    for (char c : bytes) line_ends += c == '\n';
    check(segments.size() * 13 + 2 <= line_ends + 1 || segments.empty());
    for (const auto& s : segments) {
        int length = 0;
        while (length < Segment_data::kNameUnits && s->name[length] != u'\0') ++length;
        check(length <= Segment_data::kMaxNameLength);
        for (int i = length; i < Segment_data::kNameUnits; ++i) check(s->name[i] == u'\0');
        // A kept name never ends in half a surrogate pair.
        if (length > 0) check(!(s->name[length - 1] >= 0xD800 && s->name[length - 1] <= 0xDBFF));
    }

    // The same bytes in one piece read the same way.
    MemoryByteSource whole(bytes);
    SegmentList again;
    BehaviourReadResult r2 = read_behaviour_segments(whole, again);
    check(r2.status == r.status && r2.loaded == r.loaded && r2.announced == r.announced);
    for (std::size_t i = 0; i < again.size(); ++i) {
        check(again[i]->segment_id == segments[i]->segment_id);
        check(again[i]->start_time == segments[i]->start_time);
        check(std::u16string_view(again[i]->name) == std::u16string_view(segments[i]->name));
    }
    return 0;
}
