#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "behaviour/behaviour_file_reader.h"
#include "behaviour/wob_behavior.h"

namespace {

struct Expected {
    std::u16string name;
    double start, end, transition;
    std::int32_t id, rotate_y, rotate_x;
    std::int32_t expand[4];
};

struct Case {
    const char* file;
    BehaviourReadStatus status;
    std::int32_t announced;
    std::vector<Expected> segments;
};

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
const double k07 = static_cast<double>(0.7f);  // the default transition

const std::vector<Case>& cases() {
    using S = BehaviourReadStatus;
    static const std::vector<Case> all = {
        {"one_segment.xml", S::complete, 1, {{u"walk", 1.5, 3.25, 0.69999998808, 1, 1, 0, {0, 0, 0, 0}}}},
        {"two_segments.xml", S::complete, 2,
         {{u"idle", 0.0, 2.5, 0.25, 7, 0, 1, {1, 2, 3, -4}}, {u"turn left", 2.5, 4.0, 0.7, -3, 1, 1, {0, 0, 0, 0}}}},
        {"misspelt_names.xml", S::complete, 1, {{u"walk", 1.5, 3.25, 0.5, 12, 1, 0, {0, 0, 0, 0}}}},
        {"name_with_lt.xml", S::complete, 1, {{u"walk", 1.0, 2.0, 0.5, 3, 1, 0, {0, 0, 0, 0}}}},
        {"name_with_gt_amp.xml", S::complete, 1, {{u"a>b & c", 1.0, 2.0, 0.5, 4, 1, 0, {0, 0, 0, 0}}}},
        {"name_with_nul.xml", S::complete, 1, {{u"wa", 1.5, 3.25, 0.69999998808, 1, 1, 0, {0, 0, 0, 0}}}},
        {"count_zero.xml", S::no_segments, 0, {}},
        {"count_negative.xml", S::no_segments, -2, {}},
        // The second of three segments ends inside a line: only the first is kept.
        {"truncated.xml", S::truncated, 3, {{u"first", 1.0, 2.0, 0.5, 5, 1, 0, {0, 0, 0, 0}}}},
        // No ">" gives an empty value; no closing "<" gives the rest of the line (without its
        // CR). Nothing shifts.
        {"line_without_brackets.xml", S::complete, 1, {{u"walk", 0.0, 2.0, 0.5, 8, 1, 0, {0, 0, 0, 0}}}},
        // A 600-character line keeps 499 characters and loses the rest without shifting the
        // next lines; names keep 27 units; numbers are cut to their buffers and saturate.
        {"overlong_values.xml", S::complete, 1,
         {{std::u16string(27, u'N'), 1.5, 3.0, 0.5, kMax, kMin, 0, {0, 0, 0, 0}}}},
        {"lf_only.xml", S::complete, 2,
         {{u"left", 0.5, 1.5, 0.25, 2, 1, 0, {0, 0, 0, 0}}, {u"right", 1.5, 2.5, 0.25, 3, 1, 0, {0, 0, 0, 0}}}},
        {"name_utf8.xml", S::complete, 1, {{u"Grüße", 1.0, 2.0, 0.5, 9, 1, 0, {0, 0, 0, 0}}}},
        {"name_latin1.xml", S::complete, 1, {{u"Grüße", 1.0, 2.0, 0.5, 9, 1, 0, {0, 0, 0, 0}}}},
        {"binary_junk.bin", S::no_segments, 0, {}},
    };
    return all;
}

std::string fixture(const char* name) { return std::string(BEHAVIOUR_FIXTURES) + "/" + name; }

void expect_segment(const Segment_data& got, const Expected& want, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(std::u16string(got.name), want.name);
    EXPECT_EQ(got.name[Segment_data::kMaxNameLength], u'\0');
    // Values are printed with 11 decimals, so they read back to within that.
    EXPECT_NEAR(got.start_time, want.start, 1e-11);
    EXPECT_NEAR(got.end_time, want.end, 1e-11);
    EXPECT_NEAR(got.transition_out_time, want.transition, 1e-11);
    EXPECT_EQ(got.segment_id, want.id);
    EXPECT_EQ(got.can_rotate_on_y, want.rotate_y);
    EXPECT_EQ(got.can_rotate_on_x, want.rotate_x);
    EXPECT_EQ(got.expand1, want.expand[0]);
    EXPECT_EQ(got.expand2, want.expand[1]);
    EXPECT_EQ(got.expand3, want.expand[2]);
    EXPECT_EQ(got.expand4, want.expand[3]);
}

TEST(BehaviourReader, FixtureFiles) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.file);
        SegmentList segments;
        BehaviourReadResult r = read_behaviour_file(fixture(c.file).c_str(), segments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.announced, c.announced);
        ASSERT_EQ(segments.size(), c.segments.size());
        EXPECT_EQ(r.loaded, segments.size());
        for (std::size_t i = 0; i < segments.size(); ++i)
            expect_segment(*segments[i], c.segments[i], "segment " + std::to_string(i));
    }
}

// A segment cut short anywhere, at any read granularity, is never kept: the reader keeps
// exactly the segments whose thirteen lines all began before the end.
TEST(BehaviourReader, EveryCutOfTheTwoSegmentFile) {
    std::string whole;
    {
        FILE* f = std::fopen(fixture("two_segments.xml").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        whole.assign(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    std::vector<std::size_t> line_starts;
    for (std::size_t i = 0; i + 1 < whole.size(); ++i)
        if (whole[i] == '\n') line_starts.push_back(i + 1);
    ASSERT_EQ(line_starts.size(), 27u);  // 28 lines
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        SegmentList segments;
        MemoryByteSource source(std::string_view(whole).substr(0, cut));
        BehaviourReadResult r = read_behaviour_segments(source, segments);
        // Segment k's closing bracket is line 2 + 13k + 12 (0-based 14 + 13k).
        std::size_t complete = 0;
        for (std::size_t k = 0; k < 2; ++k)
            if (cut > line_starts[14 + 13 * k - 1]) complete = k + 1;
        ASSERT_EQ(segments.size(), complete) << "cut at " << cut;
        EXPECT_EQ(r.status == BehaviourReadStatus::complete, complete == 2) << "cut at " << cut;
    }
}

TEST(BehaviourFile, LoadReplacesSegmentsAndReportsProblemsOnce) {
    wob_behavior behavior;
    struct Load {
        const char* file;
        std::size_t segments;
        const char* message;  // part of the one stderr line, or null for silence
    };
    const Load loads[] = {
        {"two_segments.xml", 2, nullptr},
        {"one_segment.xml", 1, nullptr},
        {"no_such_file.xml", 0, "cannot read the behaviour file"},
        {"truncated.xml", 1, "ends after 1 of its 3 segments"},
        {"count_zero.xml", 0, "holds no segments"},
        {".", 0, "cannot read the behaviour file"},  // a directory
    };
    for (const Load& l : loads) {
        SCOPED_TRACE(l.file);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(behavior.load_file(fixture(l.file).c_str()));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(behavior.segments.size(), l.segments);
        if (!l.message) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(l.message), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
}

TEST(BehaviourFile, FindSegmentTakesTheFirstOfRepeatedIds) {
    wob_behavior behavior;
    behavior.load_file(fixture("two_segments.xml").c_str());
    behavior.segments[1]->segment_id = 7;  // now both are 7
    EXPECT_EQ(behavior.find_segment(7), behavior.segments[0].get());
    EXPECT_EQ(behavior.find_segment(99), nullptr);
}

}  // namespace
