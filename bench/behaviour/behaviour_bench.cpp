// Reader time for the behaviour file, and one frame of the behaviour (sequencer and
// behaviour updates) plus the part picking over fifteen bodies.
// Usage: bench_behaviour [google benchmark flags]; WOBBLETO_BEHAVIOUR_FILE names the file
// (default: walk_test.xml of the build's media folder, or a written 23-segment file).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/state_exchange.h"
#include "behaviour/behaviour_file_reader.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/mouse_picking.h"
#include "behaviour/wob_behavior.h"
#include "physics/ragdoll_bone.h"
#ifdef BENCH_WITH_MODEL
#include "framework/render/null_render_device.h"
#include "model/character_mesh.h"
#include "model/mesh_hierarchy.h"
#include "physics/skin_bodies.h"
#endif

namespace {

// A file of the canonical layout with IDs 2 to 24, for when the generated one is missing.
std::string written_behaviour_file() {
    std::string path = BENCH_OUTPUT_DIR "/written_walk_test.xml";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    std::fprintf(f, "<?PQ_xml PQ_AI_AS version=\"0.5\"?>\r\n<Number of Segments>23</Number of Segments>\r\n");
    for (int id = 2; id <= 24; ++id) {
        std::fprintf(f,
                     "<Segment>\r\n        <Segment_name>segment %d</Segment_name>\r\n"
                     "        <Start_Time>%12.11f</Start_Time>\r\n        <End_Time>%12.11f</End_Time>\r\n"
                     "        <Transition_Out_Time>%12.11f</Transition_Out_Time>\r\n"
                     "        <Segment ID>%d</Segment ID>\r\n        <can_rotate_on_y>1</can_rotate_on_y>\r\n"
                     "        <can_rotate_on_x>0</can_rotate_on_x>\r\n        <expand1>0</expand1>\r\n"
                     "        <expand2>0</expand2>\r\n        <expand3>0</expand3>\r\n        <expand4>0</expand4>\r\n"
                     "</Segment>\r\n",
                     id, id * 2.0, id * 2.0 + 1.5, static_cast<double>(0.7f), id);
    }
    std::fclose(f);
    return path;
}

const std::string& behaviour_file() {
    static const std::string path = [] {
        if (const char* p = std::getenv("WOBBLETO_BEHAVIOUR_FILE")) return std::string(p);
        std::string media = std::string(WOBBLETO_MEDIA_DIR) + "/walk_test.xml";
        struct stat st;
        if (stat(media.c_str(), &st) == 0) return media;
        return written_behaviour_file();
    }();
    return path;
}

void BM_ReadBehaviourFile(benchmark::State& state) {
    const std::string& path = behaviour_file();
    std::size_t loaded = 0;
    for (auto _ : state) {
        SegmentList segments;
        read_behaviour_file(path.c_str(), segments);
        loaded = segments.size();
        benchmark::DoNotOptimize(segments.data());
    }
    state.SetLabel(path + ", " + std::to_string(loaded) + " segments");
}
BENCHMARK(BM_ReadBehaviourFile)->Unit(benchmark::kMicrosecond);

// Fifteen boxes along a standing body, the cursor over the chest.
void place_body(App_State_Record& s, RagdollBone* bones) {
    set_desktop_view(s, 1920, 1080);
    for (int i = 0; i < kRagdollBodyCount; ++i) {
        D3DXMATRIX r, t;
        D3DXMatrixRotationZ(&r, 0.1f * i);
        D3DXMatrixTranslation(&t, 100.0f + (i % 3) * 4.0f, 20.0f - i * 3.0f, -30.0f);
        bones[i].world = r * t;
        bones[i].picking_box_size = D3DXVECTOR3(5, 4, 5);
    }
}

void BM_Picking(benchmark::State& state) {
    App_State_Record s;
    RagdollBone bones[kRagdollBodyCount];
    place_body(s, bones);
    D3DXVECTOR3 pixel = project_to_desktop(s, D3DXVECTOR3(108, 14, -30));
    mouse_data mouse;
    for (auto _ : state) {
        pick_part(mouse, desktop_camera_of(s), bones, DrawnSkin{}, pixel.x, pixel.y);
        track_buttons(mouse, s.left_button_down, s.right_button_down);
        benchmark::DoNotOptimize(mouse.picked_part);
    }
    state.SetLabel("picked part " + std::to_string(mouse.picked_part));
}
BENCHMARK(BM_Picking);

#ifdef BENCH_WITH_MODEL
// The model's own start cost is the model's; here a start is only accepted.
class AcceptingMesh final : public CCharacterMesh {
public:
    int PlaySegment(int, Segment_data* s, int, double) override {
        current_segment = s;
        return 1;
    }
};

void BM_BehaviourFramePlusPicking(benchmark::State& state) {
    App_State_Record& s = App_State;
    RagdollBone bones[kRagdollBodyCount];
    place_body(s, bones);
    s.character_screen_position = D3DXVECTOR2(900, 500);
    s.frame_time = 0.016;
    AcceptingMesh mesh;
    wob_behavior behavior;
    Mix_Control_Sequencer mixer;
    behavior.load_file(behaviour_file().c_str());
    s.mesh = &mesh;
    s.behavior = &behavior;
    s.mixer = &mixer;
    D3DXVECTOR3 pixel = project_to_desktop(s, D3DXVECTOR3(108, 14, -30));
    for (auto _ : state) {
        update_behaviour(s);
        pick_part(behavior.mouse, desktop_camera_of(s), bones, DrawnSkin{}, pixel.x, pixel.y);
        track_buttons(behavior.mouse, s.left_button_down, s.right_button_down);
        benchmark::DoNotOptimize(behavior.mouse.picked_part);
    }
    s.mesh = nullptr;
    s.behavior = nullptr;
    s.mixer = nullptr;
}
BENCHMARK(BM_BehaviourFramePlusPicking);

// One pick against the generated character's skin in its bind pose, standing on the desktop
// of place_body: the cursor on the chest (arg 1) or beside the character (arg 0), where the
// ray meets no triangle either.
void BM_PickingDrawnSkin(benchmark::State& state) {
    App_State_Record s;
    RagdollBone bones[kRagdollBodyCount];
    place_body(s, bones);
    NullRenderDevice device;
    CCharacterMesh mesh;
    if (FAILED(mesh.Load(&device, WOBBLETO_MEDIA_DIR "/Wob_Idles.X", MaterialDeviceObjects{}))) {
        state.SkipWithError("no character");
        return;
    }
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, 100, 0, -30);
    mesh.ComposePose(mesh.root, &at);
    mesh.SkinCharacter();
    const std::vector<VertexBodies> bodies = skin_vertex_bodies(mesh);
    const DrawnSkin skin = drawn_skin(mesh, bodies);
    const D3DXVECTOR3 pixel = project_to_desktop(s, D3DXVECTOR3(state.range(0) ? 100.0f : 130.0f, 2.5f, -30.0f));
    mouse_data mouse;
    for (auto _ : state) {
        pick_part(mouse, desktop_camera_of(s), bones, skin, pixel.x, pixel.y);
        benchmark::DoNotOptimize(mouse.picked_part);
    }
    state.SetLabel(std::to_string(skin.triangle_count) + " triangles, picked part " +
                   std::to_string(mouse.picked_part));
}
BENCHMARK(BM_PickingDrawnSkin)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
