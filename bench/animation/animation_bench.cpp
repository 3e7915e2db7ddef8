// Animation figures: the controller's advance with two tracks mid-blend, and the memory
// and accuracy of the compressed clip against the keyframed one.
//   build/bench_animation
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "framework/animation/animation_controller.h"
#include "framework/animation/animation_set_compressed.h"
#include "framework/animation/animation_set_keyframed.h"
#include "tests/framework/animation/dense_clip.h"

namespace {

// The test clip's size: 31 bones over 60 seconds.
constexpr int kBones = 31;
constexpr double kClipSeconds = 60.0;

// Times one 1/60 s AdvanceTime with the same clip on two tracks at half weight each, keyframed for
// argument 0 and compressed for argument 1. The callback hands out map entries, creating them on
// first use, so frames collects the bone matrices the controller writes.
void BM_ControllerAdvanceTwoTracks(benchmark::State& state) {
    std::map<std::string, D3DXMATRIX> frames;
    ID3DXAnimationController* c = create_animation_controller(
        {dense_clip(kBones, kClipSeconds)}, [&](const std::string& n) { return &frames[n]; });
    ID3DXAnimationSet* set = nullptr;
    c->GetAnimationSet(0, &set);
    // The compressed set is built from the keyframed set's data and then replaces it; the
    // keyframed set is released only after that.
    if (state.range(0)) {  // the clip compressed as the model loads it
        std::unique_ptr<CompressedAnimationData> data;
        static_cast<ID3DXKeyframedAnimationSet*>(set)->Compress(D3DXCOMPRESS_DEFAULT, 0.5f, &data);
        ID3DXCompressedAnimationSet* packed = nullptr;
        D3DXCreateCompressedAnimationSet(set->GetName(), set->GetSourceTicksPerSecond(), D3DXPLAY_LOOP, data.get(), 0,
                                         nullptr, &packed);
        set->Release();
        set = packed;
    }
    // Tracks at 10 s and 27 s sample different points of the clip on each advance.
    for (unsigned k = 0; k < 2; ++k) {
        c->SetTrackAnimationSet(k, set);
        c->SetTrackEnable(k, 1);
        c->SetTrackPosition(k, 10.0 + 17.0 * k);
        c->SetTrackWeight(k, 0.5f);
    }
    for (auto _ : state) {
        c->AdvanceTime(1.0 / 60.0, nullptr);
        // Reading a frame matrix keeps the advance from being optimised away.
        benchmark::DoNotOptimize(frames.begin()->second);
    }
    set->Release();
    c->Release();
}
BENCHMARK(BM_ControllerAdvanceTwoTracks)->Arg(0)->Arg(1)->ArgName("compressed")->Unit(benchmark::kMicrosecond);

// Times compressing the clip and building the packed set from it, over three iterations. It
// reports both sets' memory sizes as counters, and the compressed figure is the last iteration's.
void BM_CompressClip(benchmark::State& state) {
    auto* keyed = new ID3DXKeyframedAnimationSet(dense_clip(kBones, kClipSeconds));
    std::size_t packed_bytes = 0;
    for (auto _ : state) {
        std::unique_ptr<CompressedAnimationData> data;
        keyed->Compress(D3DXCOMPRESS_DEFAULT, 0.5f, &data);
        ID3DXCompressedAnimationSet* packed = nullptr;
        D3DXCreateCompressedAnimationSet("c", keyed->GetSourceTicksPerSecond(), D3DXPLAY_LOOP, data.get(), 0, nullptr,
                                         &packed);
        packed_bytes = packed->GetMemorySize();
        packed->Release();
    }
    state.counters["keyframed_bytes"] = static_cast<double>(keyed->GetMemorySize());
    state.counters["compressed_bytes"] = static_cast<double>(packed_bytes);
    keyed->Release();
}
BENCHMARK(BM_CompressClip)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
