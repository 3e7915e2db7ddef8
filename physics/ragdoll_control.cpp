// The ragdoll's per-frame control: contacts and their sounds, poke, grab, drag
// and throw, moving obstacles, and the test for having come to rest.
#include <algorithm>
#include <cmath>
#include <limits>

#include "physics/ragdoll_tables.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

constexpr float kLoudSpeed = 30.0f;           // character speed (units/s) above which impacts are loud
constexpr float kLoudImpact = 12.0f, kSoftImpact = 5.0f;
constexpr float kContactRelease = 0.1f;       // a contact must end this long before it sounds again
constexpr float kHeldChestSpin = 15.0f;       // angular momentum of the chest while a body is held
constexpr float kPokeUp = 20.0f, kPokeAway = 50.0f;
// At rest while no point of any body moves faster than this on screen: slower motion
// does not show, faster motion must never be frozen.
constexpr float kRestPixelsPerSecond = 2.0f;
constexpr float kRestSeconds = 3.0f;
constexpr float kWeightlessGiveUp = 10.0f;    // without gravity, settled this long after the last grab
constexpr int kChestBody = 1;

bool is_part(int picked_part) { return picked_part >= 0 && picked_part < kRagdollBodyCount; }

// Farthest a drawn point of body k lies from its centre: the corner of the larger of its
// collision shape and its picking box, which stands for the skin drawn around it.
float body_reach(int k) {
    const RagdollBodyRow& row = kRagdollBodies[k];
    D3DXVECTOR3 shape = row.shape == kShapeBox      ? D3DXVECTOR3(row.size.x, row.size.y, row.size.z)
                        : row.shape == kShapeSphere ? D3DXVECTOR3(row.size.x, row.size.x, row.size.x)
                                                    : D3DXVECTOR3(row.size.x, row.size.x + row.size.y, row.size.x);
    const TableVec& pick = kPickingBoxes[kPickingBoxOfBody[k]];
    D3DXVECTOR3 extent(std::max(shape.x, pick.x), std::max(shape.y, pick.y), std::max(shape.z, pick.z));
    return 0.5f * kSizeScale * D3DXVec3Length(&extent);
}

D3DXVECTOR3 without_component(const D3DXVECTOR3& v, const D3DXVECTOR3& unit) {
    return v - unit * D3DXVec3Dot(&v, &unit);
}

}  // namespace

float Wobbleto_Ragdoll::pixels_per_unit() const {
    const D3DXVECTOR3 a = project_to_desktop(frame_.camera, D3DXVECTOR3(0, 0, kCharacterPlaneZ));
    const D3DXVECTOR3 b = project_to_desktop(frame_.camera, D3DXVECTOR3(1, 0, kCharacterPlaneZ));
    return std::fabs(b.x - a.x);
}

// From how far each body moved and turned since the last call, not from the solver's
// velocities: a limb whose joint limit presses it against the floor keeps a velocity of
// a few pixels a second step after step, which the constraints take back within the
// step, and such a ragdoll never looks still to that measure though nothing moves.
void Wobbleto_Ragdoll::measure_visible_motion() {
    const float dt = frame_.frame_time;
    const float scale = pixels_per_unit();
    float fastest = 0.0f;  // pixels
    for (int k = 0; k < kRagdollBodyCount; ++k) {
        const D3DXVECTOR3 p = rigid_bodies[k]->GetPos();
        const D3DXQUATERNION q = rigid_bodies[k]->GetRotationQ();
        // On the desktop: a move in depth shows only as the little it shifts the picture.
        const D3DXVECTOR3 now = project_to_desktop(frame_.camera, p), was = project_to_desktop(frame_.camera, seen_pos_[k]);
        const float cos_half = std::min(1.0f, std::fabs(D3DXQuaternionDot(&q, &seen_rot_[k])));
        const float turned = 2.0f * std::acos(cos_half);
        fastest = std::max(fastest, std::hypot(now.x - was.x, now.y - was.y) + turned * body_reach(k) * scale);
        seen_pos_[k] = p;
        seen_rot_[k] = q;
    }
    // The first look has nothing to compare with: it counts as motion.
    visible_speed_ = seen_ && dt > 0.0f ? fastest / dt : std::numeric_limits<float>::infinity();
    seen_ = true;
}

void Wobbleto_Ragdoll::collision_callback(const CollisionInfo& info, void* self) {
    static_cast<Wobbleto_Ragdoll*>(self)->OnCollision(info);
}

// One call per touching pair and simulation step.
void Wobbleto_Ragdoll::OnCollision(const CollisionInfo& info) {
    bool a_is_rigid = info.kind_a == BodyKind::rigid;
    PhysicsBody* rigid = a_is_rigid ? info.body_a : info.body_b;
    PhysicsBody* other = a_is_rigid ? info.body_b : info.body_a;
    for (int k = 0; k < kRagdollBodyCount; ++k) {
        if (rigid_bodies[k] != rigid) continue;
        // Only the held body's own contacts mark it: the drag code asks whether the
        // held body touches something, not whether any later body in the list does.
        if (k == picked_body) {
            grab_normal_ = info.normal;
            contacts[k].grab_contact_mark = 1;
        }
        contacts[k].touched = other;
        contacts[k].current_id = other->GetCollisionID();
        return;
    }
}

void Wobbleto_Ragdoll::contact_sounds(bool after_pinned_frame, const D3DXVECTOR3& character_position) {
    const float dt = frame_.frame_time;
    D3DXVECTOR3 moved = character_position - previous_character_position_;
    float speed = dt > 0.0f ? D3DXVec3Length(&moved) / dt : 0.0f;
    previous_character_position_ = character_position;

    if (picked_body >= 0 && contacts[picked_body].current_id != 0) grab_contact = 1;
    for (RagdollContact& c : contacts) {
        if (c.current_id != 0) {
            time_since_grab = 0.0f;
            if (c.latched_id == 0) {
                // Pinned to the walk, the feet touch the floor at every step: only the
                // ragdoll's own tumbles sound. The contact is latched all the same, so a
                // grab does not sound the floor the feet already stand on.
                // The walk leaves the advance out, so the first simulated frame after it
                // finds the floor under the feet as new: latched, not sounded, as before.
                if (physics_weight > 0.0f && !after_pinned_frame)
                    sounds_->PlayImpact(c.current_id - 2, speed > kLoudSpeed ? kLoudImpact : kSoftImpact);
                c.latched_id = c.current_id;
            }
            c.release_timer = 0.0f;
        } else if (c.latched_id != 0) {
            c.release_timer += dt;
            if (c.release_timer > kContactRelease) {
                if (c.grab_contact_mark) grab_contact = 0;
                c.grab_contact_mark = 0;
                c.latched_id = 0;
                c.release_timer = 0.0f;
            }
        }
        c.current_id = 0;  // the callback sets it again in the next step
    }
}

namespace {
// The point under the cursor at the given depth.
D3DXVECTOR3 on_cursor_ray_at_depth(const mouse_data& mouse, const D3DXVECTOR3& eye, float z) {
    if (mouse.pick_direction.z <= 1e-6f) return eye + mouse.pick_direction * mouse.pick_distance;
    return eye + mouse.pick_direction * ((z - eye.z) / mouse.pick_direction.z);
}
}  // namespace

void Wobbleto_Ragdoll::mouse_control(const mouse_data& mouse) {
    time_since_grab += frame_.frame_time;
    const D3DXVECTOR3& eye = frame_.camera.eye_position;
    D3DXVECTOR3 cursor_point = eye + mouse.pick_direction * mouse.pick_distance;

    if (mouse.right_down && mouse.right_changed && is_part(mouse.picked_part)) {
        time_since_grab = 0.0f;
        rest_timer = 0.0f;
        requests_.physics_enabled = 1;
        sounds_->PlayGrabSound();
        rigid_bodies[mouse.picked_part]->SetVelocity(D3DXVECTOR3(0, kPokeUp * m_V_Scale, kPokeAway * m_V_Scale));
        physics_weight = 1.0f;
        released = 1;
    }
    if (mouse.left_changed && !mouse.left_down) {
        picked_body = -1;
        if (grab_active) {
            released = 1;
            grab_active = 0;
        }
    }
    if (mouse.left_changed && mouse.left_down) {
        spin_sign_ = -spin_sign_;
        if (is_part(mouse.picked_part)) {
            time_since_grab = 0.0f;
            requests_.physics_enabled = 1;
            picked_body = mouse.picked_part;
            grab_active = 1;
            released = 0;
            rest_timer = 0.0f;
            grab_depth_ = cursor_point.z;
            grab_offset_ = cursor_point - rigid_bodies[picked_body]->GetPos();
        }
    }
    if (picked_body >= 0) {
        // The held body follows the cursor at the depth where it was caught: the pick
        // distance of later frames hits whichever part swings in front and would drag
        // the character nearer or farther, changing its size on screen.
        cursor_point = on_cursor_ray_at_depth(mouse, eye, grab_depth_);
        rigid_bodies[kChestBody]->SetAngularMomentum(D3DXVECTOR3(0, kHeldChestSpin * spin_sign_, 0));
        physics_weight = 1.0f;
        pull_held_body(cursor_point);
    }
}

// The held body moves towards the cursor ray; against a touched world body it
// slides instead of pushing into it.
void Wobbleto_Ragdoll::pull_held_body(const D3DXVECTOR3& cursor_point) {
    RigidBody* held = rigid_bodies[picked_body];
    D3DXVECTOR3 pull = cursor_point - held->GetPos() - grab_offset_;
    PhysicsBody* touched = contacts[picked_body].touched;
    if (grab_contact && touched) {
        D3DXVECTOR3 n;
        D3DXVec3Normalize(&n, &grab_normal_);
        if (touched == world_bodies[kPlusXWallBody]) {
            pull = without_component(pull, n);
        } else {
            D3DXVECTOR3 towards = touched->GetPos() - held->GetPos();
            towards.z = 0.0f;
            D3DXVECTOR3 test = towards;
            if (D3DXVec3Dot(&n, &towards) < 0.0f) {
                n = -n;
                test = n;
            }
            if (D3DXVec3Dot(&test, &pull) >= 0.0f && touched != world_bodies[kCeilingBody])
                pull = without_component(pull, n);
        }
    }
    held->SetVelocity(pull * m_V_Scale);
}

bool Wobbleto_Ragdoll::PinnedToAnimation() const {
    return physics_weight == 0.0f && picked_body < 0 && !grab_active && !released && obstacle_drag_frames_ == 0;
}

void Wobbleto_Ragdoll::MoveObstacle(int body, const D3DXVECTOR3& position, bool dragging) {
    if (body < 0 || body >= kObstacleBodyCount) return;
    // Contacts with a dragged obstacle come from the advance: it runs until the drag has been
    // still for half a second.
    if (dragging) obstacle_drag_frames_ = 30;
    AnimatedBody* obstacle = world_bodies[body];
    const D3DXVECTOR3 old = obstacle->GetPos();
    const float dt = frame_.frame_time;
    if (dragging && dt > 0.0f) {
        // Dragging an obstacle that the ragdoll lies on, against gravity, flicks the ragdoll.
        float vx = (position.x - old.x) / dt, vy = (position.y - old.y) / dt;
        bool carries_ragdoll = false;
        for (const RagdollContact& c : contacts)
            if (c.touched == obstacle && c.latched_id != 0) carries_ragdoll = true;
        if (carries_ragdoll) {
            float down = gravity_factor > 0.0f ? -1.0f : 1.0f;
            if (vy * down < 0.0f) {
                std::uniform_real_distribution<float> r(1.0f, 2.0f);
                for (RigidBody* b : rigid_bodies) {
                    float k = r(flick_random_);
                    b->SetVelocity(D3DXVECTOR3(vx * k, vy * k, 0));
                }
                simulator_->Advance(dt, settings_.substeps);
            }
        }
    }
    obstacle->SetPos(position);
    obstacle->UpdateBoundingInfo();
}

int Wobbleto_Ragdoll::FadeOutRequest() {
    measure_visible_motion();
    if (!released) return 0;
    if (visible_speed_ < kRestPixelsPerSecond) {
        rest_timer += frame_.frame_time;
        if (rest_timer <= kRestSeconds) return 0;
        // Settled: the simulation stops only now, so a ragdoll slow for a moment at the top
        // of a bounce is not frozen in the air.
        requests_.physics_enabled = 0;
        return 1;
    }
    rest_timer = 0.0f;
    return time_since_grab > kWeightlessGiveUp && gravity_factor == 0.0f ? 1 : 0;
}

void Wobbleto_Ragdoll::Update(CCharacterMesh* mesh, const mouse_data& mouse, const D3DXVECTOR3& character_position) {
    if (obstacle_drag_frames_ > 0) --obstacle_drag_frames_;
    if (!advanced_since_update_) placed_without_advance_ = true;
    advanced_since_update_ = false;
    const bool after_pinned_frame = pinned_last_frame_;
    pinned_last_frame_ = PinnedToAnimation();
    contact_sounds(after_pinned_frame, character_position);
    mouse_control(mouse);
    if (pinned_last_frame_ && !PinnedToAnimation()) {
        // The walk does not collide: a grab or poke can catch the character inside a plank,
        // the panel or the floor. Pushed out from there, the figure is held by the bodies
        // it is inside or shot away; instead it passes through them until apart.
        // An obstacle the figure is caught across lets all of it through, or a limb on the
        // far side would hook it; the floor, the walls and the ceiling only the parts inside
        // them, so that the rest still stands on the floor. The depth plates behind and in
        // front of the figure only push a swinging hand back along the depth, gently, and
        // catch nothing: they keep colliding.
        for (int w = 0; w < kObstacleBodyCount; ++w)
            simulator_->PassThroughOverlaps(rigid_bodies, kRagdollBodyCount, world_bodies[w]);
        for (int w : {kFloorBody, kCeilingBody, kMinusXWallBody, kPlusXWallBody})
            for (RigidBody*& b : rigid_bodies) simulator_->PassThroughOverlaps(&b, 1, world_bodies[w]);
    }
    output_bones(mesh, character_position);
}
