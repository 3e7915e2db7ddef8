// How far the character's packed clip may stray from its keys (0..1; the tolerances are in
// framework/animation/animation_set_compressed.h). The loader packs the clip with it, and the
// generator reduces the clip's keys with it at build time, so that the loader can take
// the file's keys as they are.
#pragma once

constexpr float kClipLossiness = 0.5f;
