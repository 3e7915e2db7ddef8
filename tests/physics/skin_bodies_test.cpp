// Which body each part of the generated character's skin moves with: the frames the
// bodies drive and those between or below them, and the weights of every vertex.
#include <cmath>

#include "physics/skin_bodies.h"
#include "posed_character.h"

namespace {

TEST_F(Pose, EachFrameMovesWithItsOwnBodyOrItsNearestDrivenAncestor) {
    struct Case {
        const char* frame;
        int body;
    };
    const Case cases[] = {
        // Driven frames
        {"Pelvis", 0}, {"Chest", 1}, {"Head", 2}, {"UpperArm_R", 3}, {"UpperArm_L", 4}, {"Forearm_R", 5},
        {"Forearm_L", 6}, {"Hand_R", 7}, {"Hand_L", 8}, {"Thigh_R", 9}, {"Thigh_L", 10}, {"Shin_R", 11},
        {"Shin_L", 12}, {"Foot_R", 13}, {"Foot_L", 14},
        // Between driven frames: with the body above them
        {"Pelvis_Pivot", 0}, {"Hips", 0}, {"Neck", 1}, {"Clavicle_R", 1}, {"Clavicle_L", 1},
        // Below them: toes with the feet, the antenna and eyes with the head, fingertips with the hand
        {"Toe_L", 14}, {"Toe_R_End", 13}, {"Antenna", 2}, {"Eye_L", 2}, {"Hand_L_Tip", 8}, {"Hand_L_Grip", 8},
        // Beside the pelvis, following the character's position
        {"Ground", 0}, {"Wobbleto_Body", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const auto* frame = static_cast<const MeshFrame*>(D3DXFrameFind(mesh.root, c.frame));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(body_of_frame(mesh, frame), c.body);
    }
}

TEST_F(Pose, EveryVertexOfTheSkinMovesWithItsBodiesWholly) {
    const std::vector<VertexBodies> bodies = skin_vertex_bodies(mesh);
    ASSERT_EQ(bodies.size(), mesh.skinned_container->skinned_mesh->GetNumVertices());
    int seen[kRagdollBodyCount] = {};
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        const VertexBodies& v = bodies[i];
        float sum = 0;
        for (int j = 0; j < VertexBodies::kMax; ++j) {
            if (v.body[j] < 0) {
                EXPECT_EQ(v.weight[j], 0.0f);
                continue;
            }
            ASSERT_LT(v.body[j], kRagdollBodyCount);
            if (j > 0) {
                EXPECT_LE(v.weight[j], v.weight[j - 1]) << "not heaviest first";
            }
            sum += v.weight[j];
        }
        ASSERT_GE(v.body[0], 0) << "a vertex no body moves";
        EXPECT_NEAR(sum, 1.0f, 1e-4f);
        ++seen[v.body[0]];
    }
    for (int k = 0; k < kRagdollBodyCount; ++k) EXPECT_GT(seen[k], 20) << "body " << k << " carries hardly any skin";
    // The drawn skin pairs them with the deformed vertices.
    const DrawnSkin skin = drawn_skin(mesh, bodies);
    EXPECT_EQ(skin.vertex_count, bodies.size());
    EXPECT_EQ(skin.triangle_count, mesh.skinned_container->skinned_mesh->GetNumFaces());
    EXPECT_TRUE(drawn_skin(mesh, std::vector<VertexBodies>(bodies.size() - 1)).empty()) << "made for another skin";
}

}  // namespace
