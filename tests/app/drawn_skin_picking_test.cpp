// A click on any drawn pixel of the character grabs the body that pixel belongs to: the skin
// as the window shows it, rasterised on the processor, against the picking of a cursor on
// each of its pixels, over frames of every segment of the behaviour file and of a grab and
// a throw. Prints, per body group, the share of drawn pixels that the described picking
// boxes (posed by the bodies) leave out and the share the picking misses or gives to
// another body.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "drawn_skin_raster.h"
#include "toy_session.h"

namespace {

// Pixels at least this far inside the silhouette must pick their own body.
constexpr int kInset = 3;

struct Group {
    const char* name;
    std::vector<int> bodies;
};
const Group kGroups[] = {{"head", {2}},       {"chest", {1}},      {"pelvis", {0}},
                         {"upper arms", {3, 4}}, {"forearms", {5, 6}}, {"hands", {7, 8}},
                         {"thighs", {9, 10}},    {"shins", {11, 12}},  {"feet", {13, 14}}};

struct Tally {
    long drawn = 0, boxes_none = 0, none = 0, wrong = 0;
    long inner = 0, inner_boxes_none = 0, inner_none = 0, inner_wrong = 0;
    void add(const Tally& o) {
        drawn += o.drawn, boxes_none += o.boxes_none, none += o.none, wrong += o.wrong;
        inner += o.inner, inner_boxes_none += o.inner_boxes_none, inner_none += o.inner_none,
            inner_wrong += o.inner_wrong;
    }
};

double percent(long part, long whole) { return whole ? 100.0 * part / whole : 0.0; }

// The frame on screen: each covered pixel clicked through the program's picking (the cursor
// on the pixel, a button down), and tried against the boxes alone. Per body.
void check_frame(ToySession& toy, Tally per_body[kRagdollBodyCount], Tally* frame) {
    const MouseInput on_screen = mouse_input(App_State);
    ASSERT_FALSE(on_screen.skin.empty()) << "no drawn skin to pick";
    const SkinPixels pixels = rasterise_skin(on_screen.camera, on_screen.skin, App_State.screen_height);
    for (int y = pixels.top; y < pixels.top + pixels.height; ++y)
        for (int x = pixels.left; x < pixels.left + pixels.width; ++x) {
            const int body = pixels.body_at(x, y);
            if (body < 0) continue;
            MouseInput pressed = on_screen;
            pressed.left_button_down = 1;
            mouse_data mouse;
            toy.cursor_to(static_cast<float>(x), static_cast<float>(y));
            update_mouse(mouse, pressed);
            mouse_data boxes;
            pick_part(boxes, on_screen.camera, on_screen.bones, DrawnSkin{}, x + 0.5f, y + 0.5f);
            Tally t;
            t.drawn = 1;
            t.boxes_none = boxes.picked_part == mouse_data::kNoPart;
            t.none = mouse.picked_part == mouse_data::kNoPart;
            t.wrong = !t.none && !pixels.belongs(x, y, mouse.picked_part);
            if (pixels.inside(x, y, kInset)) {
                t.inner = 1;
                t.inner_boxes_none = t.boxes_none;
                t.inner_none = t.none;
                t.inner_wrong = t.wrong;
            }
            per_body[body].add(t);
            frame->add(t);
        }
    toy.cursor_to(-1000, -1000);
}

struct Row {
    std::string what;
    int frames = 0;
    Tally tally;
};

void print_rows(const std::vector<Row>& rows, const Tally per_body[kRagdollBodyCount]) {
    std::printf("\n%-12s %6s %8s %8s | %-26s | %s\n", "frames of", "frames", "drawn", ">=3 in",
                "boxes: drawn / >=3 in none", "drawn skin: none, wrong body (>=3 in)");
    for (const Row& r : rows) {
        const Tally& t = r.tally;
        std::printf("%-12s %6d %8ld %8ld | %10.1f %% / %8.1f %% | %5.2f %%  %5.2f %%  (%ld, %ld)\n", r.what.c_str(),
                    r.frames, t.drawn, t.inner, percent(t.boxes_none, t.drawn), percent(t.inner_boxes_none, t.inner),
                    percent(t.none, t.drawn), percent(t.wrong, t.drawn), t.inner_none, t.inner_wrong);
    }
    std::printf("\n%-12s %8s | %-24s | %-24s | %s\n", "body group", "drawn", "no box: drawn / >=3 in",
                "no pick: drawn / >=3 in", "wrong body: drawn / >=3 in");
    auto print_group = [](const char* name, const Tally& t) {
        std::printf("%-12s %8ld | %9.1f %% / %8.1f %% | %9.2f %% / %8.2f %% | %9.2f %% / %8.2f %%\n", name, t.drawn,
                    percent(t.boxes_none, t.drawn), percent(t.inner_boxes_none, t.inner), percent(t.none, t.drawn),
                    percent(t.inner_none, t.inner), percent(t.wrong, t.drawn), percent(t.inner_wrong, t.inner));
    };
    Tally all;
    for (const Group& g : kGroups) {
        Tally t;
        for (int b : g.bodies) t.add(per_body[b]);
        all.add(t);
        print_group(g.name, t);
    }
    print_group("all", all);
}

// The frame's pixels well inside the character all pick their own body.
void expect_frame_picks(const Tally& frame, const std::string& what) {
    EXPECT_GT(frame.inner, 500) << what << ": the character is hardly drawn";
    EXPECT_EQ(frame.inner_none, 0) << what << ": pixels well inside the character pick nothing";
    EXPECT_EQ(frame.inner_wrong, 0) << what << ": pixels pick another body";
}

TEST(DrawnSkinPicking, EveryPixelWellInsideTheCharacterPicksItsBodyInEverySegmentAndThrow) {
    ToySession toy(1920, 1080);
    ASSERT_TRUE(toy.ready());
    ASSERT_FALSE(toy.behavior.segments.empty());
    toy.run(2.0);  // faded in, walking
    Tally per_body[kRagdollBodyCount];
    std::vector<Row> rows;
    // Each segment from the middle of the desktop, so that no walk leaves it; frames spread
    // evenly over its play length, the cross-fade into it included.
    constexpr int kFramesPerSegment = 6;
    const D3DXVECTOR3 middle = unproject_to_plane(App_State, 960, 800, kCharacterPlaneZ);
    for (const auto& owned : toy.behavior.segments) {
        Segment_data* segment = owned.get();
        Row row;
        row.what = "segment " + std::to_string(segment->segment_id);
        App_State.character_position.x = middle.x;
        toy.behavior.request_segment(segment);
        toy.frame();
        const double play_length = segment->end_time - segment->transition_out_time - segment->start_time;
        const int frames = static_cast<int>(play_length / ToySession::kFrame);
        const int apart = std::max(1, frames / (kFramesPerSegment + 1));
        for (int f = 1; f < frames && toy.mesh.current_segment == segment; ++f) {
            toy.frame();
            if (f % apart) continue;
            Tally frame;
            check_frame(toy, per_body, &frame);
            expect_frame_picks(frame, row.what + ", frame " + std::to_string(f));
            row.tally.add(frame);
            ++row.frames;
        }
        EXPECT_GE(row.frames, kFramesPerSegment - 1) << row.what << " was left early";
        rows.push_back(row);
    }

    // Held by the chest and swung, then thrown: the pose comes from the ragdoll.
    D3DXVECTOR3 chest;
    ASSERT_TRUE(toy.pixel_on_part(1, &chest));
    toy.cursor_to(chest);
    toy.left(true);
    Row held, thrown;
    held.what = "held";
    thrown.what = "thrown";
    for (int f = 1; f <= 60; ++f) {
        toy.cursor_to(chest.x + 3.0f * f, chest.y - 4.0f * f);
        toy.frame();
        if (f == 1) {
            ASSERT_EQ(toy.ragdoll->picked_body, 1) << "the chest was not caught";
        }
        if (f % 10) continue;
        Tally frame;
        check_frame(toy, per_body, &frame);
        toy.cursor_to(chest.x + 3.0f * f, chest.y - 4.0f * f);
        expect_frame_picks(frame, "held, frame " + std::to_string(f));
        held.tally.add(frame);
        ++held.frames;
    }
    toy.left(false);
    for (int f = 1; f <= 120; ++f) {
        toy.frame();
        if (f % 12) continue;
        Tally frame;
        check_frame(toy, per_body, &frame);
        expect_frame_picks(frame, "thrown, frame " + std::to_string(f));
        thrown.tally.add(frame);
        ++thrown.frames;
    }
    rows.push_back(held);
    rows.push_back(thrown);
    print_rows(rows, per_body);
}

}  // namespace
