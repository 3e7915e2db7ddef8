#include "tools/gen_character/character_body.h"

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "tools/gen_character/skin_tiles.h"

namespace {

D3DXVECTOR3 position_of(const D3DXMATRIX& m) { return {m._41, m._42, m._43}; }
D3DXVECTOR3 unit(const D3DXVECTOR3& v) { D3DXVECTOR3 o; D3DXVec3Normalize(&o, &v); return o; }
D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { D3DXVECTOR3 o; D3DXVec3Cross(&o, &a, &b); return o; }

SuperellipsoidShape solid(D3DXVECTOR3 centre, D3DXVECTOR3 radii, float e_vertical, float e_around, int rings,
                          int segments, const UvRect& tile) {
    SuperellipsoidShape s;
    s.centre = centre;
    s.radii = radii;
    s.e_vertical = e_vertical;
    s.e_around = e_around;
    s.rings = rings;
    s.segments = segments;
    s.tile = tile;
    return s;
}

// A tube along path; radius takes the fraction of the length.
TubeShape tube(std::vector<D3DXVECTOR3> path, std::function<float(float)> radius, int segments, int rings_per_unit,
               const UvRect& tile) {
    TubeShape t;
    t.path = std::move(path);
    t.radius = std::move(radius);
    t.segments = segments;
    t.rings_per_unit = rings_per_unit;
    t.tile = tile;
    return t;
}

// A solid whose north points along `up`, its front towards `front`.
SuperellipsoidShape oriented(SuperellipsoidShape s, const D3DXVECTOR3& up, const D3DXVECTOR3& front) {
    s.axis_y = unit(up);
    s.axis_z = -unit(front - s.axis_y * D3DXVec3Dot(&front, &s.axis_y));
    s.axis_x = cross(s.axis_y, s.axis_z);
    return s;
}

// Where a ray from inside the solid towards -z leaves its front, at height y and side x.
D3DXVECTOR3 front_surface(const SuperellipsoidShape& s, float x, float y) {
    float best = 1e9f;
    D3DXVECTOR3 hit(x, y, s.centre.z - s.radii.z);
    for (int i = 0; i <= 200; ++i)
        for (int j = 0; j <= 100; ++j) {
            D3DXVECTOR3 p;
            superellipsoid_point(s, 0.25f + 0.5f * i / 200.0f, static_cast<float>(j) / 100.0f, &p, nullptr);
            float d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
            if (p.z < s.centre.z && d < best) best = d, hit = p;
        }
    return hit;
}

// Shapes that bend at a joint over most of their height (neck, torso) keep all their rings and
// segments while this lives: their skin blends between two bones over a few rings, and fewer
// would fold at the joint. Limbs keep full density only across their bend (TubeShape).
struct FullDetail {
    explicit FullDetail(MeshData& m) : mesh(m), kept(m.detail) { mesh.detail = 1.0f; }
    ~FullDetail() { mesh.detail = kept; }
    FullDetail(const FullDetail&) = delete;
    FullDetail& operator=(const FullDetail&) = delete;
    MeshData& mesh;
    float kept;
};

// Weights sliding from one bone to the next between two heights.
WeightFunction blend_by_height(int lower, int upper, float y0, float y1) {
    return [=](const D3DXVECTOR3& p, float) {
        float w = smooth_step(y0, y1, p.y);
        return Influences{{lower, 1 - w}, {upper, w}};
    };
}

struct Side {
    float sign;  // +1 for the +x side
    int clavicle, upper_arm, forearm, hand, thigh, shin, foot;
};

void add_arm(MeshData& mesh, const Skeleton& s, const Side& side) {
    float x = side.sign;
    D3DXVECTOR3 pivot = position_of(s.frame(side.upper_arm).combined), elbow = position_of(s.frame(side.forearm).combined);
    D3DXVECTOR3 wrist = position_of(s.frame(side.hand).combined) + D3DXVECTOR3(x * 0.15f, 0, 0);
    float elbow_at = (std::fabs(elbow.x) - std::fabs(pivot.x)) / (std::fabs(wrist.x) - std::fabs(pivot.x));

    // Shoulder: a round pad on the torso's corner, a short stub out to a small ball
    // joint at the arm's pivot; all of it rides on the clavicle.
    D3DXVECTOR3 pad(x * 1.9f, pivot.y, 0);
    add_superellipsoid(mesh, solid(pad, {0.62f, 0.6f, 0.62f}, 1, 1, 8, 14, skin_tiles::kTorso), rigid(side.clavicle));
    TubeShape stub = tube({pad, pivot}, [](float) { return 0.26f; }, 10, 6, skin_tiles::kLimb);
    stub.cap_start = stub.cap_end = false;
    add_tube(mesh, stub, rigid(side.clavicle));
    add_superellipsoid(mesh, solid(pivot, {0.36f, 0.36f, 0.36f}, 1, 1, 8, 14, skin_tiles::kTorso), rigid(side.clavicle));

    TubeShape arm = tube({pivot, elbow, wrist}, [](float s) { return 0.3f - 0.04f * s; }, 10, 4, skin_tiles::kLimb);
    arm.bend_from = elbow_at - 0.16f;
    arm.bend_to = elbow_at + 0.16f;
    add_tube(mesh, arm, [=](const D3DXVECTOR3&, float t) {
        float w = smooth_step(elbow_at - 0.14f, elbow_at + 0.14f, t);
        return Influences{{side.upper_arm, 1 - w}, {side.forearm, w}};
    });

    // Mitten: a flat paddle, a thumb towards the front and a cuff at the wrist.
    D3DXVECTOR3 hand = position_of(s.frame(side.hand).combined);
    add_superellipsoid(mesh, solid(hand + D3DXVECTOR3(x * 1.55f, 0, 0.1f), {1.2f, 0.28f, 1.02f}, 0.55f, 0.75f, 8, 20,
                                   skin_tiles::kAccent),
                       rigid(side.hand));
    add_superellipsoid(mesh, solid(hand + D3DXVECTOR3(x * 0.85f, 0, -0.92f), {0.44f, 0.25f, 0.42f}, 0.7f, 1, 8, 12,
                                   skin_tiles::kAccent),
                       rigid(side.hand));
    add_superellipsoid(mesh, solid(hand + D3DXVECTOR3(x * 0.25f, 0, 0), {0.44f, 0.44f, 0.44f}, 1, 1, 8, 12,
                                   skin_tiles::kAccent),
                       rigid(side.hand));
}

void add_leg(MeshData& mesh, const Skeleton& s, const Side& side) {
    float x = side.sign;
    D3DXVECTOR3 hip = position_of(s.frame(side.thigh).combined), knee = position_of(s.frame(side.shin).combined);
    D3DXVECTOR3 ankle = position_of(s.frame(side.foot).combined);
    TubeShape leg = tube({hip + D3DXVECTOR3(0, -0.2f, 0), knee, ankle, ankle + D3DXVECTOR3(0, -0.35f, 0)},
                         [](float s) { return 0.44f - 0.07f * s; }, 10, 5, skin_tiles::kLimb);
    D3DXVECTOR3 a = knee - (hip + D3DXVECTOR3(0, -0.2f, 0)), b = ankle - knee;
    float la = D3DXVec3Length(&a), lb = D3DXVec3Length(&b);
    float knee_at = la / (la + lb + 0.35f);
    leg.bend_from = knee_at - 0.14f;
    leg.bend_to = knee_at + 0.14f;
    add_tube(mesh, leg, [=](const D3DXVECTOR3&, float t) {
        float w = smooth_step(knee_at - 0.12f, knee_at + 0.12f, t);
        return Influences{{side.thigh, 1 - w}, {side.shin, w}};
    });

    // Shorts' leg openings ride on the thighs, so a swinging leg stays covered.
    D3DXVECTOR3 thigh_axis = unit(knee - hip);
    add_tube(mesh,
             tube({hip + thigh_axis * 0.1f, hip + thigh_axis * 1.55f}, [](float s) { return 0.66f - 0.05f * s; }, 14, 3,
                  skin_tiles::kPants),
             rigid(side.thigh));

    // A big round shoe, toes to the front, flat sole, and a boot shaft round the shin.
    SuperellipsoidShape shoe = solid(D3DXVECTOR3(x * 1.55f, -5.68f, -0.5f), {1.1f, 0.62f, 1.55f}, 0.4f, 0.9f, 10, 24,
                                     skin_tiles::kShoe);
    add_superellipsoid(mesh, shoe, rigid(side.foot));
    D3DXVECTOR3 shin_axis = unit(ankle - knee);
    TubeShape boot = tube({ankle - shin_axis * 0.05f, ankle - shin_axis * 1.2f},
                          [](float s) { return 0.6f + 0.08f * s * s; }, 14, 4, skin_tiles::kAccent);
    boot.cap_start = false;
    add_tube(mesh, boot, rigid(side.shin));
}

}  // namespace

SuperellipsoidShape head_shape() {
    return solid(D3DXVECTOR3(0, 5.55f, 0.05f), {1.72f, 1.36f, 1.48f}, 0.5f, 0.55f, 20, 36, skin_tiles::kHead);
}

SuperellipsoidShape torso_shape() {
    return solid(D3DXVECTOR3(0, 2.45f, 0), {1.66f, 1.62f, 1.2f}, 0.6f, 0.7f, 15, 28, skin_tiles::kTorso);
}

MeshData build_character_body(const Skeleton& s, float detail) {
    MeshData mesh;
    mesh.detail = detail;

    // Head with its face, ears and antenna.
    SuperellipsoidShape head = head_shape();
    add_superellipsoid(mesh, head, rigid(kHead));
    for (auto [frame, x] : {std::pair{kEyeR, -0.64f}, std::pair{kEyeL, 0.64f}}) {
        D3DXVECTOR3 at = front_surface(head, x, 5.7f);
        D3DXVECTOR3 out = unit(D3DXVECTOR3(x * 0.6f, 0.05f, -1));
        SuperellipsoidShape eye = oriented(solid(at - out * 0.06f, {0.4f, 0.5f, 0.2f}, 1, 1, 8, 16, skin_tiles::kEye),
                                           D3DXVECTOR3(0, 1, 0), out);
        eye.uv = UvMapping::kPlanarXY;
        add_superellipsoid(mesh, eye, rigid(frame));
    }
    for (float x : {-1.0f, 1.0f}) {
        SuperellipsoidShape ear = oriented(
            solid(D3DXVECTOR3(x * 1.71f, 5.5f, 0.05f), {0.4f, 0.14f, 0.4f}, 0.35f, 1, 6, 14, skin_tiles::kAccent),
            D3DXVECTOR3(x, 0, 0), D3DXVECTOR3(0, 0, -1));
        add_superellipsoid(mesh, ear, rigid(kHead));
    }
    add_tube(mesh,
             tube({D3DXVECTOR3(0, 6.8f, 0.05f), D3DXVECTOR3(0, 7.25f, 0.05f)}, [](float) { return 0.07f; }, 6, 6,
                  skin_tiles::kLimb),
             rigid(kAntenna));
    add_superellipsoid(mesh, solid(D3DXVECTOR3(0, 7.38f, 0.05f), {0.22f, 0.22f, 0.22f}, 1, 1, 8, 12, skin_tiles::kAccent),
                       rigid(kAntenna));

    // Neck bending between the chest's neck joint and the head.
    TubeShape neck =
        tube({D3DXVECTOR3(0, 3.7f, 0), D3DXVECTOR3(0, 4.6f, 0)}, [](float) { return 0.42f; }, 12, 10, skin_tiles::kLimb);
    neck.cap_start = neck.cap_end = false;
    {
        FullDetail bends(mesh);
        add_tube(mesh, neck, blend_by_height(kNeck, kHead, 3.85f, 4.5f));
        // Torso: chest above, pelvis below, blended at the waist.
        add_superellipsoid(mesh, torso_shape(), blend_by_height(kPelvis, kChest, 1.1f, 2.2f));
    }
    {
        D3DXVECTOR3 at = front_surface(torso_shape(), 0, 2.65f);
        SuperellipsoidShape badge = oriented(solid(at + D3DXVECTOR3(0, 0, 0.03f), {0.55f, 0.09f, 0.55f}, 0.35f, 1, 6, 20,
                                                   skin_tiles::kBadge),
                                             D3DXVECTOR3(0, 0.25f, -1), D3DXVECTOR3(0, 1, 0));
        badge.uv = UvMapping::kPlanarXZ;
        add_superellipsoid(mesh, badge, rigid(kChest));
    }
    // Wind-up key on the back.
    add_tube(mesh,
             tube({D3DXVECTOR3(0, 2.6f, 1.0f), D3DXVECTOR3(0, 2.6f, 1.75f)}, [](float) { return 0.12f; }, 8, 6,
                  skin_tiles::kAccent),
             rigid(kChest));
    for (float x : {-0.36f, 0.36f}) {
        SuperellipsoidShape lobe = oriented(
            solid(D3DXVECTOR3(x, 2.6f, 1.85f), {0.36f, 0.09f, 0.3f}, 0.5f, 1, 6, 16, skin_tiles::kAccent),
            D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0));
        add_superellipsoid(mesh, lobe, rigid(kChest));
    }

    // Pants around the hips.
    add_superellipsoid(mesh, solid(D3DXVECTOR3(0, -0.2f, 0), {1.62f, 0.98f, 1.1f}, 0.6f, 0.8f, 11, 26, skin_tiles::kPants),
                       rigid(kPelvis));

    const Side right{-1, kClavicleR, kUpperArmR, kForearmR, kHandR, kThighR, kShinR, kFootR};
    const Side left{1, kClavicleL, kUpperArmL, kForearmL, kHandL, kThighL, kShinL, kFootL};
    for (const Side& side : {right, left}) {
        add_arm(mesh, s, side);
        add_leg(mesh, s, side);
    }
    normalise_weights(mesh);
    return mesh;
}
