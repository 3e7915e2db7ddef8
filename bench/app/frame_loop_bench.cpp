// Runs the character loop with nothing to draw for a while and reports the process CPU
// and the gaps between frame steps. Usage: bench_frame_loop [seconds]
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/character_thread.h"
#include "app/character_windows.h"
#include "framework/system/timer.h"

namespace {

// Adds user and system time for the whole process, all threads included, as seconds plus
// microseconds × 1e-6.
double process_cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// The headless windows, with the time of every frame step noted.
class TimedWindows : public CharacterWindows {
public:
    // Every call is passed to the wrapped windows; only render also records a timestamp.
    explicit TimedWindows(std::unique_ptr<CharacterWindows> inner) : inner_(std::move(inner)) {}
    bool create(App_State_Record& s) override { return inner_->create(s); }
    bool dispatch_pending(App_State_Record& s) override { return inner_->dispatch_pending(s); }
    void wait_for_events(double t) override { inner_->wait_for_events(t); }
    void place(App_State_Record& s) override { inner_->place(s); }
    void render(App_State_Record& s) override {
        // The time is taken before the inner render, so the gaps measure from one render start to
        // the next.
        frames.push_back(timer_absolute_time());
        inner_->render(s);
    }
    void present(App_State_Record& s) override { inner_->present(s); }
    void destroy(App_State_Record& s) override { inner_->destroy(s); }
    std::vector<double> frames;

private:
    std::unique_ptr<CharacterWindows> inner_;
};

}  // namespace

int main(int argc, char** argv) {
    // If atof cannot read the argument it returns 0, so the stopper sets the flag at once.
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    App_State_Record s;
    TimedWindows windows(make_headless_character_windows());
    SystemFrameClock clock;
    double cpu0 = process_cpu_seconds(), wall0 = timer_absolute_time();
    // The thread sleeps for the given time and then sets stop_character; main joins it after
    // run_character returns.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        s.stop_character = 1;
    });
    run_character(s, windows, clock);
    stopper.join();
    double cpu = process_cpu_seconds() - cpu0, wall = timer_absolute_time() - wall0;

    std::vector<double> gaps;
    // N recorded frames give N-1 gaps, each in milliseconds.
    for (std::size_t i = 1; i < windows.frames.size(); ++i) gaps.push_back((windows.frames[i] - windows.frames[i - 1]) * 1e3);
    std::sort(gaps.begin(), gaps.end());
    // Takes the value at index floor(p·n), clamped to n-1; with 200 gaps, p = 0.99 picks index
    // 198. An empty list gives 0.
    auto pct = [&](double p) { return gaps.empty() ? 0.0 : gaps[std::min(gaps.size() - 1, std::size_t(p * gaps.size()))]; };
    std::printf("wall %.2f s, frames %zu (%.1f per s)\n", wall, windows.frames.size(), windows.frames.size() / wall);
    // With several threads busy, the CPU share can go above 100 %.
    std::printf("process CPU %.3f s = %.3f %% of one core\n", cpu, 100.0 * cpu / wall);
    std::printf("frame gap ms: min %.2f median %.2f p99 %.2f max %.2f\n", pct(0), pct(0.5), pct(0.99),
                gaps.empty() ? 0.0 : gaps.back());
    return 0;
}
