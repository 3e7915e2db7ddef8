#include "behaviour/behaviour_file_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "framework/system/whole_file.h"

namespace {

constexpr std::size_t kMaxLineLength = 499;  // characters of a line the reader keeps
constexpr std::size_t kIntegerBuffer = 15;   // characters of an integer value converted
constexpr std::size_t kRealBuffer = 35;      // characters of a real value converted
constexpr std::size_t kNameBuffer = 511;     // bytes of a name value converted
constexpr std::size_t kMaxWideName = 499;    // UTF-16 units of a converted name
constexpr int kLinesPerSegment = 13;

// Splits the source into lines ending with LF (a CR before it is dropped). Keeps the
// first kMaxLineLength characters of a line and skips the rest of it, so an over-long
// value never shifts the lines after it.
class LineReader {
public:
    explicit LineReader(ByteSource& source) : source_(source) {}

    // False at the end of the data. The line stays valid until the next call.
    bool next(std::string_view* line) {
        std::size_t length = 0;  // characters of the line before its LF
        bool any = false, ends_with_cr = false;
        for (;;) {
            if (pos_ == end_ && !refill()) break;
            char c = buffer_[pos_++];
            any = true;
            if (c == '\n') break;
            if (length < kMaxLineLength) line_[length] = c;
            ++length;
            ends_with_cr = c == '\r';
        }
        if (!any) return false;
        if (ends_with_cr) --length;
        *line = std::string_view(line_, std::min(length, kMaxLineLength));
        return true;
    }

private:
    bool refill() {
        pos_ = 0;
        end_ = source_.read(buffer_, sizeof buffer_);
        return end_ > 0;
    }

    ByteSource& source_;
    char buffer_[4096];
    std::size_t pos_ = 0, end_ = 0;
    char line_[kMaxLineLength];
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view skip_blanks(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && is_blank(v[i])) ++i;
    return v.substr(i);
}

// Decodes strict UTF-8 (no overlong forms, no surrogates, at most U+10FFFF) into UTF-16;
// false when the bytes are not UTF-8.
bool decode_utf8(std::string_view in, std::u16string* out) {
    std::size_t i = 0;
    while (i < in.size()) {
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
        unsigned b0 = byte(i);
        char32_t cp;
        std::size_t n;
        if (b0 < 0x80) { cp = b0; n = 1; }
        else if (b0 >= 0xC2 && b0 <= 0xDF) { cp = b0 & 0x1F; n = 2; }
        else if (b0 >= 0xE0 && b0 <= 0xEF) { cp = b0 & 0x0F; n = 3; }
        else if (b0 >= 0xF0 && b0 <= 0xF4) { cp = b0 & 0x07; n = 4; }
        else return false;
        if (i + n > in.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            unsigned b = byte(i + k);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return true;
}

}  // namespace

std::size_t MemoryByteSource::read(char* buffer, std::size_t size) {
    std::size_t n = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
}

std::string_view behaviour_line_value(std::string_view line) {
    std::size_t open = line.find('>');
    if (open == std::string_view::npos) return {};
    std::string_view rest = line.substr(open + 1);
    // A line without a closing "<" gives the rest of the line.
    return rest.substr(0, rest.find('<'));
}

std::int32_t behaviour_integer_value(std::string_view value) {
    std::string_view v = skip_blanks(value.substr(0, kIntegerBuffer));
    bool negative = false;
    if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    // At most 15 digits fit easily in 64 bits; the result saturates at the 32-bit range.
    std::int64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    if (negative) n = -n;
    n = std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(n);
}

double behaviour_real_value(std::string_view value) {
    std::string_view v = skip_blanks(value.substr(0, kRealBuffer));
    if (!v.empty() && v[0] == '+') v.remove_prefix(1);
    double d = 0.0;
    auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::general);
    (void)end;
    // Only finite decimal numbers count: an infinite or NaN time would hold a segment forever.
    if (error != std::errc() || !std::isfinite(d)) return 0.0;
    return d;
}

void behaviour_name_value(std::string_view value, char16_t* name) {
    std::string_view bytes = value.substr(0, kNameBuffer);
    // Names are zero-terminated text: a NUL byte ends one.
    bytes = bytes.substr(0, bytes.find('\0'));
    std::u16string wide;
    if (!decode_utf8(bytes, &wide)) {
        wide.clear();
        for (char c : bytes) wide.push_back(static_cast<unsigned char>(c));  // Latin-1
    }
    if (wide.size() > kMaxWideName) wide.resize(kMaxWideName);
    std::size_t n = std::min<std::size_t>(wide.size(), Segment_data::kMaxNameLength);
    // Never keep half of a surrogate pair.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
    std::fill(name, name + Segment_data::kNameUnits, u'\0');
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(n), name);
}

BehaviourReadResult read_behaviour_segments(ByteSource& source, SegmentList& out) {
    BehaviourReadResult result;
    LineReader lines(source);
    std::string_view line;

    if (!lines.next(&line)) return result;  // prolog, not checked
    if (!lines.next(&line)) return result;
    result.announced = behaviour_integer_value(behaviour_line_value(line));
    if (result.announced <= 0) return result;

    for (std::int32_t s = 0; s < result.announced; ++s) {
        auto segment = std::make_unique<Segment_data>();
        for (int k = 0; k < kLinesPerSegment; ++k) {
            if (!lines.next(&line)) {
                result.status = BehaviourReadStatus::truncated;
                return result;
            }
            // A line is only valid until the next read: convert its value at once.
            std::string_view value = behaviour_line_value(line);
            switch (k) {
                case 1: behaviour_name_value(value, segment->name); break;
                case 2: segment->start_time = behaviour_real_value(value); break;
                case 3: segment->end_time = behaviour_real_value(value); break;
                case 4: segment->transition_out_time = behaviour_real_value(value); break;
                case 5: segment->segment_id = behaviour_integer_value(value); break;
                case 6: segment->can_rotate_on_y = behaviour_integer_value(value); break;
                case 7: segment->can_rotate_on_x = behaviour_integer_value(value); break;
                case 8: segment->expand1 = behaviour_integer_value(value); break;
                case 9: segment->expand2 = behaviour_integer_value(value); break;
                case 10: segment->expand3 = behaviour_integer_value(value); break;
                case 11: segment->expand4 = behaviour_integer_value(value); break;
                default: break;  // segment brackets
            }
        }
        out.push_back(std::move(segment));
        ++result.loaded;
    }
    result.status = BehaviourReadStatus::complete;
    return result;
}

BehaviourReadResult read_behaviour_file(const char* path, SegmentList& out) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (read_whole_file(path, kMaxTextFileBytes, &bytes, &why) != WholeFileStatus::read) {
        BehaviourReadResult unreadable;
        unreadable.status = BehaviourReadStatus::unreadable;
        unreadable.why = why;
        return unreadable;
    }
    MemoryByteSource source(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return read_behaviour_segments(source, out);
}
