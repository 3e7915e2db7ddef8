// The physics world's settings in one record: start from default_physics_settings() and
// change only what is meant to change (the tests and benchmarks start from it too).
#pragma once

#include "physics/physics_simulator.h"

// Friction and restitution, each 0..1; two materials meet at the mean of their values.
struct PhysicsMaterial {
    float friction;
    float restitution;
};

struct PhysicsSettings {
    int substeps;       // simulator steps per frame's advance (and per flick of a dragged obstacle)
    int solver_passes;  // passes over the contacts and joints in each step
    SimulatorSizes world_sizes;
    PhysicsMaterial character_material;  // material 0 while the ragdoll's bodies are made
    PhysicsMaterial body_material;       // material 0 once they are: the ragdoll's bodies
    PhysicsMaterial wall_material;       // material 1: every world body
    float mass_scale;        // mass of every ragdoll body, whatever its size
    float throw_scale;       // 1/s: poke, drag and throw velocities per unit of pull
    float gravity_per_factor;  // units/s^2 of gravity per unit of the gravity factor
    float eye_z;  // z of the camera eye (world units): the planks, walls and ceiling reach it
};

PhysicsSettings default_physics_settings();
