#include "tools/gen_character/life_clip.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
// Seconds after each segment's end that keep playing it: an outgoing track that runs a
// frame late never reaches the next segment.
constexpr double kTail = 0.4;

double frames(int n) { return static_cast<double>(n) / kClipKeysPerSecond; }
float ease(float t) { t = std::clamp(t, 0.0f, 1.0f); return t * t * (3 - 2 * t); }
float wave(double t, double period, double phase = 0) { return std::sin(2 * kPi * (t / period + phase)); }
// 0 before start, easing up to 1 over rise seconds, and down again from end over fall seconds.
float window(double t, double start, double rise, double end, double fall) {
    return ease(static_cast<float>((t - start) / rise)) * (1 - ease(static_cast<float>((t - end) / fall)));
}

D3DXVECTOR3 turn_y(const D3DXVECTOR3& v, float yaw) {
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, yaw);
    D3DXVECTOR3 o;
    D3DXVec3TransformNormal(&o, &v, &m);
    return o;
}

// Poses keyed at times, played through a spline; times outside hold the ends.
struct PoseKey {
    double t;
    Pose pose;
};
Pose keyed(const std::vector<PoseKey>& keys, double t) {
    if (t <= keys.front().t) return keys.front().pose;
    if (t >= keys.back().t) return keys.back().pose;
    size_t i = 1;
    while (keys[i].t < t) ++i;
    const Pose& p1 = keys[i - 1].pose;
    const Pose& p2 = keys[i].pose;
    const Pose& p0 = i >= 2 ? keys[i - 2].pose : p1;
    const Pose& p3 = i + 1 < keys.size() ? keys[i + 1].pose : p2;
    float f = static_cast<float>((t - keys[i - 1].t) / (keys[i].t - keys[i - 1].t));
    return spline_poses(p0, p1, p2, p3, f);
}

// A stepping gait: feet planted while the body travels to the screen's left.
struct Gait {
    float speed = 11;         // units per second to the left
    int cycle_frames = 21;    // two steps, in key frames
    float yaw = 1.1f;         // facing, turned to the screen's left
    float duty = 0.6f;        // part of a cycle a foot stays planted
    float step_height = 0.7f;
    float crouch = 0.35f;     // pelvis lower than standing
    float bob = 0.12f;        // pelvis fall at each heel strike
    float hop = 0;            // pelvis rise in each step's flight
    float half_width = 1.4f;
    float arm_swing = 0.45f;
    float arm_down = 1.15f;
    float elbow = 0.5f;
    float lean = 0.1f;
    float sway = 0.05f;
    float chest_twist = 0.12f;
    float head_turn = -0.35f;  // towards the viewer
    float head_nod = 0.0f;
    float toe_roll = 0.12f;
    float knee_out = 0.0f;    // knees over the toes: the ankle only hinges
};

struct Rig {
    const Skeleton* skeleton;
    RigLandmarks marks;
    Pose stand;
};

double cycle_seconds(const Gait& g) { return frames(g.cycle_frames); }

// Phase 0: the right heel strikes, the right foot ahead.
Pose gait_pose(const Rig& rig, const Gait& g, double t) {
    Pose p = rig.stand;
    double period = cycle_seconds(g);
    double phase = std::fmod(t / period, 1.0);
    float x = static_cast<float>(-g.speed * t);
    float reach = g.speed * g.duty * static_cast<float>(period) * 0.5f;  // half the stance travel
    float facing_z = -std::cos(g.yaw) / std::max(0.2f, std::sin(g.yaw));
    D3DXVECTOR3 along(-1, 0, facing_z);  // foot travel per unit of leftward travel

    auto foot = [&](double foot_phase, const D3DXVECTOR3& ankle_bind, float side, FootPose* out) {
        float rel, lift = 0, pitch;
        if (foot_phase < g.duty) {
            float s = static_cast<float>(foot_phase / g.duty);
            rel = reach - 2 * reach * s;
            // Toes up at the strike, flat, then rolling over the toes.
            pitch = g.toe_roll * 0.6f * (1 - ease(s * 5)) - g.toe_roll * ease((s - 0.7f) / 0.3f);
        } else {
            float s = static_cast<float>((foot_phase - g.duty) / (1 - g.duty));
            rel = -reach + 2 * reach * (0.5f - 0.5f * std::cos(kPi * s));
            lift = g.step_height * std::pow(std::max(0.0f, std::sin(kPi * s)), 0.8f);
            pitch = -g.toe_roll * (1 - ease(s * 2)) + g.toe_roll * 0.6f * ease((s - 0.6f) / 0.4f);
        }
        D3DXVECTOR3 offset = ankle_bind;
        offset.x = side * g.half_width;
        out->ankle = D3DXVECTOR3(x, 0, 0) + turn_y(offset, g.yaw) + along * rel;
        out->ankle.y = ankle_bind.y + lift;
        // Rolling over the toes lifts the ankle; a heel strike lifts it less.
        if (pitch < 0) out->ankle.y += 1.3f * std::sin(-pitch);
        if (pitch > 0) out->ankle.y += 0.8f * std::sin(pitch);
        out->pitch = pitch;
        out->yaw = -side * 0.08f;  // toes out a little, relative to the body
        out->roll = 0;
    };
    foot(phase, rig.marks.ankle_r, -1, &p.foot_r);
    foot(std::fmod(phase + 0.5, 1.0), rig.marks.ankle_l, 1, &p.foot_l);

    float step = static_cast<float>(2 * kPi * phase);
    float flight = 0;
    if (g.hop > 0) {
        // Each step has a flight after the push-off: half a sine per step.
        double step_phase = std::fmod(phase * 2, 1.0);
        flight = g.hop * static_cast<float>(std::max(0.0, std::sin(kPi * (step_phase - 0.3) / 0.7)));
    }
    p.root = D3DXVECTOR3(x, -g.crouch - g.bob * 0.5f * (1 + std::cos(2 * step)) + flight, 0);
    p.yaw = g.yaw;
    p.lean = g.lean;
    p.tilt = g.sway * std::sin(step);
    p.chest_turn = g.chest_twist * std::cos(step);
    p.head_turn = g.head_turn - 0.5f * p.chest_turn;
    p.head_nod = g.head_nod + 0.04f * std::cos(2 * step);
    p.arm_r.down = g.arm_down;
    p.arm_l.down = g.arm_down;
    p.arm_r.forward = -g.arm_swing * std::cos(step);
    p.arm_l.forward = g.arm_swing * std::cos(step);
    p.arm_r.elbow = g.elbow + 0.3f * std::max(0.0f, -std::cos(step + kPi)) * g.arm_swing;
    p.arm_l.elbow = g.elbow + 0.3f * std::max(0.0f, std::cos(step + kPi)) * g.arm_swing;
    p.knee_out = g.knee_out;
    return p;
}

// A segment before it is laid out: its length and cross-fade in key frames.
struct SegmentPlan {
    int id;
    const char* name;
    int frames_long;
    int transition_frames;
    bool loops;
    std::function<Pose(double)> pose;
};

Pose with(Pose p, const std::function<void(Pose&)>& edit) {
    edit(p);
    return p;
}

}  // namespace

Pose LifeClip::pose_at(double t) const {
    size_t i = 0;
    while (i + 1 < placed.size() && placed[i + 1].start <= t) ++i;
    const Placed& pl = placed[i];
    return pl.pose(std::min(t - pl.start, pl.span));
}

const ClipSegment* find_clip_segment(const LifeClip& clip, int id) {
    for (const ClipSegment& s : clip.segments)
        if (s.id == id) return &s;
    return nullptr;
}

LifeClip build_life_clip(const Skeleton& skeleton) {
    Rig rig{&skeleton, rig_landmarks(skeleton), standing_pose(skeleton)};
    const Pose& stand = rig.stand;

    // Gaits of the walking segments: the everyday walk loop and its variations.
    const Gait walk{.speed = 8.5f, .cycle_frames = 22};
    const Gait trot{.speed = 8, .cycle_frames = 20, .step_height = 0.6f};
    const Gait stroll{.speed = 6.5f, .cycle_frames = 24, .arm_swing = 0.35f};
    const Gait march{.speed = 7, .cycle_frames = 24, .step_height = 1.0f, .bob = 0.2f, .arm_swing = 0.7f,
                     .elbow = 0.9f, .lean = 0.0f};
    const Gait bouncy{.speed = 9, .cycle_frames = 20, .bob = 0.25f, .hop = 0.45f, .arm_swing = 0.6f,
                      .head_nod = -0.05f};
    const Gait skip{.speed = 9.5f, .cycle_frames = 24, .duty = 0.5f, .step_height = 1.0f, .hop = 0.9f,
                    .arm_swing = 0.8f};
    const Gait sneak{.speed = 4, .cycle_frames = 30, .step_height = 0.8f, .crouch = 0.45f, .arm_swing = 0.2f,
                     .arm_down = 0.4f, .elbow = 1.3f, .lean = 0.15f, .toe_roll = 0.15f};
    const Gait look{.speed = 3.5f, .cycle_frames = 36, .step_height = 0.5f, .bob = 0.08f, .arm_swing = 0.2f};

    auto loop = [&](const Gait& g) { return [rig, g](double t) { return gait_pose(rig, g, t); }; };
    auto loop_frames = [](const Gait& g, int cycles, int transition) { return g.cycle_frames * cycles + transition; };

    std::vector<SegmentPlan> plans;

    // 2: tiptoe sneak to the left, arms up like a cartoon burglar.
    plans.push_back({2, "tiptoe_sneak", loop_frames(sneak, 2, 15), 15, true, loop(sneak)});

    // 3: looks back over its shoulder, shrugs, faces the viewer again.
    plans.push_back({3, "look_back_shrug", 90, 15, false, [rig, stand](double t) {
        Pose back = with(stand, [](Pose& p) { p.yaw = -0.5f; p.head_turn = -0.8f; p.chest_turn = -0.3f; });
        Pose shrug = with(stand, [](Pose& p) {
            p.arm_r.shrug = p.arm_l.shrug = 0.35f;
            p.arm_r.down = p.arm_l.down = 0.85f;
            p.arm_r.elbow = p.arm_l.elbow = 1.2f;
            p.head_tilt = 0.25f;
        });
        return keyed({{0, stand}, {0.5, back}, {1.1, back}, {1.5, stand}, {1.9, shrug}, {2.3, shrug}, {2.7, stand}}, t);
    }});

    // 4: stands and breathes, a slow sway and a glance around.
    plans.push_back({4, "idle_breathe", 72, 15, false, [stand](double t) {
        Pose p = stand;
        float b = std::sin(static_cast<float>(2 * kPi * t / 2.4));
        p.chest_bend = -0.04f * b;
        p.arm_r.shrug = p.arm_l.shrug = 0.04f * b;
        p.root.y += 0.05f * b;
        p.head_turn = 0.25f * std::sin(static_cast<float>(kPi * std::clamp(t - 0.3, 0.0, 1.6) / 1.6));
        p.head_tilt = 0.08f * std::sin(static_cast<float>(kPi * std::clamp(t - 0.3, 0.0, 1.6) / 1.6));
        return p;
    }});

    // 5: a polite bow.
    plans.push_back({5, "polite_bow", 84, 15, false, [stand](double t) {
        Pose bow = with(stand, [](Pose& p) {
            p.lean = 0.45f; p.chest_bend = 0.25f; p.head_nod = 0.3f;
            p.arm_r.forward = p.arm_l.forward = 0.4f;
            p.arm_r.elbow = p.arm_l.elbow = 0.4f;
            p.root.y -= 0.1f;
        });
        return keyed({{0, stand}, {0.6, stand}, {1.2, bow}, {1.7, bow}, {2.3, stand}}, t);
    }});

    // 6: bunny hops with both feet together.
    plans.push_back({6, "bunny_hops", 3 * 18 + 12, 12, true, [rig, stand](double t) {
        const double period = frames(18);
        double ph = std::fmod(t / period, 1.0);
        float speed = 9.0f, yaw = 1.0f;
        // Ground contact for the first 40 %, then a flight arc.
        float hop_x = speed * static_cast<float>(period);
        int hop_index = static_cast<int>(std::floor(t / period));
        float flight = ph < 0.4 ? 0.0f : static_cast<float>((ph - 0.4) / 0.6);
        float feet_x = -hop_x * (hop_index + ease(flight));
        Pose p = stand;
        p.yaw = yaw;
        float crouch = ph < 0.4 ? static_cast<float>(std::sin(kPi * ph / 0.4)) : 0.0f;
        float height = ph < 0.4 ? 0.0f : 2.2f * static_cast<float>(std::sin(kPi * (ph - 0.4) / 0.6));
        p.root = D3DXVECTOR3(static_cast<float>(-speed * t), -0.15f - 0.9f * crouch + height, 0);
        for (auto [foot, bind, side] : {std::tuple{&p.foot_r, rig.marks.ankle_r, -1.0f}, std::tuple{&p.foot_l, rig.marks.ankle_l, 1.0f}}) {
            D3DXVECTOR3 off = bind;
            off.x = side * 1.2f;
            foot->ankle = D3DXVECTOR3(feet_x, 0, 0) + turn_y(off, yaw);
            foot->ankle.y = bind.y + height * 0.85f;
            foot->yaw = 0;
            foot->pitch = ph < 0.4 ? 0.0f : -0.35f * static_cast<float>(std::sin(kPi * flight));
        }
        p.lean = 0.1f + 0.25f * crouch;
        p.arm_r.down = p.arm_l.down = 1.1f - 0.8f * (height / 2.2f);
        p.arm_r.forward = p.arm_l.forward = -0.5f * crouch + 0.3f * (height / 2.2f);
        p.head_turn = -0.4f;
        return p;
    }});

    // 7: skipping along, a hop in each step.
    plans.push_back({7, "skip_along", loop_frames(skip, 3, 12), 12, true, loop(skip)});
    // 8: the everyday trot.
    plans.push_back({8, "trot_left", loop_frames(trot, 3, 12), 12, true, loop(trot)});
    // 9: a proud march, knees and arms high.
    plans.push_back({9, "march_left", loop_frames(march, 3, 12), 12, true, loop(march)});
    // 10: a happy bouncing walk.
    plans.push_back({10, "happy_bounce_walk", loop_frames(bouncy, 3, 12), 12, true, loop(bouncy)});

    // 11: waves hello at the viewer (with the arm on the screen's right).
    plans.push_back({11, "wave_hello", 96, 15, false, [stand](double t) {
        Pose up = with(stand, [](Pose& p) {
            // Upper arm turned so that the forearm stands up and the paddle faces the viewer.
            p.arm_l.down = -0.2f; p.arm_l.twist = 1.35f; p.arm_l.elbow = 1.2f; p.arm_l.wrist_twist = 0.0f;
            p.arm_l.shrug = 0.15f;
            p.head_tilt = -0.15f; p.tilt = -0.05f;
        });
        Pose p = keyed({{0, stand}, {0.45, up}, {2.55, up}, {3.1, stand}}, t);
        float w = window(t, 0.35, 0.3, 2.45, 0.3);
        p.arm_l.elbow += 0.25f * w * wave(t, 0.5);
        p.arm_l.down += 0.1f * w * wave(t, 0.5, 0.25);
        p.head_tilt += 0.06f * w * wave(t, 1.0);
        return p;
    }});

    // 12: looks up wondering, scratches its head.
    plans.push_back({12, "look_up_wonder", 96, 15, false, [stand](double t) {
        Pose look = with(stand, [](Pose& p) { p.head_nod = -0.45f; p.neck_bend = -0.15f; p.lean = -0.06f; p.head_turn = 0.3f; });
        Pose scratch = with(look, [](Pose& p) {
            p.arm_r.down = -0.6f; p.arm_r.forward = 0.5f; p.arm_r.twist = 0.8f; p.arm_r.elbow = 1.3f;
            p.arm_r.wrist_twist = 0.2f;
            p.head_tilt = 0.2f;
        });
        Pose p = keyed({{0, stand}, {0.6, look}, {1.2, scratch}, {2.4, scratch}, {3.2, stand}}, t);
        float w = window(t, 1.2, 0.2, 2.2, 0.2);
        p.arm_r.elbow += 0.15f * w * wave(t, 0.25);
        return p;
    }});

    // 13: a happy spin on the spot.
    plans.push_back({13, "happy_spin", 78, 15, false, [stand](double t) {
        float s = ease(static_cast<float>((t - 0.3) / 1.6));
        Pose p = stand;
        p.yaw = 2 * kPi * s;
        p.foot_r.yaw = p.foot_l.yaw = 0;  // the feet pivot with the body
        D3DXVECTOR3 c(0, 0, 0);
        p.foot_r.ankle = c + turn_y(stand.foot_r.ankle, p.yaw);
        p.foot_l.ankle = c + turn_y(stand.foot_l.ankle, p.yaw);
        float lift = std::sin(kPi * s * 6);
        if (lift > 0) p.foot_r.ankle.y += 0.5f * lift; else p.foot_l.ankle.y -= 0.5f * lift;
        float arms = std::sin(kPi * s);
        p.arm_r.down = p.arm_l.down = 1.2f - 1.0f * arms;
        p.root.y += 0.3f * arms;
        p.head_nod = -0.15f * arms;
        return p;
    }});

    // 14: a side-stepping dance to the left with arm pumps.
    plans.push_back({14, "side_step_dance", 4 * 24 + 15, 15, true, [rig, stand](double t) {
        const double period = frames(24);  // one side step: out and close
        double ph = std::fmod(t / period, 1.0);
        int n = static_cast<int>(std::floor(t / period));
        const float step = 2.6f;
        Pose p = stand;
        p.yaw = 0.25f;
        float lead = ph < 0.5 ? ease(static_cast<float>(ph / 0.5)) : 1.0f;
        float follow = ph < 0.5 ? 0.0f : ease(static_cast<float>((ph - 0.5) / 0.5));
        float base = -step * n;
        // The right foot (screen left) leads, the left one closes.
        p.foot_r.ankle = stand.foot_r.ankle + D3DXVECTOR3(base - step * lead, 0.8f * std::sin(kPi * lead), 0);
        p.foot_l.ankle = stand.foot_l.ankle + D3DXVECTOR3(base - step * follow, 0.8f * std::sin(kPi * follow), 0);
        if (ph >= 0.5) p.foot_r.ankle.y = stand.foot_r.ankle.y;
        p.root.x = base - step * 0.5f * (lead + follow);
        p.root.y -= 0.2f + 0.15f * std::fabs(std::sin(static_cast<float>(2 * kPi * ph)));
        float beat = std::sin(static_cast<float>(2 * kPi * ph));
        p.tilt = 0.1f * beat;
        p.chest_tilt = -0.08f * beat;
        p.head_tilt = -0.15f * beat;
        p.arm_r.down = 0.6f + 0.5f * beat;
        p.arm_l.down = 0.6f - 0.5f * beat;
        p.arm_r.elbow = p.arm_l.elbow = 1.2f;
        p.arm_r.forward = p.arm_l.forward = 0.3f;
        (void)rig;
        return p;
    }});

    // 15: the walk loop.
    plans.push_back({15, "walk_loop", loop_frames(walk, 2, 9), 9, true, loop(walk)});

    // 16: turns from the viewer to the left and sets off (ends in step with the loop).
    {
        const int turn_frames = 18;
        plans.push_back({16, "turn_and_start_walk", turn_frames + walk.cycle_frames + 9, 9, false,
                         [rig, stand, walk, turn_frames](double t) {
            double t_turn = frames(turn_frames);
            if (t >= t_turn) {
                Pose p = gait_pose(rig, walk, t - t_turn);
                p.root.x -= walk.speed * static_cast<float>(t_turn) * 0.5f;
                p.foot_r.ankle.x -= walk.speed * static_cast<float>(t_turn) * 0.5f;
                p.foot_l.ankle.x -= walk.speed * static_cast<float>(t_turn) * 0.5f;
                return p;
            }
            float s = static_cast<float>(t / t_turn);
            Pose target = gait_pose(rig, walk, 0);
            float shift = -walk.speed * static_cast<float>(t_turn) * 0.5f;
            target.root.x += shift;
            target.foot_r.ankle.x += shift;
            target.foot_l.ankle.x += shift;
            Pose p = blend_poses(stand, target, ease(s));
            // Travel accelerates smoothly into the walking speed.
            p.root.x = -walk.speed * static_cast<float>(t * t / (2 * t_turn));
            // Footwork: the left foot pivots round first, then the right steps out ahead;
            // each stays put while the other moves.
            float left = ease((s - 0.0f) / 0.4f), right = ease((s - 0.35f) / 0.6f);
            p.foot_l = blend_poses(stand, target, left).foot_l;
            p.foot_r = blend_poses(stand, target, right).foot_r;
            p.foot_l.ankle.y += 0.6f * std::sin(kPi * left);
            p.foot_r.ankle.y += 0.8f * std::sin(kPi * right);
            return p;
        }});
    }

    // 17: stretches up on tiptoe, arms high (ends held, for 18).
    Pose stretch = with(stand, [](Pose& p) {
        p.arm_r.down = p.arm_l.down = -0.9f;
        p.arm_r.elbow = p.arm_l.elbow = 0.1f;
        p.arm_r.twist = p.arm_l.twist = 0.9f;
        p.arm_r.wrist_twist = p.arm_l.wrist_twist = 0.4f;
        p.arm_r.shrug = p.arm_l.shrug = 0.15f;
        p.head_nod = -0.3f;
        p.lean = -0.08f;
        p.root.y += 0.45f;
        p.foot_r.pitch = p.foot_l.pitch = -0.45f;
        p.foot_r.ankle.y += 0.6f;
        p.foot_l.ankle.y += 0.6f;
    });
    plans.push_back({17, "stretch_up", 78, 18, false, [stand, stretch](double t) {
        Pose p = keyed({{0, stand}, {0.3, with(stand, [](Pose& q) { q.root.y -= 0.3f; q.lean = 0.1f; })},
                        {1.0, stretch}, {2.6, stretch}}, t);
        float w = window(t, 1.0, 0.4, 2.0, 0.5);
        p.tilt += 0.08f * w * wave(t, 1.6);
        return p;
    }});
    // 18: lets the stretch go with a happy shake, back to standing.
    plans.push_back({18, "stretch_release", 72, 15, false, [stand, stretch](double t) {
        Pose p = keyed({{0, stretch}, {0.3, stretch}, {0.9, with(stand, [](Pose& q) { q.root.y -= 0.25f; })},
                        {1.6, stand}, {2.4, stand}}, t);
        float w = window(t, 0.8, 0.2, 1.6, 0.3);
        p.chest_turn += 0.2f * w * wave(t, 0.3);
        p.head_turn -= 0.15f * w * wave(t, 0.3);
        return p;
    }});

    // 19: a short stroll to the left.
    plans.push_back({19, "short_stroll", loop_frames(stroll, 3, 12), 12, true, loop(stroll)});

    // 20: walks slowly, looking around.
    plans.push_back({20, "look_around_walk", loop_frames(look, 2, 15), 15, true, [rig, look](double t) {
        Pose p = gait_pose(rig, look, t);
        double period = cycle_seconds(look) * 2;
        p.head_turn = -0.35f + 0.55f * std::sin(static_cast<float>(2 * kPi * t / period));
        p.head_nod = -0.1f * std::cos(static_cast<float>(4 * kPi * t / period));
        p.chest_turn -= 0.15f * std::sin(static_cast<float>(2 * kPi * t / period));
        return p;
    }});

    // 21: stops, hands on hips, taps a foot.
    plans.push_back({21, "tap_foot_wait", 96, 15, false, [stand](double t) {
        Pose hips = with(stand, [](Pose& p) {
            // Upper arms turned so the elbows bend sideways, hands back on the hips.
            p.arm_r.down = p.arm_l.down = 0.8f;
            p.arm_r.twist = p.arm_l.twist = -1.25f;
            p.arm_r.elbow = p.arm_l.elbow = 1.4f;
            p.arm_r.forward = p.arm_l.forward = 0.0f;
            p.arm_r.wrist_twist = p.arm_l.wrist_twist = 0.3f;
            p.head_tilt = 0.15f;
            p.tilt = 0.04f;
        });
        Pose p = keyed({{0, stand}, {0.5, hips}, {2.6, hips}, {3.2, stand}}, t);
        float w = window(t, 0.5, 0.2, 2.4, 0.2);
        float tap = std::max(0.0f, static_cast<float>(std::sin(2 * kPi * t / 0.45)));
        p.foot_l.pitch += 0.45f * w * tap;
        p.foot_l.ankle.y += 0.3f * w * tap;
        return p;
    }});

    // 22: jumps for joy.
    plans.push_back({22, "jump_for_joy", 66, 12, false, [stand](double t) {
        Pose crouch = with(stand, [](Pose& p) {
            p.root.y -= 0.9f; p.lean = 0.2f;
            p.arm_r.down = p.arm_l.down = 1.15f; p.arm_r.forward = p.arm_l.forward = -0.5f;
        });
        Pose air = with(stand, [](Pose& p) {
            p.root.y += 3.0f;
            p.arm_r.down = p.arm_l.down = -0.95f;
            p.arm_r.twist = p.arm_l.twist = 0.9f;
            p.arm_r.wrist_twist = p.arm_l.wrist_twist = 0.4f;
            p.head_nod = -0.2f;
            p.foot_r.ankle.y += 2.6f; p.foot_l.ankle.y += 2.6f;
            p.foot_r.pitch = p.foot_l.pitch = -0.4f;
        });
        return keyed({{0, stand}, {0.4, crouch}, {0.8, air}, {1.2, crouch}, {1.6, stand}}, t);
    }});

    // 23: crouches and leaps up, floats at the top, drifts back down.
    plans.push_back({23, "leap_float_away", 126, 15, false, [stand](double t) {
        Pose crouch = with(stand, [](Pose& p) {
            p.root.y -= 1.0f; p.lean = 0.25f;
            p.arm_r.down = p.arm_l.down = 1.05f; p.arm_r.forward = p.arm_l.forward = -0.6f;
        });
        auto air = [&](float h, float arms) {
            return with(stand, [h, arms](Pose& p) {
                p.root.y += h;
                p.arm_r.down = p.arm_l.down = arms;
                p.arm_r.twist = p.arm_l.twist = 0.9f;
                p.arm_r.wrist_twist = p.arm_l.wrist_twist = 0.4f;
                p.arm_r.elbow = p.arm_l.elbow = 0.15f;
                p.head_nod = -0.25f;
                p.foot_r.ankle.y += h; p.foot_l.ankle.y += h + 0.4f;
                p.foot_r.pitch = p.foot_l.pitch = -0.5f;
            });
        };
        Pose p = keyed({{0, stand}, {0.4, crouch}, {0.6, crouch}, {1.1, air(10.0f, -1.1f)}, {1.6, air(14.0f, -0.2f)},
                        {2.6, air(13.0f, 0.2f)}, {3.6, air(0.3f, 0.6f)}, {3.8, crouch}, {4.2, stand}}, t);
        float w = window(t, 1.3, 0.3, 3.0, 0.4);
        float flap = wave(t, 0.4);
        p.arm_r.down += 0.35f * w * flap;
        p.arm_l.down += 0.35f * w * flap;
        return p;
    }});

    // 24: crouches down and springs back up.
    plans.push_back({24, "crouch_spring", 48, 12, false, [stand](double t) {
        Pose crouch = with(stand, [](Pose& p) {
            p.root.y -= 1.0f; p.lean = 0.3f; p.chest_bend = 0.15f; p.head_nod = -0.2f;
            p.arm_r.forward = p.arm_l.forward = -0.6f; p.arm_r.down = p.arm_l.down = 1.05f;
        });
        return keyed({{0, stand}, {0.5, crouch}, {0.9, crouch}, {1.3, with(stand, [](Pose& p) { p.root.y += 0.2f; })},
                      {1.6, stand}}, t);
    }});

    // Lay the segments out in ID order. Each segment's travel starts from zero: only
    // differences of it are used, and small values keep any reader's rounding small.
    LifeClip clip;
    double cursor = 0;
    for (const SegmentPlan& plan : plans) {
        ClipSegment seg;
        seg.id = plan.id;
        seg.name = plan.name;
        seg.start = cursor;
        seg.end = cursor + frames(plan.frames_long);
        seg.transition_out = frames(plan.transition_frames);
        seg.loops = plan.loops;
        LifeClip::Placed placed;
        placed.start = cursor;
        placed.span = frames(plan.frames_long) + kTail;
        placed.pose = plan.pose;
        clip.segments.push_back(seg);
        clip.placed.push_back(placed);
        cursor += placed.span;
        cursor = std::round(cursor * kClipKeysPerSecond) / kClipKeysPerSecond;
    }
    clip.length = cursor;
    return clip;
}
