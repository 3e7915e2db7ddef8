// The written behaviour file: its exact line layout and segments that suit the clip
// and the playlists.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "media_files.h"
#include "tools/gen_character/behaviour_file.h"

namespace {

// Splits on LF only, so each CR stays at the end of its line for the caller to check. A final LF
// ends the loop without adding an empty line, a last line without an LF is still kept, and empty
// input gives no lines.
std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(BehaviourFile, FollowsTheLineLayoutExactly) {
    std::string bytes = read_bytes(media_path(kBehaviourFileName));
    ASSERT_FALSE(bytes.empty());
    // Needs at least two bytes; the empty check above guarantees one, and a one-byte file would
    // make substr throw.
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    std::vector<std::string> lines = lines_of(bytes);
    // Every line must end in exactly one CR, which is removed here, and hold no other CR, so the
    // file is CRLF throughout.
    for (std::string& l : lines) {
        ASSERT_FALSE(l.empty()) << "a line without CR before its LF";
        ASSERT_EQ(l.back(), '\r');
        l.pop_back();
        ASSERT_EQ(l.find('\r'), std::string::npos);
    }
    // Two header lines plus 13 lines for each of the 23 segments: 2 + 299 = 301 lines.
    ASSERT_EQ(lines.size(), 2u + 13u * 23u);
    EXPECT_EQ(lines[0], "<?PQ_xml PQ_AI_AS version=\"0.5\"?>");
    EXPECT_EQ(lines[1], "<Number of Segments>23</Number of Segments>");
    // A real is unsigned with exactly eleven decimals (for example 1.50000000000); an integer may
    // be negative.
    const std::string real = "\\d+\\.\\d{11}", integer = "-?\\d+";
    // These eleven rows, together with the opening and closing tags, make up the 13 lines of one
    // segment, in this order.
    const std::pair<const char*, std::string> rows[11] = {
        {"Segment_name", "[^<>]{1,27}"}, {"Start_Time", real},  {"End_Time", real}, {"Transition_Out_Time", real},
        {"Segment ID", integer},         {"can_rotate_on_y", "[01]"}, {"can_rotate_on_x", "[01]"},
        {"expand1", integer},            {"expand2", integer},  {"expand3", integer}, {"expand4", integer}};
    for (size_t s = 0; s < 23; ++s) {
        size_t base = 2 + 13 * s;
        EXPECT_EQ(lines[base], "<Segment>");
        for (size_t r = 0; r < 11; ++r) {
            std::string name = rows[r].first;
            // regex_match must match the whole line, including its eight-space indent.
            std::regex pattern("        <" + name + ">" + rows[r].second + "</" + name + ">");
            EXPECT_TRUE(std::regex_match(lines[base + 1 + r], pattern)) << lines[base + 1 + r];
        }
        EXPECT_EQ(lines[base + 12], "</Segment>");
    }
}

TEST(BehaviourFile, DefinesEachSegmentTheRuntimeAsksForOnce) {
    std::multiset<int> ids;
    for (const ClipSegment& s : written_segments()) ids.insert(s.id);
    // Ids 2 through 24 are 23 values. The size check below then rules out any id outside that
    // range.
    for (int id = 2; id <= 24; ++id) EXPECT_EQ(ids.count(id), 1u) << "segment " << id;
    EXPECT_EQ(ids.size(), 23u);
}

// Also requires the segments to be written in time order, each starting no earlier than the
// previous one ends.
TEST(BehaviourFile, SegmentsFitTheClipAndLeaveTimeToCrossFade) {
    const std::vector<ClipSegment>& segments = written_segments();
    std::set<std::string> names;
    for (size_t i = 0; i < segments.size(); ++i) {
        const ClipSegment& s = segments[i];
        EXPECT_TRUE(names.insert(s.name).second) << "two segments called " << s.name;
        EXPECT_GE(s.start, 0.0) << s.name;
        EXPECT_GE(s.transition_out, 0.2) << s.name;
        EXPECT_LE(s.transition_out, 0.8) << s.name;
        // Long enough that a cross-fade is over before the next segment asks for a track.
        EXPECT_GE(s.end - s.transition_out - s.start, 1.0) << s.name;
        if (i > 0) {
            EXPECT_GE(s.start, segments[i - 1].end) << s.name << " overlaps the segment before";
        }
    }
}

}  // namespace
