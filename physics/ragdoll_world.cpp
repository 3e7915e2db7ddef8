// Building the physics world once: the simulator, the fifteen ragdoll bodies and
// their fourteen joints from the tables, the twenty-two world bodies, the
// collision table; then the bone records. Also the floor and start placement.
#include <cmath>

#include "model/character_mesh.h"
#include "physics/ragdoll_tables.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

constexpr float kHalfPiF = 1.5707964f;
constexpr float kPiF = 3.1415927f;

D3DXVECTOR3 vec(const TableVec& v) { return D3DXVECTOR3(v.x, v.y, v.z); }

D3DXMATRIX rotation_x(float a) {
    D3DXMATRIX m;
    D3DXMatrixRotationX(&m, a);
    return m;
}
D3DXMATRIX rotation_y(float a) {
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, a);
    return m;
}
D3DXMATRIX rotation_z(float a) {
    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, a);
    return m;
}

// A rotation about z as the quaternion (0, 0, sin(a/2), cos(a/2)) and its matrix.
D3DXQUATERNION quaternion_z(float a) { return D3DXQUATERNION(0, 0, std::sin(a * 0.5f), std::cos(a * 0.5f)); }
D3DXMATRIX matrix_of(const D3DXQUATERNION& q) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    return m;
}

// Copies the upper-left 3x3 row by row; with D3DX's row-vector matrices, row i is where the
// rotation sends local axis i, the form this file hands to frame.rot and SetRotation.
void rows_of(const D3DXMATRIX& m, D3DXVECTOR3 rows[3]) {
    for (int i = 0; i < 3; ++i) rows[i] = D3DXVECTOR3(m(i, 0), m(i, 1), m(i, 2));
}

// The joint tables describe a figure facing +z; ours faces -z. Reflecting a frame in z
// (and turning its hinge axis round, so that it stays right-handed) makes an angle that
// bends a +z figure's knee backwards bend ours backwards too.
void face_minus_z(D3DXVECTOR3 rot[3]) {
    const D3DXVECTOR3 x(rot[0].x, rot[0].y, -rot[0].z);
    const D3DXVECTOR3 y(-rot[1].x, -rot[1].y, rot[1].z);
    rot[0] = x;
    rot[1] = y;
    // The third row is rebuilt from the two new rows rather than reflected, which keeps the frame
    // right-handed: for kOtherHingeAxes, (0,0,-1) and (-1,0,0) become (0,0,1) and (1,0,0), whose
    // cross product is (0,1,0).
    D3DXVec3Cross(&rot[2], &x, &y);
}

}  // namespace

Wobbleto_Ragdoll::Wobbleto_Ragdoll(RenderDevice* device, CCharacterMesh* mesh, const PhysicsSettings& settings)
    : device_(device), settings_(settings) {
    // The tuning fields and fixed rotations must be filled first: build_world reads mass_scale and
    // the materials, and build_bone_records builds its alignments from rotations.
    mass_scale = settings.mass_scale;
    character_friction = settings.character_material.friction;
    character_restitution = settings.character_material.restitution;
    wall_friction = settings.wall_material.friction;
    wall_restitution = settings.wall_material.restitution;
    m_V_Scale = settings.throw_scale;
    rotations.x_pos_half = rotation_x(kHalfPiF);
    rotations.x_neg_half = rotation_x(-kHalfPiF);
    rotations.y_pos_half = rotation_y(kHalfPiF);
    rotations.y_neg_half = rotation_y(-kHalfPiF);
    rotations.y_pos_pi = rotation_y(kPiF);
    rotations.y_neg_pi = rotation_y(-kPiF);
    rotations.z_pos_half = rotation_z(kHalfPiF);
    rotations.z_neg_half = rotation_z(-kHalfPiF);
    rotations.z_pos_pi = rotation_z(kPiF);
    // Any intermediate frame the mesh lacks, or every one when the mesh is null, keeps the
    // identity as its bind matrix.
    for (D3DXMATRIX& m : intermediate_bind) D3DXMatrixIdentity(&m);
    for (int i = 0; i < 5; ++i)
        if (mesh && kIntermediateFrames[i] < mesh->named_frame_count)
            mesh->GetFrameLocal(&intermediate_bind[i], kIntermediateFrames[i]);

    build_world(mesh);
    build_bone_records();
    // Without a mesh skin_bodies stays empty, and picking falls back to the bone records' boxes.
    if (mesh) skin_bodies = skin_vertex_bodies(*mesh);
}

Wobbleto_Ragdoll::~Wobbleto_Ragdoll() = default;

void Wobbleto_Ragdoll::build_world(CCharacterMesh* mesh) {
    // The world starts without gravity, whatever the member's initial factor; SetGravityFactor
    // turns it on later.
    gravity_factor = 0.0f;
    gravity = D3DXVECTOR3(0, gravity_factor * -settings_.gravity_per_factor, 0);
    simulator_ = PhysicsSimulator::CreateSimulator(settings_.world_sizes, gravity);
    simulator_->SetSolverIterations(settings_.solver_passes);
    // Material 0 first gets the character's values; once the ragdoll is built it is set again to
    // the body material below.
    simulator_->SetMaterial(0, character_friction, character_restitution);
    simulator_->SetCollisionCallback(&Wobbleto_Ragdoll::collision_callback, this);

    float h = mesh ? mesh->rest_height : 0.0f;
    // The ragdoll's origin lies 5 units above the mesh's rest height (y 5 with no mesh), on the
    // character's plane.
    D3DXVECTOR3 origin(0, h + 5.0f, kCharacterPlaneZ);
    build_ragdoll_bodies(origin);
    build_ragdoll_joints(origin);

    simulator_->SetMaterial(0, settings_.body_material.friction, settings_.body_material.restitution);
    simulator_->SetMaterial(1, wall_friction, wall_restitution);
    build_world_bodies();
    // Only ragdoll contacts with IDs 2 to 15 (floor, walls, ceiling and obstacles) get impulses
    // and reach collision_callback; the plates and the empty rows carry no ID.
    for (int id = kFirstSoundingId; id <= kLastSoundingId; ++id)
        simulator_->SetCollisionResponse(kRagdollCollisionId, id, CollisionResponse::impulse_and_callback);
}

void Wobbleto_Ragdoll::build_ragdoll_bodies(const D3DXVECTOR3& origin) {
    const float s = kSizeScale;
    for (int k = 0; k < kRagdollBodyCount; ++k) {
        const RagdollBodyRow& row = kRagdollBodies[k];
        RigidBody* body = simulator_->CreateRigidBody();
        rigid_bodies[k] = body;
        body->CollideConnected(true);
        PhysicsGeometry* g = body->AddGeometry();
        D3DXVECTOR3 inertia;
        switch (row.shape) {
            case kShapeSphere:
                g->SetSphereDiameter(row.size.x * s);
                inertia = SphereInertiaTensor(row.size.x * s, mass_scale);
                break;
            case kShapeCapsule:
                g->SetCylinder(row.size.x * s, row.size.y * s);
                // Inertia from the unscaled sizes, as tuned.
                inertia = CylinderInertiaTensor(row.size.x, row.size.y, mass_scale);
                break;
            default:
                g->SetBoxSize(row.size.x * s, row.size.y * s, row.size.z * s);
                inertia = BoxInertiaTensor(row.size.x * s, row.size.y * s, row.size.z * s, mass_scale);
                break;
        }
        // Bounds are updated after the geometry is shaped, so they match the size just set.
        body->UpdateBoundingInfo();
        body->SetInertiaTensor(inertia);
        // Every body gets the same mass, mass_scale, whatever its size; only the inertia tensor
        // follows the shape.
        body->SetMass(mass_scale);
        body->SetLinearDamping(kBodyLinearDamping);
        body->SetAngularDamping(kBodyAngularDamping);
        // Table positions are scaled about the origin, e.g. the head lands at origin + (0, 5.5,
        // 0).
        body->SetPos(origin + vec(row.pos) * s);
        body->SetRotation(quaternion_z(row.angle));
        body->SetSleepingParameter(0.0f);
        body->AddController(&rigid_controller_, 0);
        body->SetCollisionID(kRagdollCollisionId);
    }
}

void Wobbleto_Ragdoll::build_ragdoll_joints(const D3DXVECTOR3& origin) {
    const float s = kSizeScale;
    for (int j = 0; j < kRagdollJointCount; ++j) {
        const RagdollJointRow& row = kRagdollJoints[j];
        // body_a is the moving part and body_b the part it hangs from, e.g. the neck joins head 2
        // to chest 1.
        PhysicsJoint* joint = simulator_->CreateJoint(rigid_bodies[row.body_a], rigid_bodies[row.body_b]);
        joints[j] = joint;
        PhysicsFrame frame;
        frame.pos = origin + vec(row.pos) * s;
        if (row.kind == kJointBall) {
            joint->SetType(PhysicsJoint::Type::ball_and_socket);
            // A ball joint's frame is the turn by frame_angle about z, e.g. 3.14159 for the -x
            // shoulder, so its axes mirror those of the +x side.
            rows_of(matrix_of(quaternion_z(row.frame_angle)), frame.rot);
        } else {
            joint->SetType(PhysicsJoint::Type::hinge);
            const TableVec* axes = j == kElbowMinusXJoint  ? kElbowMinusXHingeAxes
                                   : j == kElbowPlusXJoint ? kElbowPlusXHingeAxes
                                                           : kOtherHingeAxes;
            for (int i = 0; i < 3; ++i) frame.rot[i] = vec(axes[i]);
        }
        // Both kinds are reflected, since every table row is written for a figure facing +z.
        face_minus_z(frame.rot);
        joint->SetJointFrameWorld(frame);

        // For the hips, frame B is replaced by one in the pelvis's own space: the tilted rows m
        // are dotted with the pelvis rows r, and the anchor offset d is projected onto them. At
        // build time the pelvis is unrotated at the origin, so the -x hip's anchor is (-1.295, 0,
        // 0).
        if (j == kHipJoints[0] || j == kHipJoints[1]) {
            // The hip's frame on the pelvis, in the pelvis's own space, leaning forward.
            D3DXMATRIX pelvis = rigid_bodies[row.body_b]->GetTransform();
            D3DXVECTOR3 r[3], m[3];
            rows_of(pelvis, r);
            D3DXVECTOR3 p(pelvis._41, pelvis._42, pelvis._43);
            // A quaternion turning about x by kHipFrameTilt, -0.35 rad; in the product below the z
            // turn applies first and this tilt after it.
            D3DXQUATERNION tilt(std::sin(kHipFrameTilt * 0.5f), 0, 0, std::cos(kHipFrameTilt * 0.5f));
            D3DXMATRIX turn = matrix_of(quaternion_z(row.frame_angle)) * matrix_of(tilt);
            rows_of(turn, m);
            face_minus_z(m);
            PhysicsFrame on_pelvis;
            for (int i = 0; i < 3; ++i)
                on_pelvis.rot[i] = D3DXVECTOR3(D3DXVec3Dot(&m[i], &r[0]), D3DXVec3Dot(&m[i], &r[1]), D3DXVec3Dot(&m[i], &r[2]));
            D3DXVECTOR3 d = frame.pos - p;
            on_pelvis.pos = D3DXVECTOR3(D3DXVec3Dot(&r[0], &d), D3DXVec3Dot(&r[1], &d), D3DXVec3Dot(&r[2], &d));
            joint->SetJointFrameB(on_pelvis);
        }

        joint->SetLowerLimit(row.lower);
        joint->SetUpperLimit(row.upper);
        joint->EnableLimit(row.limit != 0);
        // The blending switches the second limit on for every joint; the wrists, built
        // without it, then keep their tabled twist instead of none at all.
        joint->SetLowerLimit2(row.lower2);
        if (row.limit2) {
            joint->EnableLimit2(true);
            // Epsilon 0 applies only to the joints with a second limit: neck, shoulders and hips.
            joint->SetEpsilon(0.0f);
            joint->SetIteration(10);
        }
        joint->SetIteration(4);
        joint->Enable(true);
        joint->AddController(&joint_controller_, 0);
    }
}

void Wobbleto_Ragdoll::build_world_bodies() {
    const float eye_z = settings_.eye_z;
    for (int i = 0; i < kWorldBodyCount; ++i) {
        const WorldBodyRow& row = kWorldBodies[i];
        AnimatedBody* body = simulator_->CreateAnimatedBody();
        world_bodies[i] = body;
        PhysicsGeometry* g = body->AddGeometry();
        // kWorldNone rows get a geometry whose shape is never set.
        if (row.shape == kWorldBox) g->SetBoxSize(row.size.x, row.size.y, row.size.z);
        else if (row.shape == kWorldCapsule) g->SetCylinder(row.size.x, row.size.y);
        if (row.axis != kAxisNone) {
            // A row with kAxisNone keeps the body's initial rotation.
            D3DXMATRIX m = row.axis == kAxisX ? rotation_x(row.angle)
                           : row.axis == kAxisY ? rotation_y(row.angle)
                                                : rotation_z(row.angle);
            D3DXVECTOR3 rot[3];
            rows_of(m, rot);
            body->SetRotation(rot);
        }
        D3DXVECTOR3 pos = vec(row.pos);
        // Rows marked z_at_eye put the body at the eye's depth; the tilted walls and ceiling are
        // then moved back below.
        if (row.z_at_eye) pos.z = eye_z;
        if (i == kCeilingBody || i == kMinusXWallBody || i == kPlusXWallBody) {
            // Along its own length to the character's plane: the inner face stays where it was.
            D3DXVECTOR3 rot[3];
            body->GetRotationM3(rot);
            // Sliding by t along the box's own z axis reaches z = kCharacterPlaneZ. Moving along
            // the long axis leaves the tilted inner face on the same plane. rot[2].z is
            // cos(kWallTilt), about 0.99875, so the division is safe for these three rows.
            pos += rot[2] * ((kCharacterPlaneZ - pos.z) / rot[2].z);
        }
        body->SetPos(pos);
        // Rows with ID 0 (the plates and the empty rows) keep whatever ID the simulator assigns by
        // default.
        if (row.collision_id) body->SetCollisionID(row.collision_id);
        body->UpdateBoundingInfo();
        // Every world body uses material 1, the wall friction and restitution.
        g->SetMaterialIndex(1);
    }
}

void Wobbleto_Ragdoll::build_bone_records() {
    const D3DXMATRIX* alignment[kRagdollBodyCount];
    // The upper arms and forearms share one alignment, a quarter turn about -z then a half turn
    // about y; the -x hand gets its own combined turn.
    D3DXMATRIX arm = rotations.z_neg_half * rotations.y_pos_pi;
    D3DXMATRIX hand_minus_x = rotations.y_pos_pi * rotations.x_neg_half;
    alignment[0] = &rotations.y_neg_half;
    alignment[1] = alignment[2] = &rotations.z_pos_half;
    alignment[3] = alignment[4] = alignment[5] = alignment[6] = &arm;
    alignment[7] = &hand_minus_x;
    alignment[8] = &rotations.x_pos_half;
    for (int k = 9; k < kRagdollBodyCount; ++k) alignment[k] = &rotations.z_neg_half;

    for (int k = 0; k < kRagdollBodyCount; ++k) {
        RagdollBone& b = bones[k];
        b.alignment = *alignment[k];
        // The inverse is stored alongside so the pose code need not invert per frame.
        D3DXMatrixInverse(&b.alignment_inverse, nullptr, &b.alignment);
        D3DXMatrixIdentity(&b.world);
        // Bodies that share a picking box index share its size, e.g. both thighs use box 6.
        b.picking_box_size = vec(kPickingBoxes[kPickingBoxOfBody[k]]) * kSizeScale;
    }
}

D3DXVECTOR3 Wobbleto_Ragdoll::StartPosition() const {
    return character_start_position(frame_.camera, frame_.screen_height);
}

void Wobbleto_Ragdoll::PlaceCharacterAtStart() {
    // Only records the request; the caller moves the character after TakeRequests.
    requests_.move_character = true;
    requests_.character_position = StartPosition();
}

RagdollRequests Wobbleto_Ragdoll::TakeRequests() {
    const RagdollRequests taken = requests_;
    // Clearing the record means each request is delivered exactly once.
    requests_ = RagdollRequests{};
    return taken;
}

// The floor's top lies under the desktop pixel 32 rows above the bottom, mid-width.
void Wobbleto_Ragdoll::PlaceFloor() {
    const DesktopCamera& c = frame_.camera;
    // The screen point is unprojected onto the character's plane, so the floor meets the ragdoll
    // at the depth where it stands.
    D3DXVECTOR3 p = unproject_to_plane(c, c.screen_width / 2.0f, frame_.screen_height - 32.0f, kCharacterPlaneZ);
    AnimatedBody* floor = world_bodies[kFloorBody];
    // The floor box is 15 high, so a centre 7.5 below p.y puts its top face exactly at p.y.
    floor->SetPos(D3DXVECTOR3(0, p.y - 7.5f, 0));
    floor->UpdateBoundingInfo();
}

void Wobbleto_Ragdoll::Advance(float step, int substeps) {
    // Contacts are dropped only once, on the first advance after a frame that placed the bodies
    // without advancing.
    if (placed_without_advance_) {
        simulator_->ForgetContacts();
        placed_without_advance_ = false;
    }
    // Tells the next Update that the simulator has moved the bodies since its last call.
    advanced_since_update_ = true;
    simulator_->Advance(step, substeps);
}

void Wobbleto_Ragdoll::SetGravityFactor(float k) {
    gravity_factor = k;
    // The stored factor and vector follow the simulator's gravity, e.g. k = 1 gives (0,
    // -gravity_per_factor, 0).
    gravity = D3DXVECTOR3(0, k * -settings_.gravity_per_factor, 0);
    simulator_->SetGravity(gravity);
}
