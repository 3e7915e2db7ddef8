#include "tools/gen_character/x_file_character.h"

#include <algorithm>
#include <cstring>

#include "framework/formats/xfile/xfile_reader.h"

namespace {

// Copies the mesh into out, keeping only what this generator writes. The face list must hold
// triangles only. Normals, when present, must be one per position and indexed by the very same
// face indices, so they can stay per vertex. Returns false with the reason in error at the first
// mismatch.
bool take_mesh(const XMeshData& mesh, XFileCharacter* out, std::string* error) {
    out->positions = mesh.positions;
    // face_start holds one more entry than there are faces. Face f spans indices from
    // face_start[f] up to face_start[f + 1], so a triangle spans exactly 3.
    for (std::size_t f = 0; f < mesh.faces.face_count(); ++f) {
        const std::uint32_t* corner = mesh.faces.indices.data() + mesh.faces.face_start[f];
        if (mesh.faces.face_start[f + 1] - mesh.faces.face_start[f] != 3)
            return *error = "face " + std::to_string(f) + " is not a triangle", false;
        out->faces.push_back({corner[0], corner[1], corner[2]});
    }
    if (mesh.has_normals) {
        if (mesh.normals.size() != mesh.positions.size() || mesh.normal_faces.indices != mesh.faces.indices)
            return *error = "normals do not match the vertices", false;
        out->normals = mesh.normals;
    }
    // Texture coordinates are copied as they come, with no check on their count.
    if (mesh.has_texcoords)
        for (const D3DXVECTOR2& uv : mesh.texcoords) out->uvs.push_back({uv.x, uv.y});
    out->materials = static_cast<int>(mesh.materials.size());
    // Every material is visited, so when several name a texture or an effect, the last one read is
    // the one kept.
    for (const XMaterialData& material : mesh.materials) {
        if (material.texture_filename) out->texture = *material.texture_filename;
        if (material.effect_filename) out->effect = *material.effect_filename;
        for (const XEffectDefaultData& d : material.effect_defaults) {
            if (d.type != XEffectDefaultData::Floats) continue;
            // Floats defaults hold raw bytes. The count is the byte size divided by sizeof(float),
            // so 16 bytes give four floats and trailing bytes short of a whole float are left out.
            std::vector<float> floats(d.value.size() / sizeof(float));
            std::memcpy(floats.data(), d.value.data(), floats.size() * sizeof(float));
            out->effect_floats.push_back({d.param_name, floats});
        }
    }
    // Without a skin header the three counts stay 0.
    if (mesh.skin_header) {
        out->max_weights_per_vertex = static_cast<int>(mesh.skin_header->max_weights_per_vertex);
        out->max_weights_per_face = static_cast<int>(mesh.skin_header->max_weights_per_face);
        out->header_bones = static_cast<int>(mesh.skin_header->bones);
    }
    // All skin weight objects are kept in file order; a bone's index here is the index
    // describe_file_rig stores in each influence.
    out->bones = mesh.skin_weights;
    return true;
}

// Appends frame at the next slot under parent, then its children depth first, so a parent's slot
// is always lower than its children's. Slots are used rather than references because the recursive
// emplace_back can move the vector's storage.
bool take_frame(const XFrameData& frame, int parent, XFileCharacter* out, std::string* error) {
    const int slot = static_cast<int>(out->frames.size());
    out->frames.emplace_back();
    out->frames[slot].name = frame.name.value_or("");
    out->frames[slot].parent = parent;
    out->frames[slot].local = frame.transform;
    out->frames[parent].children.push_back(slot);
    if (!frame.meshes.empty()) {
        // Only one mesh is allowed in the whole file: a second in another frame, or in the same
        // frame, fails.
        if (out->mesh_frame >= 0 || frame.meshes.size() > 1) return *error = "more than one mesh", false;
        out->mesh_frame = slot;
        if (!take_mesh(frame.meshes[0], out, error)) return false;
    }
    for (const XFrameData& child : frame.children)
        if (!take_frame(child, slot, out, error)) return false;
    return true;
}

// The key at or before `ticks` (the first before it), the one after it, and how far
// between them `ticks` lies.
template <typename Key>
float key_span(const std::vector<Key>& keys, double ticks, std::size_t* i, std::size_t* j) {
    *i = 0;
    while (*i + 1 < keys.size() && keys[*i + 1].time <= ticks) ++*i;
    *j = std::min(*i + 1, keys.size() - 1);
    // Example: with keys at ticks 0, 10 and 20, ticks 15 give i = 1, j = 2 and 0.5, and ticks 25
    // give i = j = 2 and 0, holding the last key. Ticks -5 give i = 0 and j = 1 with a negative
    // ratio clamped to 0, holding the first. Callers check for empty lists before calling.
    const double from = keys[*i].time, to = keys[*j].time;
    // Two keys at the same tick would divide by zero, so they yield 0 and the earlier key's value.
    return *j == *i || to == from ? 0.0f : static_cast<float>(std::clamp((ticks - from) / (to - from), 0.0, 1.0));
}

// Linearly blends the two keys around ticks; with no keys *out keeps the caller's default, such as
// unit scale or zero translation.
void sample_vector(const std::vector<XVectorKey>& keys, double ticks, D3DXVECTOR3* out) {
    if (keys.empty()) return;
    std::size_t i, j;
    const float f = key_span(keys, ticks, &i, &j);
    *out = keys[i].value + (keys[j].value - keys[i].value) * f;
}

}  // namespace

// Resets out before anything else, so on failure out holds whatever was read up to the fault.
// error may be null; messages then go to a local string.
bool character_from_document(const XFileDocument& doc, XFileCharacter* out, std::string* error) {
    *out = XFileCharacter();
    std::string ignored;
    if (!error) error = &ignored;
    // The generator writes files the reader takes as they are; a repair means a fault in the writer.
    if (!doc.warnings.empty()) return *error = "the reader repaired the file: " + doc.warnings.front(), false;
    out->frames.emplace_back();
    D3DXMatrixIdentity(&out->frames[0].local);
    for (const XFrameData& frame : doc.frames)
        if (!take_frame(frame, 0, out, error)) return false;
    if (out->frames.size() < 2) return *error = "no frames", false;
    // root is the first top-level frame; any further top-level frames are reachable only through
    // frames[0].
    out->root = out->frames[0].children.front();
    out->sets = doc.animation_sets;
    // The rate comes from set 0, and only when the document declares one. Otherwise it stays 0,
    // which puts every posed sample at tick 0.
    if (doc.has_ticks_per_second && !doc.animation_sets.empty())
        out->ticks_per_second = doc.animation_sets[0].ticks_per_second;
    compose_bind(out->frames, 0);
    return true;
}

// Parses the text in memory with the program's reader, then converts it; the && stops at the first
// failure and leaves its message in error.
bool read_character_text(const std::string& text, XFileCharacter* out, std::string* error) {
    XFileDocument doc;
    std::string ignored;
    if (!error) error = &ignored;
    return read_x_memory(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &doc, error) &&
           character_from_document(doc, out, error);
}

// Same as read_character_text, with the reader opening path itself.
bool read_character_file(const std::string& path, XFileCharacter* out, std::string* error) {
    XFileDocument doc;
    std::string ignored;
    if (!error) error = &ignored;
    return read_x_file(path, &doc, error) && character_from_document(doc, out, error);
}

// Builds the rig contract's view: the frames and root as read, and one bone per skin weight object
// with its offset. Each vertex gets the (bone index, weight) pairs gathered across all bones.
RigDescription describe_file_rig(const XFileCharacter& file) {
    RigDescription rig;
    rig.frames = file.frames;
    rig.root = file.root;
    for (const XSkinWeightsData& b : file.bones) rig.bones.push_back({b.bone_name, b.offset});
    // One list per position; a vertex that no bone names keeps an empty list.
    rig.influences.resize(file.positions.size());
    for (size_t b = 0; b < file.bones.size(); ++b)
        for (size_t i = 0; i < file.bones[b].vertices.size(); ++i)
            rig.influences[file.bones[b].vertices[i]].push_back({static_cast<int>(b), file.bones[b].weights[i]});
    // Only set 0 names the animated frames; a file without sets gives none.
    if (!file.sets.empty())
        for (const XAnimationData& a : file.sets[0].animations) rig.animated_frames.push_back(a.frame_name);
    return rig;
}

// Missing key lists leave unit scale, zero translation and the identity quaternion, so an
// animation with no keys yields the identity matrix.
D3DXMATRIX sample_animation(const XAnimationData& animation, double ticks) {
    D3DXVECTOR3 scale(1, 1, 1), position(0, 0, 0);
    D3DXQUATERNION rotation(0, 0, 0, 1);
    sample_vector(animation.scale_keys, ticks, &scale);
    sample_vector(animation.translation_keys, ticks, &position);
    if (!animation.rotation_keys.empty()) {
        std::size_t i, j;
        const float f = key_span(animation.rotation_keys, ticks, &i, &j);
        // Rotations use spherical interpolation between the same two keys that key_span picks for
        // vectors.
        D3DXQuaternionSlerp(&rotation, &animation.rotation_keys[i].value, &animation.rotation_keys[j].value, f);
    }
    D3DXMATRIX m;
    D3DXMatrixTransformation(&m, &scale, &rotation, &position);
    return m;
}

// Works on a copy, so file keeps its bind pose. Each animation of set 0 replaces the local of
// every frame with its frame name; frames no animation names keep their bind locals.
std::vector<SkeletonFrame> pose_file_frames(const XFileCharacter& file, double seconds) {
    std::vector<SkeletonFrame> frames = file.frames;
    if (!file.sets.empty())
        for (const XAnimationData& a : file.sets[0].animations)
            for (SkeletonFrame& f : frames)
                if (f.name == a.frame_name) f.local = sample_animation(a, seconds * file.ticks_per_second);
    // Recomposes after all locals are set, since a child's combined matrix depends on its
    // parent's.
    compose_bind(frames, 0);
    return frames;
}

// Reads the translation row (_41, _42, _43) of the first frame with that name; later frames with
// the same name are never looked at.
D3DXVECTOR3 frame_position(const std::vector<SkeletonFrame>& frames, const std::string& name) {
    for (const SkeletonFrame& f : frames)
        if (f.name == name) return {f.combined._41, f.combined._42, f.combined._43};
    return {0, 0, 0};
}

// The animation is picked by its position in set 0, not by frame name; a set with too few
// animations gives the origin.
D3DXVECTOR3 root_motion_translation(const XFileCharacter& file, double seconds) {
    if (file.sets.empty() || file.sets[0].animations.size() <= static_cast<size_t>(kRootMotionAnimation)) return {0, 0, 0};
    // Seconds become ticks through the file's rate, as in pose_file_frames.
    D3DXMATRIX m = sample_animation(file.sets[0].animations[kRootMotionAnimation], seconds * file.ticks_per_second);
    return {m._41, m._42, m._43};
}
