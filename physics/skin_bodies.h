// Which of the ragdoll's bodies each vertex of the character's skin moves with, and the
// skin as it was last deformed: what a click on a drawn pixel of the character is cast against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/mesh/d3dx_mesh.h"

class CCharacterMesh;
struct MeshFrame;

// The bodies whose bones move one vertex, heaviest first, with their summed skin weights.
struct VertexBodies {
    static constexpr int kMax = 4;
    std::int8_t body[kMax] = {-1, -1, -1, -1};  // -1: unused entry
    float weight[kMax] = {0, 0, 0, 0};
};

// The body that moves a frame: the one driving the frame itself or its nearest ancestor.
// Frames above the pelvis follow the character's position, which follows the pelvis.
int body_of_frame(const CCharacterMesh& mesh, const MeshFrame* frame);

// One entry per vertex of the deformed skin container, from its skin's bone weights; empty
// when the model has no skin.
std::vector<VertexBodies> skin_vertex_bodies(const CCharacterMesh& mesh);

// The vertices of the skin as the last deformation left them (world space, the positions
// the draw uses), its triangles, and each vertex's bodies.
struct DrawnSkin {
    const MeshVertex* vertices = nullptr;
    std::size_t vertex_count = 0;
    const std::uint32_t* indices = nullptr;  // three per triangle
    std::size_t triangle_count = 0;
    const VertexBodies* bodies = nullptr;  // vertex_count entries
    bool empty() const { return triangle_count == 0; }
};

// The model's deformed skin with the bodies made for it; empty when they do not belong
// together (no skin, another vertex count).
DrawnSkin drawn_skin(const CCharacterMesh& mesh, const std::vector<VertexBodies>& bodies);

// Each body's share of the point with barycentric weights (1 - u - v, u, v) on the
// triangle's three vertices: their weights interpolated.
void body_shares(const VertexBodies& a, const VertexBodies& b, const VertexBodies& c, float u, float v,
                 float shares[15]);
// The body with the largest share there, the lower index on a tie; -1 for none.
int body_at(const VertexBodies& a, const VertexBodies& b, const VertexBodies& c, float u, float v);
