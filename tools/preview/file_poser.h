// Poses and skins the character read from its written file, the way the program will:
// keys sampled, frames composed, the skin deformed by its bones; the top bone's travel
// is taken out (the program moves the whole character by it instead).
#pragma once

#include <vector>

#include "tools/gen_character/x_file_character.h"
#include "tools/preview/software_rasteriser.h"

class FilePoser {
public:
    explicit FilePoser(const XFileCharacter& file);
    // Skinned vertices at a time of animation set 0 (seconds); with animate false, the
    // bind pose. top_bone_travel receives the top bone's own translation at that time.
    std::vector<ShadedVertex> skin(double seconds, bool animate, D3DXVECTOR3* top_bone_travel) const;
    const std::vector<std::uint32_t>& indices() const { return indices_; }

private:
    const XFileCharacter& file_;
    std::vector<int> animation_of_slot_;
    std::vector<int> bone_slot_;
    std::vector<std::uint32_t> indices_;
};
