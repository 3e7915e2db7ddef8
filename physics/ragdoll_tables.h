// The ragdoll's and the world's fixed tables, in the order of the character's
// body parts and of the world bodies. Read-only; the ragdoll builds from them.
#pragma once

struct TableVec {
    float x, y, z;
};

// Every ragdoll size, body position and joint position is multiplied by this.
constexpr float kSizeScale = 1.0f;

enum RagdollShape { kShapeBox = 0, kShapeSphere = 1, kShapeCapsule = 2 };

struct RagdollBodyRow {
    int shape;
    float angle;   // rotation about z, radians
    TableVec pos;  // relative to the ragdoll origin
    TableVec size; // box: width, height, depth; sphere: diameter; capsule: diameter, height
};

constexpr RagdollBodyRow kRagdollBodies[15] = {
    {kShapeBox, 0.0f, {0.0f, 0.0f, 0.0f}, {1.0f, 1.5f, 1.5f}},          // 0 pelvis
    {kShapeBox, 0.0f, {0.0f, 2.2f, 0.0f}, {3.0f, 1.7f, 2.0f}},          // 1 chest
    {kShapeBox, 0.0f, {0.0f, 5.5f, 0.0f}, {2.0f, 2.2f, 2.0f}},          // 2 head
    {kShapeCapsule, -1.571f, {-3.349f, 3.775f, 0.0f}, {0.6f, 2.0f, 0}}, // 3 upper arm, -x
    {kShapeCapsule, 1.571f, {3.349f, 3.775f, 0.0f}, {0.6f, 2.0f, 0}},   // 4 upper arm, +x
    {kShapeBox, -1.571f, {-5.586f, 3.775f, 0.0f}, {0.6f, 2.2f, 0.6f}},  // 5 forearm, -x
    {kShapeBox, 1.571f, {5.586f, 3.775f, 0.0f}, {0.6f, 2.2f, 0.6f}},    // 6 forearm, +x
    {kShapeBox, 0.0f, {-8.102f, 3.775f, 0.0f}, {2.6f, 0.5f, 2.3f}},     // 7 hand, -x
    {kShapeBox, 0.0f, {8.102f, 3.775f, 0.0f}, {2.6f, 0.5f, 2.3f}},      // 8 hand, +x
    {kShapeCapsule, 0.0f, {-1.294f, -1.5f, 0.0f}, {0.8f, 2.0f, 0}},     // 9 thigh, -x
    {kShapeCapsule, 0.0f, {1.294f, -1.5f, 0.0f}, {0.8f, 2.0f, 0}},      // 10 thigh, +x
    {kShapeBox, 0.0f, {-1.5f, -3.95f, 0.0f}, {1.8f, 1.3f, 1.8f}},       // 11 shin, -x
    {kShapeBox, 0.0f, {1.5f, -3.95f, 0.0f}, {1.8f, 1.3f, 1.8f}},        // 12 shin, +x
    {kShapeBox, 0.0f, {-1.5f, -5.7f, 0.22f}, {1.75f, 1.2f, 2.6f}},      // 13 foot, -x
    {kShapeBox, 0.0f, {1.5f, -5.7f, 0.22f}, {2.0f, 1.2f, 3.0f}},        // 14 foot, +x (the feet differ)
};

enum RagdollJointKind { kJointBall = 0, kJointHinge = 1 };

struct RagdollJointRow {
    int body_a, body_b;
    TableVec pos;  // relative to the ragdoll origin
    int kind;
    float frame_angle;
    float lower, upper;
    int limit, limit2;
    float lower2;
};

constexpr RagdollJointRow kRagdollJoints[14] = {
    {1, 0, {0.0f, 2.283f, 0.0f}, kJointHinge, 0.0f, -0.314159f, 0.314159f, 1, 0, 0.0f},         // 0 waist
    {2, 1, {0.0f, 4.293f, 0.0f}, kJointBall, 1.25664f, 0.0f, 0.785398f, 1, 1, 1.0472f},          // 1 neck
    {3, 1, {-2.278f, 3.78f, 0.0f}, kJointBall, 3.14159f, 0.0f, 1.25664f, 1, 1, 1.5708f},         // 2 shoulder -x
    {4, 1, {2.358f, 3.78f, 0.0f}, kJointBall, 0.0f, 0.0f, 1.25664f, 1, 1, 1.5708f},              // 3 shoulder +x
    {5, 3, {-4.331f, 3.771f, 0.021f}, kJointHinge, 3.14159f, 0.0f, 1.5708f, 1, 0, 0.0f},         // 4 elbow -x
    {6, 4, {4.324f, 3.804f, 0.013f}, kJointHinge, 0.0f, 0.0f, 1.5708f, 1, 0, 0.0f},              // 5 elbow +x
    {7, 5, {-6.825f, 3.76f, 0.058f}, kJointBall, 3.14159f, 0.0f, 0.785398f, 1, 0, 0.5f},         // 6 wrist -x
    {8, 6, {6.864f, 3.83f, 0.163f}, kJointBall, 0.0f, 0.0f, 0.785398f, 1, 0, 0.5f},              // 7 wrist +x
    {9, 0, {-1.295f, 0.0f, 0.0f}, kJointBall, 1.5708f, -0.785398f, 0.785398f, 1, 1, 0.897598f},  // 8 hip -x
    {10, 0, {1.295f, 0.0f, 0.0f}, kJointBall, 1.5708f, -0.785398f, 0.785398f, 1, 1, 0.897598f},  // 9 hip +x
    {11, 9, {-1.626f, -2.782f, -0.029f}, kJointHinge, 0.0f, -1.5708f, 0.0f, 1, 0, 0.0f},         // 10 knee -x
    {12, 10, {1.456f, -2.797f, 0.057f}, kJointHinge, 0.0f, -1.5708f, 0.0f, 1, 0, 0.0f},          // 11 knee +x
    {13, 11, {-1.906f, -5.136f, -0.237f}, kJointHinge, 0.0f, -0.392699f, 0.392699f, 1, 0, 0.0f}, // 12 ankle -x
    {14, 12, {1.592f, -5.135f, -0.237f}, kJointHinge, 0.0f, -0.392699f, 0.392699f, 1, 0, 0.0f},  // 13 ankle +x
};

// Hinge frame axes (the three stored vectors). The elbows have their own; every
// other hinge turns about the world's -x axis.
constexpr TableVec kElbowMinusXHingeAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr TableVec kElbowPlusXHingeAxes[3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
constexpr TableVec kOtherHingeAxes[3] = {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}};
constexpr int kElbowMinusXJoint = 4;
constexpr int kElbowPlusXJoint = 5;
constexpr int kHipJoints[2] = {8, 9};
// The hips' frame on the pelvis leans forward about x by this much (for a figure facing
// +z, as the tables are written). The tabled 0.9424778 put standing straight 54 degrees
// off the cone's axis, outside its 45 degrees; 20 degrees forward holds a stride from
// 25 degrees back to 65 degrees forward, standing and crouching alike.
constexpr float kHipFrameTilt = -0.35f;

// Ragdoll body tuning applied to every body.
constexpr float kBodyLinearDamping = 0.0001f;
constexpr float kBodyAngularDamping = 0.003f;
constexpr int kRagdollCollisionId = 1;

// Body-centre offsets: where each body's centre lies in the space of its bone.
constexpr TableVec kBodyCentreOffsets[15] = {
    {0, 0, 0},    {0, -0.1f, 0}, {0, 1.0f, 0},  {0, -0.6f, 0},  {0, -0.6f, 0},
    {0, -1.0f, 0}, {0, -1.0f, 0}, {-1.5f, 0, 0}, {1.5f, 0, 0},   {0, -1.4f, 0},
    {0, -1.4f, 0}, {0, -1.2f, 0}, {0, -1.2f, 0}, {0, -0.45f, 0.5f}, {0, -0.45f, 0.5f},
};

// The character model's frame driven by each body, and that frame's parent frame.
constexpr int kBodyFrames[15] = {0, 5, 17, 25, 20, 26, 21, 27, 22, 6, 7, 12, 8, 13, 9};
constexpr int kBodyParentFrames[15] = {-1, 4, 16, 18, 19, 25, 20, 26, 21, 4, 4, 6, 7, 12, 8};
// Frames between the driven ones, blended between the animation and their bind pose.
constexpr int kIntermediateFrames[5] = {3, 4, 16, 18, 19};

// The nine picking boxes and the box each body uses.
constexpr TableVec kPickingBoxes[9] = {
    {1.3f, 1.5f, 1.5f}, {3.0f, 2.0f, 2.5f}, {2.0f, 3.5f, 2.0f}, {1.5f, 2.0f, 1.5f}, {1.5f, 2.2f, 1.5f},
    {2.6f, 1.0f, 2.3f}, {1.5f, 2.0f, 1.5f}, {1.8f, 1.8f, 1.8f}, {2.0f, 1.2f, 3.0f},
};
constexpr int kPickingBoxOfBody[15] = {0, 1, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8};

// ---- World bodies

constexpr int kWorldBodyCount = 22;
constexpr int kObstacleBodyCount = 13;  // bodies 0..12 follow overlay windows
constexpr int kCeilingBody = 14;
constexpr int kFloorBody = 13;
constexpr int kMinusXWallBody = 15;
constexpr int kPlusXWallBody = 16;
// The side walls and the ceiling open outward by the slope 1 : 20: atan2(1, 20).
constexpr float kWallTilt = 0.0499583957f;
constexpr float kHalfPi = 1.5707964f;

// The ceiling and the side walls are tilted boxes through the eye. As long as the view
// is deep their bounds covered the whole play area, and the broadphase paired every body
// with them in every step; this length, slid along the box to the character's plane,
// keeps the same inner face wherever a tumble takes the ragdoll (60 units either side of
// the plane; the front plate stands 4.5 behind it) and bounds that reach the play area
// only near the face.
constexpr float kWallLength = 120.0f;

enum WorldShape { kWorldNone, kWorldBox, kWorldCapsule };
enum WorldAxis { kAxisNone, kAxisX, kAxisY, kAxisZ };

struct WorldBodyRow {
    int shape;
    TableVec size;     // box: width, height, depth; capsule: diameter, height
    TableVec pos;
    bool z_at_eye;     // pos.z is replaced by the camera eye's z
    int axis;          // rotation about this axis by angle
    float angle;
    int collision_id;  // 0: none
};

constexpr WorldBodyRow kWorldBodies[kWorldBodyCount] = {
    {kWorldBox, {13, 20.5f, 500}, {0, 0, 0}, false, kAxisNone, 0, 15},                 // 0 panel
    {kWorldCapsule, {13, 500, 0}, {0, 0, 0}, false, kAxisX, kHalfPi, 15},              // 1 panel end
    {kWorldCapsule, {13, 500, 0}, {0, 0, 0}, false, kAxisX, kHalfPi, 15},              // 2 panel end
    {kWorldCapsule, {7.5f, 500, 0}, {0, 0, 0}, false, kAxisX, kHalfPi, 5},             // 3 "circ.png"
    {kWorldCapsule, {15, 500, 0}, {0, 0, 0}, false, kAxisX, kHalfPi, 6},               // 4 disc
    {kWorldCapsule, {22, 500, 0}, {0, 0, 0}, false, kAxisX, kHalfPi, 7},               // 5 disc
    {kWorldCapsule, {7.5f, 500, 0}, {0, 0, 0}, false, kAxisX, kHalfPi, 8},             // 6 disc
    {kWorldCapsule, {7.5f, 500, 0}, {0, 0, 0}, false, kAxisX, kHalfPi, 9},             // 7 "circ5.png"
    {kWorldBox, {26, 4, 4000}, {0, 0, 0}, true, kAxisZ, -0.5235988f, 10},             // 8 "plane0.png"
    {kWorldBox, {20, 3, 4000}, {0, 0, 0}, true, kAxisZ, 0.0785398f, 11},              // 9 plank
    {kWorldBox, {27, 4, 4000}, {0, 0, 0}, true, kAxisZ, 1.208305f, 12},               // 10 plank
    {kWorldBox, {7, 3, 4000}, {0, 0, 0}, true, kAxisZ, 0.8975979f, 13},               // 11 plank
    {kWorldBox, {17, 4, 4000}, {0, 0, 0}, true, kAxisZ, -1.013417f, 14},              // 12 "plane4.png"
    {kWorldBox, {1500, 15, 1500}, {0, -20, 0}, false, kAxisNone, 0, 2},                // 13 floor
    {kWorldBox, {1500, 15, kWallLength}, {0, 7.5f, 0}, true, kAxisX, -kWallTilt, 4},   // 14 ceiling
    {kWorldBox, {15, 1500, kWallLength}, {-7.5f, 0, 0}, true, kAxisY, -kWallTilt, 3},  // 15 wall, -x
    {kWorldBox, {15, 1500, kWallLength}, {7.5f, 0, 0}, true, kAxisY, kWallTilt, 3},    // 16 wall, +x
    {kWorldBox, {10000, 10000, 15}, {0, 0, 100.5f}, false, kAxisNone, 0, 0},           // 17 back plate
    {kWorldBox, {1500, 1500, 30}, {0, 0, -10.5f}, false, kAxisNone, 0, 0},             // 18 front plate
    {kWorldNone, {0, 0, 0}, {0, 0, 0}, false, kAxisNone, 0, 0},                        // 19
    {kWorldNone, {0, 0, 0}, {0, 0, 0}, false, kAxisNone, 0, 0},                        // 20
    {kWorldNone, {0, 0, 0}, {0, 0, 0}, false, kAxisNone, 0, 0},                        // 21
};

// Collision IDs that sound when the ragdoll touches them: floor 2 to panel 15.
constexpr int kFirstSoundingId = 2;
constexpr int kLastSoundingId = 15;
