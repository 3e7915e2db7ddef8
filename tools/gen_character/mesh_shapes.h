// Building blocks of the character's skin: rounded solids and tubes with smooth
// normals, texture coordinates in a tile of the texture, and bone weights.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "framework/maths/d3dx_math.h"

// (frame index, weight) pairs; normalised when the mesh is finished.
using Influences = std::vector<std::pair<int, float>>;

struct MeshVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u = 0, v = 0;
    Influences influences;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::array<std::uint32_t, 3>> faces;  // clockwise seen from outside
    // Share of each shape's rings and segments that the shapes below build (each keeps
    // enough to stay round).
    float detail = 1.0f;
};

// A rectangle of the texture, in texture coordinates (v grows downwards).
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// Weights of a point of a shape; s is the shape's own parameter (0 at the bottom or
// start, 1 at the top or end).
using WeightFunction = std::function<Influences(const D3DXVECTOR3& position, float s)>;

WeightFunction rigid(int frame);

// How a solid's texture coordinates cover its tile: longitude across and latitude up,
// or a projection of its bounding box's front (x, y) or top (x, z) face.
enum class UvMapping { kLongitudeLatitude, kPlanarXY, kPlanarXZ };

// Superellipsoid |x/a|^(2/e2) ... : e = 1 is an ellipsoid, smaller is boxier.
// Its "north" is axis_y; longitude 0 faces -axis_z (the front).
struct SuperellipsoidShape {
    D3DXVECTOR3 centre{0, 0, 0};
    D3DXVECTOR3 axis_x{1, 0, 0}, axis_y{0, 1, 0}, axis_z{0, 0, 1};
    D3DXVECTOR3 radii{1, 1, 1};
    float e_vertical = 1, e_around = 1;
    int rings = 16, segments = 24;
    float latitude_min = -1, latitude_max = 1;  // fractions of a quarter turn
    UvRect tile;
    UvMapping uv = UvMapping::kLongitudeLatitude;
};
void add_superellipsoid(MeshData& mesh, const SuperellipsoidShape& shape, const WeightFunction& weights);

// Point and outward normal of the solid at a longitude fraction (0..1 around, 0.5 the
// front) and latitude fraction (0 bottom .. 1 top of its latitude range).
void superellipsoid_point(const SuperellipsoidShape& shape, float longitude, float latitude, D3DXVECTOR3* position,
                          D3DXVECTOR3* normal);

// A tube around a centre line, with rounded ends.
struct TubeShape {
    std::vector<D3DXVECTOR3> path;           // at least two points
    std::function<float(float s)> radius;    // s: fraction of the length
    D3DXVECTOR3 up{0, 0, -1};                // where the texture's middle faces
    int segments = 12;
    int rings_per_unit = 6;
    bool cap_start = true, cap_end = true;
    UvRect tile;
    // Where the skin blends between two bones (fractions of the length): rings keep their full
    // density there and the tube its full roundness, whatever the mesh's detail, or the joint
    // folds; elsewhere a straight tube needs few rings.
    float bend_from = 0, bend_to = 0;
};
void add_tube(MeshData& mesh, const TubeShape& shape, const WeightFunction& weights);

// Sorts each vertex's influences, keeps the four largest and makes them sum to 1.
void normalise_weights(MeshData& mesh);

// Smooth step from 0 at a to 1 at b.
float smooth_step(float a, float b, float x);
