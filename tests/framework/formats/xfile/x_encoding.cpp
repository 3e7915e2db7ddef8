/*
 * Makes test inputs for the .X reader from one hand-written text file. text_to_binary runs the
 * project's XLexer over the text after its 16-byte header and writes each token in the binary
 * token encoding, grouping consecutive numbers into list tokens and tracking braces so template
 * bodies are encoded differently. compress_x wraps any encoded file in raw-deflate blocks of at
 * most 32768 bytes, each with its sizes and a "CK" mark, with every block after the first primed
 * with the bytes before it. Both copy the input's header and rewrite only its format field
 * (text_to_binary also sets the float size), so the input must begin with a full 16-byte header.
 */
#include "x_encoding.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/formats/xfile/xfile_lexer.h"

namespace {

// Little-endian: low byte first.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> text_to_binary(const std::string& text, int float_bits) {
    std::vector<std::uint8_t> out;
    std::string header = text.substr(0, 16);
    // Header bytes 8 to 11 hold the format and bytes 12 to 15 the float size, so only those are
    // replaced.
    header.replace(8, 4, "bin ");
    header.replace(12, 4, float_bits == 64 ? "0064" : "0032");
    out.assign(header.begin(), header.end());

    // The lexer starts after the header.
    XLexer lx(reinterpret_cast<const std::uint8_t*>(text.data()) + 16, text.size() - 16, false, 32);
    // Codes for primitive type names; they are used only inside template bodies, and elsewhere
    // these words are ordinary name tokens.
    const std::map<std::string, int> primitive = {{"WORD", 40},  {"DWORD", 41}, {"FLOAT", 42}, {"DOUBLE", 43},
                                                  {"CHAR", 44},  {"UCHAR", 45}, {"SWORD", 46}, {"SDWORD", 47},
                                                  {"STRING", 49}, {"array", 52}};
    // depth counts open braces. depth_in_template is the depth of the open template's body, or -1
    // outside any template.
    int depth_in_template = -1, depth = 0;
    std::vector<XToken> run;  // pending numbers of one kind
    // Writes one list token, 7 for floats and 6 for integers, then the count, then the values. Two
    // floats at 32 bits take 2 + 4 + 8 = 14 bytes.
    auto flush = [&]() {
        if (run.empty()) return;
        bool is_float = run.front().kind == XTokenKind::Float;
        put16(out, is_float ? 7 : 6);
        put32(out, static_cast<std::uint32_t>(run.size()));
        for (const XToken& t : run) {
            if (!is_float) {
                put32(out, static_cast<std::uint32_t>(t.integer));
            } else if (float_bits == 64) {
                std::uint8_t b[8];
                std::memcpy(b, &t.number, 8);
                out.insert(out.end(), b, b + 8);
            } else {
                float f = static_cast<float>(t.number);
                std::uint8_t b[4];
                std::memcpy(b, &f, 4);
                out.insert(out.end(), b, b + 4);
            }
        }
        run.clear();
    };
    for (;;) {
        XToken t = lx.next();
        // Outside templates, numbers are buffered, and a change of kind flushes first so each list
        // holds one kind. Any other token, a separator included, flushes the pending run at the
        // next step.
        if (t.kind == XTokenKind::Integer || t.kind == XTokenKind::Float) {
            if (depth_in_template < 0) {
                if (!run.empty() && run.front().kind != t.kind) flush();
                run.push_back(t);
                continue;
            }
        }
        flush();
        switch (t.kind) {
        // The bytes built so far are returned on a lexer error as well as at the end.
        case XTokenKind::End:
        case XTokenKind::Error:
            return out;
        // A primitive name inside a template becomes its single code. Any other name becomes token
        // 1 with a 32-bit length and the raw bytes.
        case XTokenKind::Name: {
            auto it = primitive.find(std::string(t.text));
            if (depth_in_template >= 0 && it != primitive.end()) {
                put16(out, it->second);
            } else {
                put16(out, 1);
                put32(out, static_cast<std::uint32_t>(t.text.size()));
                out.insert(out.end(), t.text.begin(), t.text.end());
            }
            break;
        }
        // The separator after a string is written here as a 16-bit token 20, and a separator that
        // follows in the text is consumed so it is not emitted a second time.
        case XTokenKind::String: {
            put16(out, 2);
            put32(out, static_cast<std::uint32_t>(t.text.size()));
            out.insert(out.end(), t.text.begin(), t.text.end());
            put16(out, 20);  // the terminating separator
            if (lx.peek().kind == XTokenKind::Separator) lx.next();
            break;
        }
        case XTokenKind::Integer:  // inside a template: array sizes
            put16(out, 3);
            put32(out, static_cast<std::uint32_t>(t.integer));
            break;
        // Floats only get here inside a template, and there they are dropped.
        case XTokenKind::Float:
            break;
        // A fixed 16-byte pattern (i * 17 for i from 0 to 15) is written in place of the GUID in
        // the text.
        case XTokenKind::Guid:
            put16(out, 5);
            for (int i = 0; i < 16; ++i) out.push_back(static_cast<std::uint8_t>(i * 17));
            break;
        case XTokenKind::OpenBrace:
            ++depth;
            put16(out, 10);
            break;
        // Leaves template mode only on the brace that closes the template's own body.
        case XTokenKind::CloseBrace:
            if (depth_in_template == depth) depth_in_template = -1;
            --depth;
            put16(out, 11);
            break;
        case XTokenKind::Separator:
            // Number lists need no separators; inside templates keep them.
            if (depth_in_template >= 0) put16(out, 20);
            break;
        // depth + 1 is the depth the template's opening brace will reach. For a template at top
        // level the value is 1, the "{" raises depth to 1, and the matching "}" sees equality and
        // resets the mode to -1.
        case XTokenKind::Template:
            depth_in_template = depth + 1;
            put16(out, 31);
            break;
        // Only brackets, parentheses and the dot map to codes. Any other character is dropped.
        case XTokenKind::Other: {
            const std::map<char, int> marks = {{'[', 14}, {']', 15}, {'(', 12}, {')', 13}, {'.', 18}};
            auto it = marks.find(t.text.empty() ? ' ' : t.text[0]);
            if (it != marks.end()) put16(out, it->second);
            break;
        }
        }
    }
}

std::vector<std::uint8_t> compress_x(const std::vector<std::uint8_t>& file) {
    // Keeps the header but writes "bzip" over a "bin " format and "tzip" over anything else, then
    // writes the uncompressed file size including the header.
    std::vector<std::uint8_t> out(file.begin(), file.begin() + 16);
    std::memcpy(out.data() + 8, std::memcmp(file.data() + 8, "bin ", 4) == 0 ? "bzip" : "tzip", 4);
    put32(out, static_cast<std::uint32_t>(file.size()));
    const std::uint8_t* body = file.data() + 16;
    std::size_t size = file.size() - 16, pos = 0;
    while (pos < size) {
        std::size_t chunk = std::min<std::size_t>(32768, size - pos);
        z_stream z{};
        // Negative window bits select raw deflate with no zlib header or checksum, at level 9.
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // pos is a multiple of 32768 here, so the 32768 bytes before it are in the body. Priming
        // with them lets the block refer back across the boundary.
        if (pos > 0) deflateSetDictionary(&z, body + pos - 32768, 32768);
        // deflateBound plus slack lets the single Z_FINISH call below finish the block.
        std::vector<std::uint8_t> packed(deflateBound(&z, chunk) + 16);
        z.next_in = const_cast<Bytef*>(body + pos);
        z.avail_in = static_cast<uInt>(chunk);
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(packed.size() - z.avail_out);
        deflateEnd(&z);
        // Block header: the raw size, then the packed size plus 2 for "CK". Both are 16-bit, and a
        // 32768-byte chunk fits. A 40000-byte body gives blocks of 32768 and 7232 raw bytes.
        put16(out, static_cast<std::uint32_t>(chunk));
        put16(out, static_cast<std::uint32_t>(packed.size() + 2));
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), packed.begin(), packed.end());
        pos += chunk;
    }
    return out;
}

// Reads the file as raw bytes, with no newline translation.
std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // True when the stream is still good after the write.
    return static_cast<bool>(out);
}
