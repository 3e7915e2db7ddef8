/*
 * Splits the bytes of a .X file into tokens, from either the text or the binary encoding. peek and
 * next share a one-token lookahead through peeked_ and has_peeked_. next_number reads numbers and
 * skips separators, taking plain decimals straight from the text without building a token. In
 * binary, a number-list token only sets list_left_ and list_is_float_, and later reads hand out
 * its elements one at a time. fail records the reason and jumps to the end, so every later read
 * returns the default token that end of data yields.
 */
#include "framework/formats/xfile/xfile_lexer.h"

#include <array>
#include <charconv>
#include <cstring>

namespace {

// These are the binary token codes as read from the file's 16-bit little-endian token words.
enum BinaryToken : std::uint16_t {
    kName = 1,
    kString = 2,
    kInteger = 3,
    kGuid = 5,
    kIntegerList = 6,
    kFloatList = 7,
    kOpenBrace = 10,
    kCloseBrace = 11,
    kComma = 19,
    kSemicolon = 20,
    kTemplate = 31,
};

// Whitespace, control bytes and the punctuation that ends a word.
constexpr auto kDelimiters = [] {
    // Every byte up to and including space, plus the listed punctuation, ends a bare word or a
    // number.
    std::array<bool, 256> table{};
    for (int c = 0; c <= ' '; ++c) table[c] = true;
    for (char c : {'{', '}', ',', ';', '"', '<', '>', '[', ']', '(', ')'}) table[static_cast<std::uint8_t>(c)] = true;
    return table;
}();

bool is_text_delimiter(std::uint8_t c) { return kDelimiters[c]; }

// The common "-12.375" form without exponent, up to 15 significant digits, ended by a
// delimiter or the end of the data: exact mantissa over an exact power of ten, so the one
// division rounds correctly. Returns the end of the number, or null for anything else.
// One pass over the characters: the loader reads a few hundred thousand of these.
const char* parse_plain_decimal(const char* b, const char* limit, double* out) {
    // Every power up to 1e15 is exact in a double, and 15 digits keep the mantissa below 2^53. The
    // single division therefore gives the correctly rounded value.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    bool negative = false;
    if (b < limit && (*b == '-' || *b == '+')) negative = *b++ == '-';
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool dot = false, any = false;
    for (; b < limit; ++b) {
        const unsigned digit = static_cast<unsigned char>(*b) - '0';
        if (digit < 10) {
            any = true;
            // Leading zeros add nothing to the mantissa or the digit count, but after the dot they
            // still count as decimals: "0.0045" gives mantissa 45 with 4 decimals, so 45 / 1e4.
            if (mantissa == 0 && digit == 0) {
                if (dot) ++decimals;
                continue;
            }
            if (++digits > 15) return nullptr;
            mantissa = mantissa * 10 + digit;
            if (dot) ++decimals;
        } else if (*b == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    // Any non-delimiter after the digits, such as an exponent or a second dot (as in "1e5" or
    // "1.#QNAN0"), returns null so the caller falls back to the token path. Example: "-12.375"
    // ends with mantissa 12375 and 3 decimals, giving -12.375.
    if (b < limit && !is_text_delimiter(static_cast<std::uint8_t>(*b))) return nullptr;
    if (!any || decimals > 15) return nullptr;
    double v = static_cast<double>(mantissa) / kPowers[decimals];
    *out = negative ? -v : v;
    return b;
}

// Classifies a bare word of the text encoding: integer, float or name.
XToken classify_word(std::string_view w) {
    XToken t;
    t.text = w;
    if (w == "template") {
        t.kind = XTokenKind::Template;
        return t;
    }
    const char* b = w.data();
    const char* e = w.data() + w.size();
    // The sign is stepped over because from_chars takes no leading '+'; the sign is applied by
    // hand afterwards.
    const char* digits = (b < e && (*b == '-' || *b == '+')) ? b + 1 : b;
    bool all_digits = digits < e;
    for (const char* p = digits; p < e; ++p) all_digits = all_digits && (*p >= '0' && *p <= '9');
    if (all_digits) {
        std::int64_t v = 0;
        // from_chars fails on values outside int64, and those words go on to the float path.
        auto r = std::from_chars(digits, e, v);
        if (r.ec == std::errc() && r.ptr == e) {
            t.kind = XTokenKind::Integer;
            t.integer = (*b == '-') ? -v : v;
            t.number = static_cast<double>(t.integer);
            return t;
        }
    }
    if (digits < e && ((*digits >= '0' && *digits <= '9') || *digits == '.')) {
        double v = 0;
        auto r = std::from_chars(digits, e, v);
        if (r.ec == std::errc() && r.ptr == e) {
            t.kind = XTokenKind::Float;
            t.number = (*b == '-') ? -v : v;
            // integer is filled only when the value fits in int64, since 9e18 stays below its
            // limit.
            t.integer = static_cast<std::int64_t>(v >= -9e18 && v <= 9e18 ? t.number : 0);
            return t;
        }
        // Some exporters write "1.#QNAN0" or "-1.#IND00": a number that means nothing.
        if (r.ec == std::errc() && r.ptr < e && *r.ptr == '#') {
            t.kind = XTokenKind::Float;
            return t;
        }
    }
    t.kind = XTokenKind::Name;
    return t;
}

}  // namespace

// Any float width other than 64 is read as 32 bits.
XLexer::XLexer(const std::uint8_t* data, std::size_t size, bool binary, int float_bits)
    : data_(data), size_(size), binary_(binary), float_bits_(float_bits == 64 ? 64 : 32) {}

std::size_t XLexer::remaining() const { return size_ - pos_; }

std::string XLexer::where() const {
    return binary_ ? "byte " + std::to_string(pos_ + 16) : "line " + std::to_string(line_);
}

XToken XLexer::fail(const std::string& why) {
    error_ = why;
    pos_ = size_;  // nothing more is read after an error
    // Dropping any pending list keeps read_binary from handing out further elements.
    list_left_ = 0;
    XToken t;
    t.kind = XTokenKind::Error;
    return t;
}

const XToken& XLexer::peek() {
    if (!has_peeked_) {
        peeked_ = binary_ ? read_binary() : read_text();
        has_peeked_ = true;
    }
    return peeked_;
}

XToken XLexer::next() {
    if (has_peeked_) {
        has_peeked_ = false;
        return peeked_;
    }
    return binary_ ? read_binary() : read_text();
}

bool XLexer::next_number(double* value, std::int64_t* integer) {
    for (;;) {
        // The fast path runs only when no peeked token is pending; otherwise numbers would be read
        // out of order.
        if (!has_peeked_ && !binary_) {
            skip_text_space();
            if (pos_ < size_ && (data_[pos_] == ';' || data_[pos_] == ',')) {
                ++pos_;
                continue;
            }
            // A plain decimal number is read in place; anything else goes the long way.
            const char* base = reinterpret_cast<const char*>(data_);
            double v = 0;
            if (const char* end = parse_plain_decimal(base + pos_, base + size_, &v)) {
                pos_ = static_cast<std::size_t>(end - base);
                *value = v;
                *integer = (v >= -9e18 && v <= 9e18) ? static_cast<std::int64_t>(v) : 0;
                return true;
            }
        }
        const XToken& t = peek();
        // Separators between numbers are consumed. Any other non-number token stays peeked, and
        // false is returned.
        if (t.kind == XTokenKind::Separator) {
            has_peeked_ = false;
            continue;
        }
        if (t.kind != XTokenKind::Integer && t.kind != XTokenKind::Float) return false;
        *value = t.number;
        *integer = t.integer;
        has_peeked_ = false;
        return true;
    }
}

// '#' and '//' start comments that run to the end of the line. Newlines, including those inside
// strings, advance line_ for where().
void XLexer::skip_text_space() {
    while (pos_ < size_) {
        std::uint8_t c = data_[pos_];
        if (c == '\n') {
            ++line_;
            ++pos_;
        } else if (c <= ' ') {
            ++pos_;
        } else if (c == '#' || (c == '/' && pos_ + 1 < size_ && data_[pos_ + 1] == '/')) {
            while (pos_ < size_ && data_[pos_] != '\n') ++pos_;
        } else {
            break;
        }
    }
}

XToken XLexer::read_text() {
    skip_text_space();
    XToken t;
    if (pos_ >= size_) return t;
    const char* base = reinterpret_cast<const char*>(data_);
    std::uint8_t c = data_[pos_];
    switch (c) {
    case '{': ++pos_; t.kind = XTokenKind::OpenBrace; return t;
    case '}': ++pos_; t.kind = XTokenKind::CloseBrace; return t;
    case ',': case ';': ++pos_; t.kind = XTokenKind::Separator; return t;
    // These single characters become Other tokens that carry their text.
    case '[': case ']': case '(': case ')': case '>':
        t.kind = XTokenKind::Other;
        t.text = std::string_view(base + pos_, 1);
        ++pos_;
        return t;
    case '"': {
        std::size_t start = ++pos_;
        while (pos_ < size_ && data_[pos_] != '"') {
            if (data_[pos_] == '\n') ++line_;
            ++pos_;
        }
        if (pos_ >= size_) return fail("unterminated string");
        t.kind = XTokenKind::String;
        t.text = std::string_view(base + start, pos_ - start);
        ++pos_;
        return t;
    }
    case '<': {
        // A class id may be at most 64 characters long; if no '>' follows within that, the read
        // fails.
        std::size_t start = ++pos_;
        while (pos_ < size_ && data_[pos_] != '>' && pos_ - start < 64) ++pos_;
        if (pos_ >= size_ || data_[pos_] != '>') return fail("unterminated class id");
        t.kind = XTokenKind::Guid;
        t.text = std::string_view(base + start, pos_ - start);
        ++pos_;
        return t;
    }
    default:
        break;
    }
    std::size_t start = pos_;
    while (pos_ < size_ && !is_text_delimiter(data_[pos_])) ++pos_;
    return classify_word(std::string_view(base + start, pos_ - start));
}

XToken XLexer::read_binary() {
    XToken t;
    // These are little-endian reads; every call is preceded by a check that the bytes are there.
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(data_[at] | (data_[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(data_[at]) | (static_cast<std::uint32_t>(data_[at + 1]) << 8) |
               (static_cast<std::uint32_t>(data_[at + 2]) << 16) | (static_cast<std::uint32_t>(data_[at + 3]) << 24);
    };
    for (;;) {
        if (list_left_ > 0) {
            // A pending list is served first, one element per call: 4 bytes per integer, and 4 or
            // 8 bytes per float.
            std::size_t width = list_is_float_ ? static_cast<std::size_t>(float_bits_ / 8) : 4;
            if (size_ - pos_ < width) return fail("number list runs past the end of the file");
            --list_left_;
            if (!list_is_float_) {
                t.kind = XTokenKind::Integer;
                t.integer = u32(pos_);
                t.number = static_cast<double>(t.integer);
            } else {
                t.kind = XTokenKind::Float;
                if (width == 8) {
                    double d;
                    std::memcpy(&d, data_ + pos_, 8);
                    t.number = d;
                } else {
                    float f;
                    std::memcpy(&f, data_ + pos_, 4);
                    t.number = f;
                }
                t.integer = (t.number >= -9e18 && t.number <= 9e18) ? static_cast<std::int64_t>(t.number) : 0;
            }
            pos_ += width;
            return t;
        }
        if (pos_ >= size_) return t;
        if (size_ - pos_ < 2) return fail("truncated token");
        std::uint32_t token = u16(pos_);
        pos_ += 2;
        const char* base = reinterpret_cast<const char*>(data_);
        switch (token) {
        case kName:
        case kString: {
            if (size_ - pos_ < 4) return fail("truncated name");
            std::uint32_t count = u32(pos_);
            pos_ += 4;
            if (count > size_ - pos_) return fail("name or string longer than the file");
            t.kind = token == kName ? XTokenKind::Name : XTokenKind::String;
            t.text = std::string_view(base + pos_, count);
            pos_ += count;
            // A separator token written right after a string is taken along with it, together with
            // a following zero word. Any other token after the string is left for the next read.
            if (token == kString && size_ - pos_ >= 2) {
                // The terminator is written as a separator token, by some writers widened to 32 bits.
                std::uint32_t term = u16(pos_);
                if (term == kComma || term == kSemicolon) {
                    pos_ += 2;
                    if (size_ - pos_ >= 2 && u16(pos_) == 0) pos_ += 2;
                }
            }
            return t;
        }
        case kInteger:
            if (size_ - pos_ < 4) return fail("truncated integer");
            t.kind = XTokenKind::Integer;
            t.integer = u32(pos_);
            t.number = static_cast<double>(t.integer);
            pos_ += 4;
            return t;
        case kGuid:
            if (size_ - pos_ < 16) return fail("truncated class id");
            t.kind = XTokenKind::Guid;
            pos_ += 16;
            return t;
        case kIntegerList:
        case kFloatList: {
            if (size_ - pos_ < 4) return fail("truncated number list");
            std::uint32_t count = u32(pos_);
            pos_ += 4;
            std::uint64_t width = token == kFloatList ? static_cast<std::uint64_t>(float_bits_ / 8) : 4;
            // count * width is computed in 64 bits, so a huge count cannot wrap past the size
            // check.
            if (count * width > size_ - pos_) return fail("number list longer than the file");
            list_is_float_ = token == kFloatList;
            list_left_ = count;
            continue;  // hand out the first element (an empty list yields nothing)
        }
        case kOpenBrace: t.kind = XTokenKind::OpenBrace; return t;
        case kCloseBrace: t.kind = XTokenKind::CloseBrace; return t;
        case kComma: case kSemicolon: t.kind = XTokenKind::Separator; return t;
        case kTemplate: t.kind = XTokenKind::Template; return t;
        default:
            // These codes are accepted as Other tokens with no payload; any other code fails.
            if ((token >= 12 && token <= 18) || (token >= 40 && token <= 52)) {
                t.kind = XTokenKind::Other;
                return t;
            }
            return fail("unknown binary token " + std::to_string(token));
        }
    }
}
