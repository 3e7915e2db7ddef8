/*
 * Matches skeleton frames to the animations of set 0 and skin bones to frames by name, once at
 * construction. skin() then poses a copy of the frames, builds one matrix per bone and blends
 * positions and normals by weight. The file is held by reference, so it must outlive the poser;
 * skin() only reads it.
 */
#include "tools/preview/file_poser.h"

// Slots with no matching animation keep -1 and stay at their file pose. If names repeat, the last
// matching animation wins.
FilePoser::FilePoser(const XFileCharacter& file) : file_(file), animation_of_slot_(file.frames.size(), -1) {
    if (!file.sets.empty())
        for (size_t a = 0; a < file.sets[0].animations.size(); ++a)
            for (size_t s = 0; s < file.frames.size(); ++s)
                if (file.frames[s].name == file.sets[0].animations[a].frame_name) animation_of_slot_[s] = static_cast<int>(a);
    // A bone whose name matches no frame gets slot -1 and is skinned by its offset matrix alone; a
    // repeated frame name gives the last match.
    for (const XSkinWeightsData& b : file.bones) {
        int slot = -1;
        for (size_t s = 0; s < file.frames.size(); ++s)
            if (file.frames[s].name == b.bone_name) slot = static_cast<int>(s);
        bone_slot_.push_back(slot);
    }
    // Faces are flattened into one index list, which Canvas::draw reads three at a time.
    for (const auto& f : file.faces) indices_.insert(indices_.end(), f.begin(), f.end());
}

std::vector<ShadedVertex> FilePoser::skin(double seconds, bool animate, D3DXVECTOR3* top_bone_travel) const {
    std::vector<SkeletonFrame> frames = file_.frames;
    // Callers pass seconds; the file's keys are in ticks.
    double ticks = seconds * file_.ticks_per_second;
    if (animate)
        for (size_t s = 0; s < frames.size(); ++s)
            if (animation_of_slot_[s] >= 0) frames[s].local = sample_animation(file_.sets[0].animations[animation_of_slot_[s]], ticks);
    // The top bone is the root's first child; its travel goes to the caller.
    int top = frames[file_.root].children.empty() ? -1 : frames[file_.root].children.front();
    if (top >= 0) {
        if (top_bone_travel) *top_bone_travel = D3DXVECTOR3(frames[top].local._41, frames[top].local._42, frames[top].local._43);
        // Zeroing the translation keeps the character in place, while its travel goes to the
        // caller.
        frames[top].local._41 = frames[top].local._42 = frames[top].local._43 = 0;
    }
    compose_bind(frames, 0);

    std::vector<D3DXMATRIX> palette(file_.bones.size());
    for (size_t b = 0; b < file_.bones.size(); ++b)
        palette[b] = bone_slot_[b] >= 0 ? file_.bones[b].offset * frames[bone_slot_[b]].combined : file_.bones[b].offset;
    std::vector<ShadedVertex> out(file_.positions.size());
    std::vector<D3DXVECTOR3> normals(out.size(), D3DXVECTOR3(0, 0, 0));
    for (auto& v : out) v.position = D3DXVECTOR3(0, 0, 0);
    for (size_t b = 0; b < file_.bones.size(); ++b) {
        const XSkinWeightsData& bone = file_.bones[b];
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            std::uint32_t vi = bone.vertices[i];
            D3DXVECTOR3 p, n;
            D3DXVec3TransformCoord(&p, &file_.positions[vi], &palette[b]);
            D3DXVec3TransformNormal(&n, &file_.normals[vi], &palette[b]);
            out[vi].position += p * bone.weights[i];
            normals[vi] += n * bone.weights[i];
        }
    }
    // uvs is read by vertex index, so it must be as long as positions; main checks this before
    // posing. Vertices that no bone weights keep a zero position.
    for (size_t i = 0; i < out.size(); ++i) {
        D3DXVec3Normalize(&out[i].normal, &normals[i]);
        out[i].u = file_.uvs[i][0];
        out[i].v = file_.uvs[i][1];
    }
    return out;
}
