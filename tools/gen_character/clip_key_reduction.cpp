/*
 * Reads a character file's text the way the loader does and packs its first animation set at the
 * given lossiness. The packed clip is then used in one of two ways: reduce_clip_keys copies its
 * rotation and translation keys back into a model's tracks, pairing them by index, and
 * packed_clip_differences compares two packed clips field by field and bit for bit. packed_clip is
 * the step both of them share.
 */
#include "tools/gen_character/clip_key_reduction.h"

#include <cmath>
#include <cstring>

#include "framework/animation/animation_set_keyframed.h"
#include "framework/formats/xfile/xfile_document.h"
#include "framework/formats/xfile/xfile_reader.h"
#include "tools/gen_character/character_model.h"
#include "tools/gen_character/x_file_writer.h"

namespace {

// One packed key. The tick is rounded to an int, and v holds as many components as the channel
// fills: four for rotations and three for translations.
struct Key {
    int tick;
    float v[4];
};

std::vector<Key> packed_keys(const PackedChannel& ch) {
    std::vector<Key> keys(ch.key_count());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Packed times are floats, while the model keeps integer ticks. lround maps 12.0 to 12,
        // and would also map 11.6 to 12.
        keys[i].tick = static_cast<int>(std::lround(ch.time(i)));
        ch.value(i, keys[i].v);
    }
    return keys;
}

// A constant channel packs into one key; the file keeps it at the channel's last tick
// too, so that every track still spans the clip.
void keep_both_ends(std::vector<Key>* keys, int last_tick) {
    // Only a lone key that lies before last_tick gets a copy. For example, one key at tick 0 with
    // last_tick 90 becomes keys at 0 and 90. An empty list, or a key already at last_tick, is left
    // unchanged.
    if (keys->size() != 1 || last_tick <= keys->front().tick) return;
    Key end = keys->front();
    end.tick = last_tick;
    keys->push_back(end);
}

std::string channel_differences(const std::string& where, const PackedChannel& expected, const PackedChannel& actual) {
    if (expected.key_count() != actual.key_count())
        return where + ": " + std::to_string(actual.key_count()) + " keys instead of " +
               std::to_string(expected.key_count());
    for (std::size_t i = 0; i < expected.key_count(); ++i) {
        float a[4] = {}, b[4] = {};
        expected.value(i, a);
        actual.value(i, b);
        const float ta = expected.time(i), tb = actual.time(i);
        // memcmp compares bit patterns, so 0.0 and -0.0 count as different. Only the first
        // `components` floats are compared, and the report stops at the first key that differs.
        if (std::memcmp(&ta, &tb, sizeof ta) != 0 || std::memcmp(a, b, sizeof(float) * expected.components) != 0)
            return where + ": key " + std::to_string(i) + " at tick " + std::to_string(ta) + " differs";
    }
    return {};
}

}  // namespace

std::unique_ptr<CompressedAnimationData> packed_clip(const std::string& file_text, float lossiness,
                                                     std::string* error) {
    XFileDocument doc;
    if (!read_x_memory(reinterpret_cast<const std::uint8_t*>(file_text.data()), file_text.size(), &doc, error))
        return nullptr;
    if (doc.animation_sets.empty()) {
        *error = "the file holds no animation set";
        return nullptr;
    }
    // Only the first animation set is packed; any further sets in the file are ignored.
    const ID3DXKeyframedAnimationSet set(doc.animation_sets[0]);
    std::unique_ptr<CompressedAnimationData> packed = compress_animation_set(set, lossiness);
    if (!packed) *error = "the animation set holds no animations";
    return packed;
}

std::unique_ptr<CompressedAnimationData> packed_sampled_clip(float lossiness, std::string* error) {
    return packed_clip(character_file_text(build_character_model()), lossiness, error);
}

bool reduce_clip_keys(const std::string& dense_text, float lossiness, CharacterModel* model, std::string* error) {
    std::unique_ptr<CompressedAnimationData> packed = packed_clip(dense_text, lossiness, error);
    if (!packed) return false;
    // Tracks and packed animations are paired by index, not by name, so their counts must match.
    if (packed->animations.size() != model->tracks.size()) {
        *error = "the file holds " + std::to_string(packed->animations.size()) + " animations, the model " +
                 std::to_string(model->tracks.size());
        return false;
    }
    for (std::size_t a = 0; a < model->tracks.size(); ++a) {
        AnimationTrack& track = model->tracks[a];
        const CompressedAnimation& packed_track = packed->animations[a];
        // The writer puts scale 1 at both ends of every track.
        const std::vector<Key> scale = packed_keys(packed_track.scale);
        // Scale is never copied back, so it must pack into exactly one key of (1, 1, 1). A scale
        // key of (1, 1, 0.99), for example, is rejected.
        if (scale.size() != 1 || scale[0].v[0] != 1.0f || scale[0].v[1] != 1.0f || scale[0].v[2] != 1.0f) {
            *error = packed_track.name + ": the scale packs into other keys than one of 1";
            return false;
        }
        std::vector<Key> rotations = packed_keys(packed_track.rotation);
        std::vector<Key> translations = packed_keys(packed_track.translation);
        if (rotations.empty() || translations.empty()) {
            *error = packed_track.name + ": a channel packs into no keys";
            return false;
        }
        // The end ticks are read from the dense track before its keys are cleared, so both tick
        // lists must be non-empty here.
        keep_both_ends(&rotations, track.rotation_ticks.back());
        keep_both_ends(&translations, track.translation_ticks.back());
        track.rotation_ticks.clear();
        track.rotations.clear();
        for (const Key& k : rotations) {
            track.rotation_ticks.push_back(k.tick);
            track.rotations.push_back(D3DXQUATERNION(k.v[0], k.v[1], k.v[2], k.v[3]));
        }
        track.translation_ticks.clear();
        track.translations.clear();
        for (const Key& k : translations) {
            track.translation_ticks.push_back(k.tick);
            track.translations.push_back(D3DXVECTOR3(k.v[0], k.v[1], k.v[2]));
        }
    }
    // This is set only after every track has been replaced. When an error returns false partway
    // through, the tracks before the failing one already hold their reduced keys.
    model->keys_reduced_within = lossiness;
    return true;
}

std::vector<std::string> packed_clip_differences(const CompressedAnimationData& expected,
                                                 const CompressedAnimationData& actual) {
    std::vector<std::string> differences;
    if (expected.end_ticks != actual.end_ticks)
        differences.push_back("the clip ends at tick " + std::to_string(actual.end_ticks) + " instead of " +
                              std::to_string(expected.end_ticks));
    // When the animation counts differ, the per-animation comparison is skipped, because pairing
    // by index no longer holds.
    if (expected.animations.size() != actual.animations.size()) {
        differences.push_back(std::to_string(actual.animations.size()) + " animations instead of " +
                              std::to_string(expected.animations.size()));
        return differences;
    }
    for (std::size_t a = 0; a < expected.animations.size(); ++a) {
        const CompressedAnimation& e = expected.animations[a];
        const CompressedAnimation& x = actual.animations[a];
        if (e.name != x.name) differences.push_back("animation " + std::to_string(a) + " is " + x.name + ", not " + e.name);
        // All three channels are always checked. One animation can therefore add a name line plus
        // up to three channel lines.
        for (std::string d : {channel_differences(e.name + " scale", e.scale, x.scale),
                              channel_differences(e.name + " rotation", e.rotation, x.rotation),
                              channel_differences(e.name + " translation", e.translation, x.translation)})
            if (!d.empty()) differences.push_back(d);
    }
    return differences;
}
