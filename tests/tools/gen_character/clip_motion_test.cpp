// The clip as the program plays it: root motion read from the animation at index 30 of
// the written file, segment by segment and playlist by playlist.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "media_files.h"
#include "tools/gen_character/rig_contract.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// The segment sequencer's eight playlists.
const std::vector<std::vector<int>> kPlaylists = {
    {10, 9, 20, 10, 10, 9, 4, 9, 9, 9, 10, 10, 8, 7},
    {8, 2, 7, 2, 3, 8, 8, 4, 8, 2, 14, 11, 14, 8, 8, 4},
    {6, 7, 7, 11, 7, 7, 11, 8, 20, 11, 4, 7, 4, 8, 20, 6, 4, 8, 20, 11, 20},
    {19, 7, 6, 19, 20, 20, 19, 8, 4, 19, 8, 8, 19, 20, 8, 19, 7, 24, 19, 6},
    {8, 19, 11, 14, 16, 15, 15, 15, 21, 8, 8},
    {17, 18, 3, 16, 15, 15, 15, 16, 15, 15, 15, 4, 19, 19, 15, 15, 16, 15, 19, 20},
    {16, 15, 15, 15, 16, 15, 15, 15, 16, 15, 15, 15, 17, 18, 8, 19, 20},
    {14, 19, 11, 20, 14, 20, 14, 11, 14, 20, 20, 14, 11, 14, 20, 24, 23, 24},
};

const int kWalks[] = {2, 6, 7, 8, 9, 10, 14, 15, 16, 19, 20};
const int kIdles[] = {3, 4, 5, 11, 12, 13, 21, 22, 24};

D3DXVECTOR3 travel(double t) { return root_motion_translation(written_character(), t); }
double play_length(const ClipSegment& s) { return s.end - s.transition_out - s.start; }

// The desktop camera: eye on -z, pushed back with the desktop's width, near plane 20;
// the character stands at depth -30.
struct Desktop {
    int width, height;
    double half_width() const { return (1000.0 * width / 1024 - 30) / 20; }
    double pixel_x(double x) const { return (x / half_width() + 1) * 0.5 * width; }
    // The start position: the point under (90 %, 80 %) of the desktop.
    double start_x() const { return (0.9 * width - 0.5 * width) / (0.5 * width) * half_width(); }
    double start_y() const { return -(0.8 * height - 0.5 * width) / (0.5 * width) * half_width(); }
};

TEST(RootMotion, WalksCarryTheCharacterLeftAtAWalkingPace) {
    const XFileCharacter& file = written_character();
    for (int id : kWalks) {
        const ClipSegment& s = written_segment(id);
        double length = play_length(s);
        D3DXVECTOR3 d = travel(s.end - s.transition_out) - travel(s.start);
        double speed = -d.x / length;
        EXPECT_GT(speed, 3.0) << s.name << " travels " << d.x;
        EXPECT_LT(speed, 20.0) << s.name;
        EXPECT_NEAR(d.z, 0, 0.01) << s.name << " wanders in depth";

        // The legs carry the travel: a foot on the floor stays where it was put.
        double body = 0, slip = 0;
        D3DXVECTOR3 last_r, last_l;
        for (double t = s.start; t < s.end - s.transition_out; t += kFrame) {
            std::vector<SkeletonFrame> frames = pose_file_frames(file, t);
            D3DXVECTOR3 r = frame_position(frames, "Foot_R"), l = frame_position(frames, "Foot_L");
            if (t > s.start) {
                const D3DXVECTOR3& support = r.y < l.y ? r : l;
                const D3DXVECTOR3& before = r.y < l.y ? last_r : last_l;
                if (support.y < -5.05f) {
                    body += speed * kFrame;
                    slip += std::fabs(support.x - before.x);
                }
            }
            last_r = r, last_l = l;
        }
        if (body > 0) {
            EXPECT_LT(slip / body, 0.25) << s.name << ": planted feet slide";
        }
    }
}

TEST(RootMotion, IdlesStayWhereTheyStand) {
    for (int id : kIdles) {
        const ClipSegment& s = written_segment(id);
        D3DXVECTOR3 d = travel(s.end) - travel(s.start);
        EXPECT_LT(std::fabs(d.x), 1.0f) << s.name;
        EXPECT_NEAR(d.y, 0.0f, 0.05f) << s.name << " does not come back to its height";
    }
    // Stretching up and letting go are always played together: together they come back.
    const ClipSegment &up = written_segment(17), &down = written_segment(18);
    D3DXVECTOR3 pair = travel(up.end) - travel(up.start) + travel(down.end) - travel(down.start);
    EXPECT_LT(std::fabs(pair.x), 1.0f);
    EXPECT_NEAR(pair.y, 0.0f, 0.05f);
}

// Segment 23 leaps up; in a walk-off its upward motion counts eight times and the run
// ends once the character is above y 70, while the drift home (time constant 5 s)
// pulls it back.
TEST(RootMotion, LeapRisesFarEnoughToEndAWalkOff) {
    const ClipSegment& s = written_segment(23);
    double peak = 0;
    for (double t = s.start; t < s.start + 0.5 * (s.end - s.start); t += kFrame) peak = std::max(peak, double(travel(t).y - travel(s.start).y));
    EXPECT_GT(peak, 10.0);
    for (const Desktop& desk : {Desktop{1024, 768}, Desktop{1920, 1080}}) {
        double home = desk.start_y(), y = home;
        bool left = false;
        for (double t = s.start + kFrame; t < play_length(s) + s.start && !left; t += kFrame) {
            double dy = travel(t).y - travel(t - kFrame).y;
            if (dy > 0) dy *= 8;
            y += dy;
            y = home + (y - home) * std::exp(-kFrame / 5);
            left = dy > 0 && y > 70;
        }
        EXPECT_TRUE(left) << desk.width << " wide: the leap stops at y " << y;
    }
}

// Plays a playlist as the behaviour runtime does (each segment for its play length,
// cross-faded over the outgoing segment's transition time, root motion of the two
// tracks mixed by the elapsed fade) until the character's pixel leaves the desktop.
double seconds_to_leave(const std::vector<int>& playlist, const Desktop& desk) {
    struct Track {
        bool on = false;
        double position = 0, off_at = 0;
        D3DXVECTOR3 last;
    } tracks[2];
    int current = 0, last_current = -1;
    double x = desk.start_x(), now = 0, switch_time = 0, transition = 0.408, segment_time = 1e9, play = 0;
    size_t next = 0;
    const ClipSegment* playing = nullptr;
    while (now < 180) {
        segment_time += kFrame;
        if (segment_time > play) {
            const ClipSegment& s = written_segment(playlist[next++ % playlist.size()]);
            transition = playing ? playing->transition_out : 0.408;
            tracks[current].off_at = now + transition;
            current = 1 - current;
            tracks[current] = {true, s.start, 1e18, {}};
            playing = &s;
            play = play_length(s);
            segment_time = 0;
        }
        now += kFrame;
        D3DXVECTOR3 d[2];
        for (int k = 0; k < 2; ++k) {
            Track& tr = tracks[k];
            if (tr.on && now >= tr.off_at) tr.on = false;
            if (tr.on) tr.position += kFrame;
            D3DXVECTOR3 t = tr.on ? travel(tr.position) : D3DXVECTOR3(0, 0, 0);
            if (k == current && current != last_current) tr.last = t;
            d[k] = t - tr.last;
            tr.last = t;
        }
        switch_time = current == last_current ? switch_time + kFrame : kFrame;
        last_current = current;
        float f = static_cast<float>(switch_time / transition);
        D3DXVECTOR3 motion = switch_time < transition ? d[current] * f + d[1 - current] * (1 - f) : d[current];
        x += motion.x;
        if (desk.pixel_x(x) < 0) return now;
    }
    return INFINITY;
}

// Every playlist walks the character off the desktop's left edge within two minutes on
// common desktop sizes (the drift home leaves the sideways position to the walk).
TEST(RootMotion, EveryPlaylistLeavesTheDesktopWithinTwoMinutes) {
    for (const Desktop& desk : {Desktop{1024, 768}, Desktop{1280, 800}, Desktop{1920, 1080}}) {
        std::string times;
        for (size_t p = 0; p < kPlaylists.size(); ++p) {
            double t = seconds_to_leave(kPlaylists[p], desk);
            EXPECT_LT(t, 120.0) << "playlist " << p << " on a " << desk.width << " wide desktop";
            char buf[32];
            std::snprintf(buf, sizeof buf, " %.0f", t);
            times += buf;
        }
        std::printf("seconds to leave a %d wide desktop, playlists 0..7:%s\n", desk.width, times.c_str());
    }
}

float rotation_gap(const XFileCharacter& file, double a, double b) {
    float worst = 0;
    for (const XAnimationData& anim : file.sets[0].animations) {
        D3DXMATRIX ma = sample_animation(anim, a * file.ticks_per_second), mb = sample_animation(anim, b * file.ticks_per_second);
        D3DXQUATERNION qa, qb;
        D3DXQuaternionRotationMatrix(&qa, &ma);
        D3DXQuaternionRotationMatrix(&qb, &mb);
        float dot = std::min(1.0f, std::fabs(D3DXQuaternionDot(&qa, &qb)));
        worst = std::max(worst, 2 * std::acos(dot));
    }
    return worst;
}

// Where one segment hands over to the next, the two poses agree: loops repeat their
// start at the cross-fade, idles end as they began, and the pairs join up.
TEST(Clip, SegmentsHandOverInMatchingPoses) {
    const XFileCharacter& file = written_character();
    const float kDegree = 3.14159265f / 180;
    for (int id : {2, 6, 7, 8, 9, 10, 14, 15, 19, 20}) {
        const ClipSegment& s = written_segment(id);
        EXPECT_LT(rotation_gap(file, s.start, s.end - s.transition_out), 2 * kDegree) << s.name << " does not loop";
    }
    for (int id : {3, 4, 5, 11, 12, 13, 21, 22, 23, 24})
        EXPECT_LT(rotation_gap(file, written_segment(id).start, written_segment(id).end), 2 * kDegree)
            << written_segment(id).name << " does not end where it began";
    const ClipSegment &stretch = written_segment(17), &release = written_segment(18), &stand = written_segment(4);
    EXPECT_LT(rotation_gap(file, stretch.end, release.start), 2 * kDegree);
    EXPECT_LT(rotation_gap(file, release.end, stand.start), 2 * kDegree);
    const ClipSegment &start = written_segment(16), &walk = written_segment(15);
    EXPECT_LT(rotation_gap(file, start.end - start.transition_out, walk.start), 2 * kDegree);
}

}  // namespace
