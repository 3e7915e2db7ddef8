// How the tumble looks and what its advance costs under other substep counts and solver
// passes: the same throws on the program's desktop (1280 x 1024) run to rest with each
// setting, measured by what shows (rest time, bounces, joints pulled apart or past their
// limits, bodies sunk into the floor, where it comes to rest) and by processor time.
//   build/bench_tumble_settings [throws [1: the program's setting only]]
//   build/bench_tumble_settings --strobe K PREFIX   (pictures of throw K at 10, 8, 5 substeps)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/ragdoll_state.h"
#include "bench/physics/bench_desktop.h"
#include "physics/ragdoll_tables.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMaxFrames = 12 * 60;
long total_advances = 0;  // over every throw run

struct Counted : RagdollSounds {
    int impacts = 0;
    void PlayImpact(int, float) override { ++impacts; }
};

double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Result {
    double rest_seconds = 0;      // until the fade-out request (12 s when never)
    double cpu_per_advance = 0;   // seconds
    int impacts = 0;              // sounded contacts
    float worst_separation = 0;   // joint anchors apart, units
    float worst_violation = 0;    // radians past a limit
    float deepest_sink = 0;       // lowest body centre below the floor's top plus half its smallest size
    float first_bounce = 0;       // highest pelvis rise after its first fall, units
    D3DXVECTOR3 rest{0, 0, 0};    // pelvis where it came to rest
    std::vector<D3DXVECTOR3> early;  // pelvis in the first half second
};

// A strobe picture of a throw: every body's box outline every few frames, on the desktop.
struct Strobe {
    int w = 1280, h = 1024;
    std::vector<unsigned char> rgb = std::vector<unsigned char>(1280 * 1024 * 3, 24);
    void line(D3DXVECTOR3 a, D3DXVECTOR3 b, const unsigned char c[3]) {
        const int n = static_cast<int>(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y))) + 1;
        for (int i = 0; i <= n; ++i) {
            const float t = static_cast<float>(i) / n;
            const int x = static_cast<int>(a.x + (b.x - a.x) * t), y = static_cast<int>(a.y + (b.y - a.y) * t);
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            for (int k = 0; k < 3; ++k) rgb[(y * w + x) * 3 + k] = c[k];
        }
    }
    void draw(const Wobbleto_Ragdoll& r, int frame) {
        const unsigned char c[3] = {static_cast<unsigned char>(255 - std::min(frame, 200)),
                                    static_cast<unsigned char>(80 + std::min(frame, 175)), 90};
        for (int b = 0; b < kRagdollBodyCount; ++b) {
            const D3DXMATRIX m = r.rigid_bodies[b]->GetTransform();
            const TableVec& s = kRagdollBodies[b].size;
            const D3DXVECTOR3 half = kRagdollBodies[b].shape == kShapeBox ? D3DXVECTOR3(s.x, s.y, s.z) * 0.5f
                                     : kRagdollBodies[b].shape == kShapeSphere ? D3DXVECTOR3(s.x, s.x, s.x) * 0.5f
                                                                             : D3DXVECTOR3(s.x, s.y + s.x, s.x) * 0.5f;
            D3DXVECTOR3 p[8];
            for (int i = 0; i < 8; ++i) {
                D3DXVECTOR3 l(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z), wpt;
                D3DXVec3TransformCoord(&wpt, &l, &m);
                p[i] = project_to_desktop(App_State, wpt);
            }
            for (int i = 0; i < 8; ++i)
                for (int bit : {1, 2, 4})
                    if (!(i & bit)) line(p[i], p[i | bit], c);
        }
    }
    void save(const char* path) const {
        FILE* f = std::fopen(path, "wb");
        if (!f) return;
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        std::fwrite(rgb.data(), 1, rgb.size(), f);
        std::fclose(f);
    }
};

// Throw k: a drop or a throw sideways and up with a spin, varied by k.
Result run_throw(int k, int substeps, int iterations, Strobe* strobe = nullptr) {
    set_bench_desktop(1280, 1024, kFrame);  // the program's desktop
    Counted sounds;
    auto r = std::make_unique<Wobbleto_Ragdoll>(nullptr, nullptr, ragdoll_settings(App_State));
    r->SetFrame(ragdoll_frame_input(App_State));
    r->SetSounds(&sounds);
    for (int i = 0; i < kObstacleBodyCount; ++i) r->MoveObstacle(i, D3DXVECTOR3(-10000, 0, 0), false);
    r->PlaceFloor();
    r->SetGravityFactor(9.0f);
    r->simulator()->SetSolverIterations(iterations);
    r->physics_weight = 1.0f;
    r->released = 1;
    const float side = k % 2 ? 1.0f : -1.0f, speed = 20.0f + 25.0f * (k % 5);
    for (int b = 0; b < kRagdollBodyCount; ++b)
        r->rigid_bodies[b]->SetVelocity(D3DXVECTOR3(side * speed, 40.0f + 10.0f * (k % 3) + 2.0f * b, 0));
    r->rigid_bodies[1]->SetAngularMomentum(D3DXVECTOR3(3.0f * (k % 4), 15.0f * side, 2.0f));
    const float floor_top = r->world_bodies[kFloorBody]->GetPos().y + 7.5f;

    Result out;
    mouse_data none;
    double cpu = 0;
    int advances = 0, frame = 0;
    float lowest_pelvis = 1e9f;
    bool fell = false;
    for (; frame < kMaxFrames; ++frame) {
        if (App_State.physics_enabled) {
            const double t0 = cpu_seconds();
            r->Advance(kFrame, substeps);
            cpu += cpu_seconds() - t0;
            ++advances;
            ++total_advances;
        }
        r->Update(nullptr, none, App_State.character_position);
        apply_ragdoll_requests(App_State, r->TakeRequests());
        if (strobe && frame % 5 == 0 && frame < 150) strobe->draw(*r, frame);
        const D3DXVECTOR3 pelvis = r->rigid_bodies[0]->GetPos();
        if (frame < 30) out.early.push_back(pelvis);
        if (r->rigid_bodies[0]->GetVelocity().y < 0) fell = true;
        if (fell) {
            if (pelvis.y < lowest_pelvis) lowest_pelvis = pelvis.y;
            out.first_bounce = std::max(out.first_bounce, pelvis.y - lowest_pelvis);
        }
        for (PhysicsJoint* j : r->joints) {
            out.worst_separation = std::max(out.worst_separation, j->Separation());
            out.worst_violation = std::max(out.worst_violation, j->LimitViolation());
        }
        for (int b = 0; b < kRagdollBodyCount; ++b) {
            const TableVec& size = kRagdollBodies[b].size;
            const float half = 0.5f * (kRagdollBodies[b].shape == kShapeBox ? std::min({size.x, size.y, size.z}) : size.x);
            out.deepest_sink = std::max(out.deepest_sink, floor_top + half - r->rigid_bodies[b]->GetPos().y);
        }
        const int at_rest = r->FadeOutRequest();
        apply_ragdoll_requests(App_State, r->TakeRequests());
        if (at_rest) break;
    }
    out.rest_seconds = frame * kFrame;
    out.cpu_per_advance = advances ? cpu / advances : 0;
    out.impacts = sounds.impacts;
    out.rest = r->rigid_bodies[0]->GetPos();
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // --strobe K PREFIX: pictures of throw K at 10, 8 and 5 substeps (PREFIX-S.ppm).
    if (argc > 3 && std::string(argv[1]) == "--strobe") {
        const PhysicsSettings program = default_physics_settings();
        for (int substeps : {program.substeps, 8, 5}) {
            Strobe strobe;
            run_throw(std::atoi(argv[2]), substeps, program.solver_passes, &strobe);
            strobe.save((std::string(argv[3]) + "-" + std::to_string(substeps) + ".ppm").c_str());
        }
        return 0;
    }
    const int throws = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    struct Setting {
        int substeps, iterations;
    };
    // The program's setting first: the others are compared with it.
    const PhysicsSettings program = default_physics_settings();
    const Setting settings[] = {{program.substeps, program.solver_passes}, {8, 10}, {6, 10}, {5, 10}, {4, 10}, {10, 6}, {10, 4}, {5, 6}, {4, 6}};
    std::vector<Result> reference;
    std::printf("%-9s %-5s %8s %8s %6s %7s %7s %7s %7s %8s %8s %9s\n", "substeps", "iters", "us/adv", "us/sub",
                "rest s", "impacts", "sep", "viol", "sink", "bounce", "early d", "rest x");
    // "throws 1": only the program's setting (10 substeps, 10 passes), for instruction counts.
    const bool program_setting_only = argc > 2 && std::atoi(argv[2]) == 1;
    for (const Setting& st : settings) {
        if (program_setting_only && !reference.empty()) break;
        std::vector<Result> rs;
        for (int k = 0; k < throws; ++k) rs.push_back(run_throw(k, st.substeps, st.iterations));
        if (reference.empty()) reference = rs;
        std::vector<double> cpu, rest, impacts, sep, viol, sink, bounce, early, rest_x;
        for (int k = 0; k < throws; ++k) {
            const Result& a = rs[k];
            const Result& ref = reference[k];
            cpu.push_back(a.cpu_per_advance * 1e6);
            rest.push_back(a.rest_seconds);
            impacts.push_back(a.impacts);
            sep.push_back(a.worst_separation);
            viol.push_back(a.worst_violation);
            sink.push_back(a.deepest_sink);
            bounce.push_back(a.first_bounce);
            double d = 0;
            for (std::size_t f = 0; f < a.early.size() && f < ref.early.size(); ++f) {
                D3DXVECTOR3 e = a.early[f] - ref.early[f];
                d = std::max(d, static_cast<double>(D3DXVec3Length(&e)));
            }
            early.push_back(d);
            rest_x.push_back(std::fabs(a.rest.x - ref.rest.x));
        }
        std::printf("%-9d %-5d %8.1f %8.1f %6.2f %7.1f %7.3f %7.3f %7.3f %8.2f %8.3f %9.2f\n", st.substeps, st.iterations,
                    median(cpu), median(cpu) / st.substeps, median(rest), median(impacts), median(sep), median(viol),
                    median(sink), median(bounce), median(early), median(rest_x));
    }
    std::printf("%ld advances in all\n", total_advances);
    std::printf("medians over %d throws; early d: the pelvis's largest distance from the 10/10 run in the first "
                "half second; rest x: how far from the 10/10 run's rest it lay (units; the figure is 11 tall)\n",
                throws);
    return 0;
}
