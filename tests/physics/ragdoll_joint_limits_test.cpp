// The joints as a body feels them: every pose the character's clip plays lies within
// the ragdoll's joint limits, so that a grab takes over without snapping a limb.
#include <cstdio>
#include <string>

#include "app/state_exchange.h"
#include "behaviour/behaviour_file_reader.h"
#include "posed_character.h"

namespace {

constexpr const char* kJointNames[kRagdollJointCount] = {
    "waist", "neck", "shoulder -x", "shoulder +x", "elbow -x", "elbow +x", "wrist -x",
    "wrist +x", "hip -x", "hip +x", "knee -x", "knee +x", "ankle -x", "ankle +x"};

// Allowed overshoot: the pinned bodies carry the keys' interpolation and the skin's
// rounding, a few degrees at most.
constexpr float kLimitMargin = 0.05f;

struct Worst {
    float violation = 0;
    int segment = 0;
    double at = 0;
};

TEST_F(Pose, EveryFrameOfEverySegmentLiesWithinTheJointLimits) {
    SegmentList segments;
    BehaviourReadResult read = read_behaviour_file(WOBBLETO_MEDIA_DIR "/walk_test.xml", segments);
    ASSERT_EQ(read.status, BehaviourReadStatus::complete);
    ASSERT_GT(segments.size(), 20u);

    Worst worst[kRagdollJointCount];
    int frames = 0;
    const double step = 1.0 / 30.0;
    for (const auto& segment : segments) {
        App_State.character_position = D3DXVECTOR3(0, 0, -30);
        mesh.PlayClip(0, segment->start_time, 0.0, 1, nullptr);
        update_character(App_State, mesh, 0.0);
        for (double t = segment->start_time; t <= segment->end_time + 1e-9; t += step) {
            mesh.root_motion = D3DXVECTOR3(0, 0, 0);
            ragdoll->physics_weight = 0.0f;
            render_frame();
            ++frames;
            for (int j = 0; j < kRagdollJointCount; ++j) {
                float v = ragdoll->joints[j]->LimitViolation();
                if (v > worst[j].violation) worst[j] = {v, segment->segment_id, t - segment->start_time};
            }
            update_character(App_State, mesh, step);
        }
    }
    ASSERT_GT(frames, 500);
    for (int j = 0; j < kRagdollJointCount; ++j) {
        std::printf("%-12s worst %.3f rad (segment %d at %.2f s)\n", kJointNames[j], worst[j].violation,
                    worst[j].segment, worst[j].at);
        EXPECT_LE(worst[j].violation, kLimitMargin)
            << kJointNames[j] << " in segment " << worst[j].segment << " at " << worst[j].at << " s";
    }
}

}  // namespace
