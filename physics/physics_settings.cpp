/*
 * Builds the default settings record that callers start from and then adjust: step and solver
 * counts, world capacity limits, the three materials, mass and throw scales, gravity per factor
 * and the camera eye's z.
 */
#include "physics/physics_settings.h"

#include "framework/maths/desktop_camera.h"

PhysicsSettings default_physics_settings() {
    // Value-initialised first, so any field not set below starts at zero.
    PhysicsSettings s{};
    s.substeps = 10;
    s.solver_passes = 10;
    s.world_sizes.rigid_bodies = 15;
    s.world_sizes.animated_bodies = 22;
    s.world_sizes.rigid_particles = 0;
    s.world_sizes.controllers = 50;
    s.world_sizes.overlapped_pairs = 666;
    s.world_sizes.geometries = 37;
    s.world_sizes.constraints = 210;
    s.world_sizes.constraint_sets = 100;
    s.world_sizes.constraint_buffer = 2000;
    s.world_sizes.sensors = 100;
    s.world_sizes.terrain_nodes_start = 200;
    s.world_sizes.terrain_nodes_grow_by = -1;
    s.character_material = {0.5f, 0.0f};
    s.body_material = {0.5f, 0.5f};
    s.wall_material = {0.5f, 0.5f};
    s.mass_scale = 1.0f;
    s.throw_scale = 10.0f;
    s.gravity_per_factor = 9.8f;
    // The default desktop's eye; the program passes the eye of the desktop it found.
    s.eye_z = DesktopCamera{}.eye_position.z;
    return s;
}
