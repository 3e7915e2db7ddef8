// Processor time of OpenAL Soft's mixer thread while the player idles through frames:
// the appearance sound at the start, then nothing, refreshing at 60 frames a second.
// Measured for the program's player (pausing) and its peer that keeps the mixer running.
//   build/bench_sound_mixer_idle [seconds, default 30]
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "sound/sound_effects.h"

namespace {

// Seconds of processor time (user + system) of every thread but the calling one, ended
// threads included: a paused mixer's thread ends and a new one starts on the next sound.
double other_threads_seconds() {
    rusage process{}, thread{};
    getrusage(RUSAGE_SELF, &process);
    getrusage(RUSAGE_THREAD, &thread);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(process.ru_utime) + seconds(process.ru_stime) - seconds(thread.ru_utime) - seconds(thread.ru_stime);
}

// Names and clock ticks of the other live threads, from /proc/self/task/TID/stat.
std::string live_threads() {
    const std::string self = std::to_string(gettid());
    std::string out;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return out;
    while (dirent* entry = readdir(dir)) {
        const std::string tid = entry->d_name;
        if (tid == "." || tid == ".." || tid == self) continue;
        std::ifstream stat("/proc/self/task/" + tid + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long ticks = 0;
        for (int i = 3; fields >> field && i <= 15; ++i)
            if (i == 14 || i == 15) ticks += std::stol(field);
        out += " " + text.substr(open + 1, close - open - 1) + "(" + std::to_string(ticks) + " ticks)";
    }
    closedir(dir);
    return out.empty() ? " none" : out;
}

double idle_cpu_percent(bool may_pause, double seconds) {
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(nullptr, WOBBLETO_MEDIA_DIR));
    if (FAILED(sound->SetUpResult())) return -1.0;
    if (!may_pause) sound->KeepMixerRunning();
    sound->PlayAppearanceSound();
    // The appearance sound ends within a second; measure after it.
    auto frame = std::chrono::steady_clock::now();
    for (int i = 0; i < 60; ++i) {
        sound->RefreshVolumes();
        frame += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(frame);
    }
    const double start_seconds = other_threads_seconds();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        sound->RefreshVolumes();
        frame += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(frame);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double busy = other_threads_seconds() - start_seconds;
    std::printf("%s: other threads at the end:%s\n", may_pause ? "pausing" : "running", live_threads().c_str());
    return 100.0 * busy / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const double paused = idle_cpu_percent(true, seconds);
    const double running = idle_cpu_percent(false, seconds);
    std::printf("mixer thread over %.0f s idle: %.3f %% of one core with the pause, %.3f %% without\n", seconds,
                paused, running);
    return paused < 0 || running < 0 ? 1 : 0;
}
