// Turns the document into frames and mesh containers: vertices are split where the file
// gives one position different normals, polygons become triangle fans, triangles are
// grouped by material so that each material draws as one range.
#include "framework/formats/xfile/xfile_hierarchy_loader.h"

#include <algorithm>
#include <deque>
#include <map>
#include <numeric>

#include "framework/mesh/d3dx_mesh.h"
#include "framework/mesh/d3dx_skin_info.h"
#include "framework/formats/xfile/xfile_reader.h"

namespace {

// Marks a position whose normal is not chosen yet, and an attribute range whose VertexStart is not
// set yet. As an unsigned start it also loses every std::min.
constexpr std::uint32_t kUnset = 0xFFFFFFFFu;

// Everything one CreateMeshContainer call receives, with the storage behind its pointers.
struct MeshParts {
    // MeshParts owns one reference each to mesh and skin and releases them in its destructor.
    // Copying is deleted so that neither is released twice.
    ID3DXMesh* mesh = nullptr;
    ID3DXSkinInfo* skin = nullptr;
    std::vector<std::uint32_t> adjacency;
    std::vector<D3DXMATERIAL> materials;
    std::vector<D3DXEFFECTINSTANCE> effects;
    // These are deques because push_back on a deque keeps references to existing elements valid.
    // The pointers from keep, pDefaults and pValue therefore stay good while later materials add
    // more entries.
    std::deque<std::vector<D3DXEFFECTDEFAULT>> defaults;
    std::deque<std::string> strings;
    std::deque<std::vector<std::uint8_t>> values;

    MeshParts() = default;
    MeshParts(const MeshParts&) = delete;
    MeshParts& operator=(const MeshParts&) = delete;
    ~MeshParts() {
        if (mesh) mesh->Release();
        if (skin) skin->Release();
    }
    // Returns a writable pointer into the stored copy, which stays valid as long as this MeshParts
    // lives.
    char* keep(const std::string& s) {
        strings.push_back(s);
        return strings.back().data();
    }
};

// Builds one D3DXFRAME tree from an XFrameData tree, calling the allocator for each frame and each
// mesh container. Warnings go to the report when one is given.
class HierarchyBuilder {
public:
    HierarchyBuilder(std::uint32_t options, RenderDevice* device, ID3DXAllocateHierarchy* allocator,
                     XLoadReport* report)
        : options_(options), device_(device), allocator_(allocator), report_(report) {}

    HRESULT build_frame(const XFrameData& src, D3DXFRAME** out);

private:
    // False when the mesh has nothing to draw; it is then left out.
    bool build_mesh(const XMeshData& src, MeshParts* parts);
    void build_materials(const XMeshData& src, MeshParts* parts);
    void build_skin(const XMeshData& src, const std::vector<std::uint32_t>& origin, MeshParts* parts);
    void warn(const std::string& w) {
        if (report_) report_->warnings.push_back(w);
    }

    std::uint32_t options_;
    RenderDevice* device_;
    ID3DXAllocateHierarchy* allocator_;
    XLoadReport* report_;
};

// vertices starts with one vertex per position, carrying its texcoord when the file has them.
// origin maps each vertex to the position it came from, which is the identity for these first
// vertices.
bool HierarchyBuilder::build_mesh(const XMeshData& src, MeshParts* parts) {
    const std::uint32_t n_positions = static_cast<std::uint32_t>(src.positions.size());
    std::vector<MeshVertex> vertices(n_positions);
    std::vector<std::uint32_t> origin(n_positions);
    std::iota(origin.begin(), origin.end(), 0u);
    for (std::uint32_t i = 0; i < n_positions; ++i) {
        vertices[i].position = src.positions[i];
        if (src.has_texcoords) vertices[i].uv = src.texcoords[i];
    }

    // One vertex per (position, normal) pair that the faces use.
    std::vector<std::uint32_t> corners(src.faces.indices.size());
    std::vector<std::uint32_t> normal_of(n_positions, kUnset);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> split;
    // The first normal a position is seen with goes into the position's own vertex. Each further
    // normal gets one extra vertex per (position, normal) pair, reused through split. Example:
    // with 10 positions, if position 4 is used with normals 7, 9 and 9 again, vertex 4 keeps
    // normal 7 and new vertex 10 holds normal 9, with origin[10] = 4; both corners that use normal
    // 9 point at vertex 10.
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const std::uint32_t p = src.faces.indices[k];
        corners[k] = p;
        if (!src.has_normals) continue;
        const std::uint32_t n = src.normal_faces.indices[k];
        if (normal_of[p] == kUnset) {
            normal_of[p] = n;
            vertices[p].normal = src.normals[n];
        } else if (normal_of[p] != n) {
            auto [it, fresh] = split.emplace(std::make_pair(p, n), static_cast<std::uint32_t>(vertices.size()));
            if (fresh) {
                MeshVertex v = vertices[p];
                v.normal = src.normals[n];
                vertices.push_back(v);
                origin.push_back(p);
            }
            corners[k] = it->second;
        }
    }

    struct Triangle {
        std::uint32_t v[3];
        std::uint32_t attribute;
    };
    std::vector<Triangle> triangles;
    triangles.reserve(src.faces.indices.size());
    bool bad_attribute = false;
    std::size_t degenerate = 0;
    // Polygons become triangle fans around their first corner: corners 0..4 give (0,1,2), (0,2,3)
    // and (0,3,4). Faces with fewer than 3 corners are counted and dropped.
    for (std::size_t f = 0; f < src.faces.face_count(); ++f) {
        const std::uint32_t begin = src.faces.face_start[f], end = src.faces.face_start[f + 1];
        if (end - begin < 3) {
            ++degenerate;
            continue;
        }
        std::uint32_t attribute = 0;
        if (!src.materials.empty() && !src.face_materials.empty()) {
            // Files may list fewer face materials than faces: the last one goes on.
            attribute = src.face_materials[std::min(f, src.face_materials.size() - 1)];
            if (attribute >= src.materials.size()) {
                bad_attribute = true;
                attribute = 0;
            }
        }
        for (std::uint32_t c = begin + 1; c + 1 < end; ++c)
            triangles.push_back(Triangle{{corners[begin], corners[c], corners[c + 1]}, attribute});
    }
    if (degenerate) warn("mesh '" + src.name + "': " + std::to_string(degenerate) + " faces with fewer than 3 corners");
    if (bad_attribute) warn("mesh '" + src.name + "': material index out of range, material 0 used");
    if (triangles.empty() || vertices.empty()) {
        warn("mesh '" + src.name + "' has no faces and is left out");
        return false;
    }
    // The stable sort groups triangles by material while keeping file order inside each group, so
    // each material becomes one contiguous face range.
    std::stable_sort(triangles.begin(), triangles.end(),
                     [](const Triangle& a, const Triangle& b) { return a.attribute < b.attribute; });

    // The vertex format includes normals and texture coordinates only when the file gives them.
    // Indices are 32-bit, so meshes with more than 65535 vertices still fit.
    std::uint32_t fvf = D3DFVF_XYZ | (src.has_normals ? D3DFVF_NORMAL : 0) | (src.has_texcoords ? D3DFVF_TEX1 : 0);
    if (FAILED(D3DXCreateMeshFVF(static_cast<std::uint32_t>(triangles.size()),
                                 static_cast<std::uint32_t>(vertices.size()), options_ | D3DXMESH_32BIT, fvf, device_,
                                 &parts->mesh)))
        return false;
    ID3DXMesh* mesh = parts->mesh;
    mesh->vertices() = std::move(vertices);
    std::uint32_t* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    std::vector<D3DXATTRIBUTERANGE> table;
    // A new range starts whenever the attribute changes, which after sorting happens once per
    // material. Each range's VertexStart and VertexCount grow to cover every vertex index seen:
    // vertices 5, 2, 9 give start 5 count 1, then start 2 count 4, then start 2 count 8.
    for (std::uint32_t t = 0; t < triangles.size(); ++t) {
        const Triangle& tri = triangles[t];
        std::copy(tri.v, tri.v + 3, mesh->indices().begin() + t * 3);
        attributes[t] = tri.attribute;
        if (table.empty() || table.back().AttribId != tri.attribute)
            table.push_back(D3DXATTRIBUTERANGE{tri.attribute, t, 0, kUnset, 0});
        D3DXATTRIBUTERANGE& r = table.back();
        ++r.FaceCount;
        for (std::uint32_t v : tri.v) {
            std::uint32_t last = r.VertexStart == kUnset ? v : std::max(v, r.VertexStart + r.VertexCount - 1);
            r.VertexStart = std::min(r.VertexStart, v);
            r.VertexCount = last - r.VertexStart + 1;
        }
    }
    mesh->UnlockAttributeBuffer();
    mesh->SetAttributeTable(table.data(), static_cast<std::uint32_t>(table.size()));
    // Adjacency needs three entries per face; GenerateAdjacency fills them with epsilon 0.
    parts->adjacency.resize(static_cast<std::size_t>(mesh->GetNumFaces()) * 3);
    mesh->GenerateAdjacency(0.0f, parts->adjacency.data());

    // Materials and skin are built only after the mesh exists, because build_skin reads the final
    // vertex count and FVF from it.
    build_materials(src, parts);
    build_skin(src, origin, parts);
    return true;
}

void HierarchyBuilder::build_materials(const XMeshData& src, MeshParts* parts) {
    for (const XMaterialData& m : src.materials) {
        D3DXMATERIAL mat{};
        mat.MatD3D.Diffuse = {m.face_color[0], m.face_color[1], m.face_color[2], m.face_color[3]};
        mat.MatD3D.Specular = {m.specular[0], m.specular[1], m.specular[2], 1.0f};
        mat.MatD3D.Emissive = {m.emissive[0], m.emissive[1], m.emissive[2], 1.0f};
        mat.MatD3D.Power = m.power;
        mat.pTextureFilename = m.texture_filename ? parts->keep(*m.texture_filename) : nullptr;
        parts->materials.push_back(mat);

        D3DXEFFECTINSTANCE effect{};
        effect.pEffectFilename = m.effect_filename ? parts->keep(*m.effect_filename) : nullptr;
        parts->defaults.emplace_back();
        for (const XEffectDefaultData& d : m.effect_defaults) {
            parts->values.push_back(d.value);
            D3DXEFFECTDEFAULT def{};
            def.pParamName = parts->keep(d.param_name);
            def.Type = static_cast<D3DXEFFECTDEFAULTTYPE>(d.type);
            def.NumBytes = static_cast<std::uint32_t>(d.value.size());
            def.pValue = parts->values.back().data();
            parts->defaults.back().push_back(def);
        }
        effect.NumDefaults = static_cast<std::uint32_t>(parts->defaults.back().size());
        effect.pDefaults = parts->defaults.back().empty() ? nullptr : parts->defaults.back().data();
        parts->effects.push_back(effect);
    }
}

void HierarchyBuilder::build_skin(const XMeshData& src, const std::vector<std::uint32_t>& origin, MeshParts* parts) {
    if (src.skin_weights.empty()) return;
    const std::uint32_t n_vertices = parts->mesh->GetNumVertices();
    // Split vertices carry the weights of the position they were split from.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> copies;
    // Every vertex at or past the position count is a split copy. copies is sorted by (position,
    // vertex), so lower_bound finds all copies of a given position.
    for (std::uint32_t v = static_cast<std::uint32_t>(src.positions.size()); v < n_vertices; ++v)
        copies.emplace_back(origin[v], v);
    std::sort(copies.begin(), copies.end());

    D3DXCreateSkinInfoFVF(n_vertices, parts->mesh->GetFVF(), static_cast<std::uint32_t>(src.skin_weights.size()),
                          &parts->skin);
    for (std::uint32_t b = 0; b < src.skin_weights.size(); ++b) {
        const XSkinWeightsData& w = src.skin_weights[b];
        parts->skin->SetBoneName(b, w.bone_name.c_str());
        parts->skin->SetBoneOffsetMatrix(b, &w.offset);
        std::vector<std::uint32_t> vertices;
        std::vector<float> weights;
        // Each weight is applied to the position's own vertex and then to each of its copies, so a
        // split vertex deforms together with its original.
        for (std::size_t i = 0; i < w.vertices.size(); ++i) {
            vertices.push_back(w.vertices[i]);
            weights.push_back(w.weights[i]);
            auto it = std::lower_bound(copies.begin(), copies.end(), std::make_pair(w.vertices[i], 0u));
            for (; it != copies.end() && it->first == w.vertices[i]; ++it) {
                vertices.push_back(it->second);
                weights.push_back(w.weights[i]);
            }
        }
        parts->skin->SetBoneInfluence(b, static_cast<std::uint32_t>(vertices.size()), vertices.data(),
                                      weights.data());
    }
}

HRESULT HierarchyBuilder::build_frame(const XFrameData& src, D3DXFRAME** out) {
    *out = nullptr;
    D3DXFRAME* frame = nullptr;
    // A frame without a name passes null to CreateFrame.
    HRESULT hr = allocator_->CreateFrame(src.name ? src.name->c_str() : nullptr, &frame);
    if (FAILED(hr)) return hr;
    if (!frame) return E_FAIL;
    *out = frame;
    frame->TransformationMatrix = src.transform;

    // *out is set before any mesh or child is built, so on failure the caller can still destroy
    // the partial frame. Containers are appended through tail to keep file order.
    D3DXMESHCONTAINER** tail = &frame->pMeshContainer;
    for (const XMeshData& m : src.meshes) {
        MeshParts parts;
        // A mesh with nothing to draw is skipped. parts releases its own mesh and skin references
        // at the end of every iteration, whether or not a container was made.
        if (!build_mesh(m, &parts)) continue;
        D3DXMESHDATA data{D3DXMESHTYPE_MESH, parts.mesh};
        D3DXMESHCONTAINER* container = nullptr;
        hr = allocator_->CreateMeshContainer(
            m.name.c_str(), &data, parts.materials.empty() ? nullptr : parts.materials.data(),
            parts.effects.empty() ? nullptr : parts.effects.data(), static_cast<std::uint32_t>(parts.materials.size()),
            parts.adjacency.data(), parts.skin, &container);
        if (FAILED(hr)) return hr;
        if (container) {
            *tail = container;
            tail = &container->pNextMeshContainer;
        }
    }
    D3DXFRAME** child_tail = &frame->pFrameFirstChild;
    for (const XFrameData& c : src.children) {
        D3DXFRAME* child = nullptr;
        // A child is linked in even when its build failed, so destroying from the root also frees
        // its partial subtree.
        hr = build_frame(c, &child);
        if (child) {
            *child_tail = child;
            child_tail = &child->pFrameSibling;
        }
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace

HRESULT build_mesh_hierarchy(const XFileDocument& doc, std::uint32_t options, RenderDevice* device,
                             ID3DXAllocateHierarchy* allocator, D3DXFRAME** root, XLoadReport* report) {
    if (!allocator || !root) return E_INVALIDARG;
    *root = nullptr;
    if (doc.frames.empty()) {
        if (report) report->error = "the file holds no frame and no mesh";
        return E_FAIL;
    }
    HierarchyBuilder builder(options, device, allocator, report);
    D3DXFRAME** tail = root;
    // Top-level frames are chained as siblings starting at *root. On any failure the whole chain
    // built so far is destroyed and *root is set back to null.
    for (const XFrameData& f : doc.frames) {
        D3DXFRAME* frame = nullptr;
        HRESULT hr = builder.build_frame(f, &frame);
        if (frame) {
            *tail = frame;
            tail = &frame->pFrameSibling;
        }
        if (FAILED(hr)) {
            D3DXFrameDestroy(*root, allocator);
            *root = nullptr;
            // A more specific error set earlier, for example by the reader, is kept.
            if (report && report->error.empty()) report->error = "the allocation interface refused a frame or mesh";
            return hr;
        }
    }
    return S_OK;
}

HRESULT D3DXLoadMeshHierarchyFromX(const char* path, std::uint32_t options, RenderDevice* device,
                                   ID3DXAllocateHierarchy* allocator, D3DXFRAME** root,
                                   std::vector<XAnimationSetData>* animation_sets, XLoadReport* report) {
    // root is cleared first so that it is null on every failing return where one was given.
    if (root) *root = nullptr;
    if (!path || !allocator || !root) return E_INVALIDARG;
    XFileDocument doc;
    std::string error;
    if (!read_x_file(path, &doc, &error)) {
        if (report) report->error = error;
        return E_FAIL;
    }
    // Reader warnings are copied in first, and the builder appends its own after them. Animation
    // sets are handed over only on success.
    if (report) report->warnings = doc.warnings;
    HRESULT hr = build_mesh_hierarchy(doc, options, device, allocator, root, report);
    if (FAILED(hr)) return hr;
    if (animation_sets) *animation_sets = std::move(doc.animation_sets);
    return S_OK;
}
