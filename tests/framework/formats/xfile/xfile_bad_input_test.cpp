// Broken, truncated and lying files fail with a reason, never crash or read out of bounds
// (run the suite under the sanitizer build to see the second half).
#include <gtest/gtest.h>

#include <cstring>

#include "framework/formats/xfile/xfile_reader.h"
#include "x_encoding.h"

namespace {

// XFILE_FIXTURES is a macro that names the fixture directory.
const std::string kFixture = std::string(XFILE_FIXTURES) + "/skinned.x";

// Uses a local document when the caller only cares about the result and the error.
bool read(const std::vector<std::uint8_t>& bytes, std::string* error, XFileDocument* doc = nullptr) {
    XFileDocument local;
    return read_x_memory(bytes.data(), bytes.size(), doc ? doc : &local, error);
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Feeds every prefix shorter than needed of each of the four encodings to the reader. Each prefix
// must either fail with a message or succeed without any animation set.
TEST(XFileBadInput, EveryTruncationOfEveryEncodingFailsCleanly) {
    const std::string text = read_text_file(kFixture);
    const std::vector<std::uint8_t> binary = text_to_binary(text);
    const std::vector<std::uint8_t> encodings[] = {bytes_of(text), binary, compress_x(bytes_of(text)),
                                                   compress_x(binary)};
    for (const auto& full : encodings) {
        std::string error;
        ASSERT_TRUE(read(full, &error)) << error;
        // A cut before the end of the last object loses the animation set's closing brace;
        // only the text form has bytes (a line feed) after it.
        const std::size_t needed = full[8] == 't' && full[9] == 'x' ? text.rfind('}') + 1 : full.size();
        for (std::size_t n = 0; n < needed; ++n) {
            std::vector<std::uint8_t> cut(full.begin(), full.begin() + n);
            error.clear();
            XFileDocument doc;
            if (!read(cut, &error, &doc)) {
                EXPECT_FALSE(error.empty()) << "a failure always says why (" << n << " bytes)";
            } else {
                EXPECT_TRUE(doc.animation_sets.empty()) << n << " of " << full.size() << " bytes";
            }
        }
    }
}

struct BadText {
    const char* what;
    std::string body;      // after the header
    const char* reason;    // part of the expected message
};

TEST(XFileBadInput, CorruptTextIsRefusedWithAReason) {
    // 1000 unclosed frames, far past the nesting limit of 128 that the expected message names.
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "Frame {";
    // A negative count is expected to give the same message as a huge one. "too few vertices"
    // declares 3 vertices but gives 2, so a float is met where the face count should be. The cases
    // share the text header added in the loop below.
    const BadText cases[] = {
        {"huge vertex count", "Mesh { 4000000000; 0.0;0.0;0.0;; 0;; }", "more than the file holds"},
        {"negative count", "Mesh { -1; 0.0;0.0;0.0;; 0;; }", "more than the file holds"},
        {"huge face count", "Mesh { 1; 0.0;0.0;0.0;; 99999999; 3;0,0,0;; }", "more than the file holds"},
        {"face index out of range", "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,3;; }",
         "uses index 3 of 3"},
        {"too few vertices", "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; }", "expected a whole number"},
        {"word for a number", "Frame A { FrameTransformMatrix { 1.0, banana, 0.0; } }", "expected a number"},
        {"unterminated string", "Mesh { 1; 0.0;0.0;0.0;; 0; SkinWeights { \"Hip; } }", "unterminated string"},
        {"unclosed frame", "Frame A { Frame B { }", "unexpected end of file"},
        {"nesting without end", deep, "nested deeper than 128"},
        {"implausible materials",
         "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; MeshMaterialList { 4000000000; 1; 0;; } }",
         "implausible"},
        {"huge key count", "AnimationSet { Animation { { A } AnimationKey { 0; 400000000; } } }",
         "more than the file holds"},
        {"stray closing brace", "}", "expected a template or a data object"},
    };
    for (const BadText& c : cases) {
        std::string error;
        // Each body is prefixed with a text header of 32-bit floats.
        EXPECT_FALSE(read(bytes_of("xof 0303txt 0032\n" + c.body), &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(XFileBadInput, HeadersThatAreNotOursAreRefused) {
    // In order: an empty input, a header cut short, another format's signature, an unknown format
    // field, and an unknown float-size field.
    const std::pair<std::string, const char*> cases[] = {
        {"", "no \"xof \" header"},
        {"xof 0303txt", "no \"xof \" header"},
        {"PK\x03\x04 something else entirely", "no \"xof \" header"},
        {"xof 0303zip 0032 Frame {}", "unknown .X format"},
        {"xof 0303txt 0016 Frame {}", "unknown float size"},
    };
    for (const auto& [file, reason] : cases) {
        std::string error;
        EXPECT_FALSE(read(bytes_of(file), &error)) << file;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

TEST(XFileBadInput, NamesAreBytesWhateverTheirEncoding) {
    // Invalid UTF-8 (a lone continuation byte, an overlong form, a cut sequence) and Latin-1.
    const std::string name = "Bo\x80ne\xC0\xAF\xE2\x82_\xE9";
    std::string error;
    XFileDocument doc;
    ASSERT_TRUE(read(bytes_of("xof 0303txt 0032\nFrame " + name + " { }\n"), &error, &doc)) << error;
    ASSERT_EQ(doc.frames.size(), 1u);
    // The name must come back byte for byte as written.
    EXPECT_EQ(doc.frames[0].name, name);
}

TEST(XFileBadInput, LyingBinaryTokenStreamsAreRefused) {
    auto header = [] { return bytes_of("xof 0303bin 0032"); };
    // A name token: code 1, a 32-bit length, then the raw bytes.
    auto name = [](std::vector<std::uint8_t>& b, const std::string& s) {
        put16(b, 1);
        put32(b, static_cast<std::uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    {
        auto b = header();
        name(b, "Mesh");
        put16(b, 10);
        put16(b, 6);  // integer list claiming two billion entries
        // Only one of the 0x7FFFFFFF integers follows, so the declared list is far longer than the
        // bytes left.
        put32(b, 0x7FFFFFFF);
        put32(b, 3);
        cases.push_back({"integer list longer than the file", b, "number list longer than the file"});
    }
    {
        auto b = header();
        put16(b, 1);
        put32(b, 0xFFFFFFF0u);  // a name longer than the file
        cases.push_back({"name longer than the file", b, "longer than the file"});
    }
    {
        auto b = header();
        name(b, "Frame");
        put16(b, 10);
        // 99 is not one of the token codes this encoding defines.
        put16(b, 99);
        cases.push_back({"unknown token", b, "unknown binary token 99"});
    }
    {
        auto b = header();
        name(b, "Mesh");
        put16(b, 10);
        put16(b, 6);  // says 1 vertex then gives 2 floats
        put32(b, 1);
        put32(b, 1);
        // The float list holds 2 of the 3 coordinates one vertex needs.
        put16(b, 7);
        put32(b, 2);
        put32(b, 0);
        put32(b, 0);
        put16(b, 11);
        cases.push_back({"fewer floats than vertices", b, "expected a number"});
    }
    {
        auto b = header();
        name(b, "Frame");
        put16(b, 10);
        // One byte where a 2-byte token code is needed.
        b.push_back(10);  // half a token
        cases.push_back({"half a token", b, "truncated token"});
    }
    {
        auto b = header();
        name(b, "Frame");
        put16(b, 10);
        put16(b, 7);  // float list cut inside its count
        // One of the count's four bytes.
        b.push_back(1);
        cases.push_back({"cut list count", b, "truncated number list"});
    }
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(read(c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(XFileBadInput, StringTerminatorOfEitherWidthIsRead) {
    // The terminator after a binary string is a separator token, 16 bits from most writers,
    // 32 bits by the letter of the format.
    for (bool wide : {false, true}) {
        // Builds AnimationSet { Animation { { Hip } AnimationOptions { 0, 1 } } TextureFilename {
        // "a.png" } }. Reading it whole shows the terminator width did not throw the token stream
        // off.
        std::vector<std::uint8_t> b = bytes_of("xof 0303bin 0032");
        const std::string set = "AnimationSet";
        put16(b, 1);
        put32(b, static_cast<std::uint32_t>(set.size()));
        b.insert(b.end(), set.begin(), set.end());
        put16(b, 10);
        const std::string anim = "Animation";
        put16(b, 1);
        put32(b, static_cast<std::uint32_t>(anim.size()));
        b.insert(b.end(), anim.begin(), anim.end());
        put16(b, 10);
        put16(b, 10);  // the frame reference
        put16(b, 1);
        put32(b, 3);
        b.insert(b.end(), {'H', 'i', 'p'});
        put16(b, 11);
        const std::string key = "AnimationOptions";
        put16(b, 1);
        put32(b, static_cast<std::uint32_t>(key.size()));
        b.insert(b.end(), key.begin(), key.end());
        put16(b, 10);
        put16(b, 6);
        put32(b, 2);
        put32(b, 0);
        // The options hold the integers 0 and 1, and the test below expects open_closed to come
        // out false.
        put32(b, 1);
        put16(b, 11);
        put16(b, 11);
        // An object the set does not expect, holding a string: skipped token by token.
        const std::string tex = "TextureFilename";
        put16(b, 1);
        put32(b, static_cast<std::uint32_t>(tex.size()));
        b.insert(b.end(), tex.begin(), tex.end());
        put16(b, 10);
        put16(b, 2);
        put32(b, 5);
        b.insert(b.end(), {'a', '.', 'p', 'n', 'g'});
        if (wide)
            put32(b, 20);
        else
            put16(b, 20);
        put16(b, 11);
        put16(b, 11);
        std::string error;
        XFileDocument doc;
        ASSERT_TRUE(read(b, &error, &doc)) << (wide ? "32-bit: " : "16-bit: ") << error;
        ASSERT_EQ(doc.animation_sets.size(), 1u);
        ASSERT_EQ(doc.animation_sets[0].animations.size(), 1u);
        EXPECT_EQ(doc.animation_sets[0].animations[0].frame_name, "Hip");
        EXPECT_FALSE(doc.animation_sets[0].animations[0].open_closed);
    }
}

TEST(XFileBadInput, BrokenCompressedBlocksAreRefused) {
    const std::vector<std::uint8_t> good = compress_x(bytes_of(read_text_file(kFixture)));
    struct Case {
        const char* what;
        std::size_t offset;  // byte to change
        std::uint8_t value;
        const char* reason;
    };
    // Layout: 16 header bytes, 4 total size, then u16 raw size, u16 packed size, "CK", data.
    const Case cases[] = {
        {"signature", 24, 'X', "without its signature"},
        {"packed size beyond the file", 23, 0xFF, "runs past the end"},
        {"raw size mismatch", 20, 0x01, "wrong size"},
        {"deflate data", 27, 0xFF, "compressed block"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        bad[c.offset] = c.value;
        std::string error;
        EXPECT_FALSE(read(bad, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(XFileBadInput, ZeroTicksPerSecondFallsBackTo4800) {
    std::string error;
    XFileDocument doc;
    // A rate of 0 must not fail the read. The reader is expected to substitute 4800 and record a
    // warning.
    ASSERT_TRUE(read(bytes_of("xof 0303txt 0032\nAnimTicksPerSecond { 0; }\nAnimationSet S { Animation { { A } } }\n"),
                     &error, &doc))
        << error;
    ASSERT_EQ(doc.animation_sets.size(), 1u);
    EXPECT_EQ(doc.animation_sets[0].ticks_per_second, 4800.0);
    EXPECT_FALSE(doc.warnings.empty());
}

}  // namespace
