// The sound player's set-up and per-frame refresh on the generated effects.
//   build/bench_sound --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The set-up runs on the loopback device and on OpenAL Soft's null playback device (the
// program's path on a machine with a sound card, minus the card).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "framework/backends/openal/openal_sound_device.h"
#include "framework/audio/sound_device.h"
#include "sound/sound_effects.h"

namespace {

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void BM_SetUpLoopback(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<SoundEffects> sound(SoundEffects::Create(make_openal_loopback_device(), WOBBLETO_MEDIA_DIR));
        if (FAILED(sound->SetUpResult())) state.SkipWithError("set-up failed");
        benchmark::DoNotOptimize(sound.get());
    }
}
BENCHMARK(BM_SetUpLoopback)->Unit(benchmark::kMillisecond);

void BM_SetUpNullDevice(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<SoundEffects> sound(SoundEffects::Create(nullptr, WOBBLETO_MEDIA_DIR));
        if (FAILED(sound->SetUpResult())) state.SkipWithError("set-up failed");
        benchmark::DoNotOptimize(sound.get());
    }
}
BENCHMARK(BM_SetUpNullDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame's refresh while nothing changes and nothing plays: the common case.
void BM_RefreshIdle(benchmark::State& state) {
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(nullptr, WOBBLETO_MEDIA_DIR));
    sound->RefreshVolumes();
    for (auto _ : state) sound->RefreshVolumes();
    state.counters["paused"] = sound->DevicePaused();
}
BENCHMARK(BM_RefreshIdle);

// The refresh after the volume slider moved: all 69 gains change.
void BM_RefreshMasterChanged(benchmark::State& state) {
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(nullptr, WOBBLETO_MEDIA_DIR));
    const int start = default_sound_settings().start_master_volume;
    int volume = start;
    for (auto _ : state) {
        volume = volume == start ? start - 1 : start;
        sound->SetMasterVolume(volume);
        sound->RefreshVolumes();
    }
}
BENCHMARK(BM_RefreshMasterChanged);

// The refresh while a sound plays: the playing slots are polled for their end.
void BM_RefreshWhilePlaying(benchmark::State& state) {
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(make_openal_loopback_device(), WOBBLETO_MEDIA_DIR));
    sound->PlayAppearanceSound();
    sound->PlayImpact(3, 12.0f);
    for (auto _ : state) sound->RefreshVolumes();
}
BENCHMARK(BM_RefreshWhilePlaying);

// What the frame pays when the last sound ends (pause) and when the next starts (resume)
// on the null playback device.
void BM_PauseAndResume(benchmark::State& state) {
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(nullptr, WOBBLETO_MEDIA_DIR));
    SoundDevice* device = sound->Device();
    device->Resume();
    for (auto _ : state) {
        device->Pause();
        device->Resume();
    }
}
BENCHMARK(BM_PauseAndResume)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LoadedMemory(benchmark::State& state) {
    long before = resident_kib();
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(make_openal_loopback_device(), WOBBLETO_MEDIA_DIR));
    long after = resident_kib();
    for (auto _ : state) benchmark::DoNotOptimize(sound->LoadedBytes());
    state.counters["sample_bytes"] = static_cast<double>(sound->LoadedBytes());
    state.counters["resident_growth_kib"] = static_cast<double>(after - before);
}
BENCHMARK(BM_LoadedMemory)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // No sound card is needed: the null backend mixes into nothing in real time.
    setenv("ALSOFT_DRIVERS", "null", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
