// The device framework's callback order and failure paths, on the real device, and the
// scene's device objects made from good, missing and broken media.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/backends/gl/gl_device.h"
#include "app/app_state.h"
#include "app/scene.h"
#include "framework/formats/dds_reader.h"
#include "framework/render/device_framework.h"
#include "framework/effects/effect.h"

namespace {

// Shared by every callback through the user pointer: each appends its name to calls, and the other
// three fields let a test make the objects' creation, their reset or the acceptance check fail.
struct Recorder {
    std::vector<std::string> calls;
    HRESULT created_result = S_OK;
    HRESULT reset_result = S_OK;
    bool acceptable = true;
};

Recorder& rec(void* p) { return *static_cast<Recorder*>(p); }

bool acceptable(const DeviceCaps& caps, D3DFORMAT, D3DFORMAT, bool, void* user) {
    // Caps without a renderer name record a different entry, so the expected call lists also prove
    // the caps were filled in.
    rec(user).calls.push_back(caps.renderer.empty() ? "acceptable?" : "acceptable");
    return rec(user).acceptable;
}
bool modify(DeviceSettings* settings, const DeviceCaps&, void* user) {
    // The device is created windowed, so a non-windowed settings record here marks settings not
    // passed through from CreateDevice.
    rec(user).calls.push_back(settings->Windowed ? "modify" : "modify?");
    return true;
}

// Registers all four lifetime callbacks on the framework, each with the same Recorder.
void record(DeviceFramework& f, Recorder& r) {
    f.SetCallbackDeviceCreated([](RenderDevice* d, void* u) {
        // A null device records an entry no expectation contains.
        rec(u).calls.push_back(d ? "created" : "created?");
        return rec(u).created_result;
    }, &r);
    f.SetCallbackDeviceReset([](RenderDevice*, void* u) {
        rec(u).calls.push_back("reset");
        return rec(u).reset_result;
    }, &r);
    f.SetCallbackDeviceLost([](void* u) { rec(u).calls.push_back("lost"); }, &r);
    f.SetCallbackDeviceDestroyed([](void* u) { rec(u).calls.push_back("destroyed"); }, &r);
}

using Calls = std::vector<std::string>;

TEST(DeviceFramework, CallsTheCallbacksInTheirOrder) {
    Recorder r;
    DeviceFramework f{create_gl_render_device};
    record(f, r);
    f.Init(false, false, true, true);
    ASSERT_EQ(f.CreateDevice(true, 200, 200, acceptable, modify, &r), S_OK);
    ASSERT_NE(f.GetDevice(), nullptr);
    EXPECT_EQ(r.calls, (Calls{"acceptable", "modify", "created", "reset"}));
    EXPECT_EQ(f.GetDeviceSettings().BackBufferWidth, 200);
    r.calls.clear();
    // A reset goes through lost and reset only; created is not called again.
    EXPECT_EQ(f.ResetDevice(), S_OK);
    EXPECT_EQ(r.calls, (Calls{"lost", "reset"}));
    r.calls.clear();
    f.Shutdown(0);
    f.Shutdown(0);  // once only
    // Shutdown runs lost before destroyed, the same pair a failed reset ends with.
    EXPECT_EQ(r.calls, (Calls{"lost", "destroyed"}));
    EXPECT_EQ(f.GetDevice(), nullptr);
}

TEST(DeviceFramework, FailingCallbacksAreReportedAndUndone) {
    struct Case {
        HRESULT created, reset;
        Calls calls;
        const char* message;
    };
    // A failing created callback is followed by destroyed alone, a failing reset by lost and then
    // destroyed, so what each callback that ran made is released.
    const Case cases[] = {
        {E_FAIL, S_OK, {"acceptable", "modify", "created", "destroyed"}, "Failed creating Direct3D device objects.\n"},
        {S_OK, E_FAIL, {"acceptable", "modify", "created", "reset", "lost", "destroyed"},
         "Failed resetting Direct3D device objects.\n"},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.created_result = c.created;
        r.reset_result = c.reset;
        // A new framework per case keeps one case's state out of the next.
        DeviceFramework f{create_gl_render_device};
        record(f, r);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(FAILED(f.CreateDevice(true, 200, 200, acceptable, modify, &r)));
        // stderr must hold exactly this one line and nothing else.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(f.GetDevice(), nullptr);
        EXPECT_EQ(r.calls, c.calls);
        r.calls.clear();
        // After a failed creation Shutdown finds nothing to tear down and calls no callback.
        f.Shutdown(0);
        EXPECT_TRUE(r.calls.empty());
    }
}

TEST(DeviceFramework, ARejectedDeviceMakesNoObjects) {
    Recorder r;
    r.acceptable = false;
    DeviceFramework f{create_gl_render_device};
    record(f, r);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(FAILED(f.CreateDevice(true, 200, 200, acceptable, modify, &r)));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("does not offer what the program needs"), std::string::npos);
    // Rejection stops before the settings hook or any device callback.
    EXPECT_EQ(r.calls, Calls{"acceptable"});
    EXPECT_EQ(f.GetDevice(), nullptr);
}

// Without any GL driver the program says so and goes on without a device.
TEST(DeviceFrameworkDeathTest, NoGlAtAllIsSaidClearly) {
    // The threadsafe style runs the child by starting the test binary again instead of forking, so
    // the child begins with no GL state from this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child points the EGL vendor list at a missing file so no GL driver loads, then exits 0
    // only if creation failed with no device and no callback ran; the pattern must match what it
    // wrote to stderr.
    EXPECT_EXIT(
        {
            setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
            Recorder r;
            DeviceFramework f{create_gl_render_device};
            record(f, r);
            const HRESULT hr = f.CreateDevice(true, 200, 200, acceptable, modify, &r);
            std::exit(FAILED(hr) && !f.GetDevice() && r.calls.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "No OpenGL 3.3 rendering device could be made .*The character will not be drawn");
}

// The scene's device objects from the media of a folder of the test's own.
class SceneMedia : public ::testing::Test {
protected:
    void SetUp() override {
        // Two levels down, so the media search's "../" and "../media/" find nothing either.
        root_ = std::filesystem::temp_directory_path() / ("wob_scene_media_" + std::to_string(getpid()));
        folder_ = root_ / "a" / "b";
        std::filesystem::create_directories(folder_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        // The working directory is restored before removal so the process does not sit inside a
        // deleted folder.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(root_);
    }
    void copy_media(const char* name) {
        // Copies from the build's media folder, overwriting any file left from an earlier step.
        std::filesystem::copy_file(std::filesystem::path(WOBBLETO_MEDIA_DIR) / name, folder_ / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Binary mode writes the bytes as given, so broken files reach the readers unchanged.
    void write(const char* name, const std::string& bytes) { std::ofstream(folder_ / name, std::ios::binary) << bytes; }

    // Makes the device with the scene's callbacks; what reached stderr.
    std::string create(App_State_Record& s, DeviceFramework& f) {
        register_device_callbacks(f, s);
        testing::internal::CaptureStderr();
        f.CreateDevice(true, 200, 200, IsDeviceAcceptable, ModifyDeviceSettings, &s);
        // Copied into the record so each test can check whether creation left a device.
        s.device = f.GetDevice();
        return testing::internal::GetCapturedStderr();
    }

    std::filesystem::path root_, folder_, old_;
};

TEST_F(SceneMedia, GoodMediaGiveTheEffectAndTheEnvironment) {
    copy_media("EffectParam.fx");
    copy_media("lobbycube.dds");
    App_State_Record s;
    DeviceFramework f{create_gl_render_device};
    EXPECT_EQ(create(s, f), "");
    ASSERT_NE(s.device, nullptr);
    ASSERT_TRUE(s.effect);
    ASSERT_TRUE(s.effect_pool);
    ASSERT_TRUE(s.environment_map);
    EXPECT_TRUE(s.environment_map->IsCube());
    EXPECT_EQ(s.effect_flags, D3DXFX_NOT_CLONEABLE);
    for (const char* name : {"g_vLight", "g_vLightColor", "g_mViewInv", "g_mWorldView", "g_mWorldViewProjection",
                             "g_txEnvMap", "g_txScene"})
        EXPECT_TRUE(s.effect->HasParameter(name)) << name;
    D3DXPARAMETER_DESC desc;
    s.effect->GetParameterDesc("g_mWorldView", &desc);
    EXPECT_TRUE(desc.Shared);
    EXPECT_EQ(s.pixel_shader_ok, 1);
    f.Shutdown(0);
    EXPECT_FALSE(s.effect);
    EXPECT_FALSE(s.environment_map);
    // Shutdown clears s.device although the test set it by hand, so the scene's callbacks reset it
    // on teardown.
    EXPECT_EQ(s.device, nullptr);
}

TEST_F(SceneMedia, MissingOrBrokenMediaFailTheDeviceWithAClearLine) {
    // Reads the real effect text once so cases can break it by a single edit.
    const std::string effect = [] {
        std::ifstream in(std::string(WOBBLETO_MEDIA_DIR) + "/EffectParam.fx");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::vector<std::uint8_t> cube_bytes;
    {
        std::ifstream in(std::string(WOBBLETO_MEDIA_DIR) + "/lobbycube.dds", std::ios::binary);
        cube_bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    TextureImages flat;
    flat.width = flat.height = 2;
    flat.images = {std::vector<std::uint8_t>(16, 200)};
    // Sixteen bytes are 2 by 2 texels of four bytes each; written out as DDS they give a readable
    // file that is not a cube.
    const std::vector<std::uint8_t> flat_bytes = write_dds(flat);
    // Keeps the first n bytes, clamped to the buffer's size, so size minus one makes a file one
    // byte short.
    auto bytes = [](const std::vector<std::uint8_t>& b, std::size_t n) {
        return std::string(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())));
    };
    std::string glsl_error = effect;
    // Dropping the closing parenthesis of the first void main() leaves the effect file's own
    // syntax whole but breaks its GLSL, so the failure comes from building a pass.
    glsl_error.replace(glsl_error.find("void main()"), 11, "void main(");

    struct Case {
        const char* what;
        const char* effect;  // null: missing
        std::string effect_text;
        const char* cube;  // null: missing
        std::string cube_bytes;
        const char* message;  // the reason, which names the file at fault and only that one
    };
    // Every case breaks or drops exactly one of the two files and keeps the other as shipped.
    const Case cases[] = {
        {"no effect", nullptr, "", "lobbycube.dds", bytes(cube_bytes, cube_bytes.size()),
         "EffectParam.fx: not found in the installation folder"},
        {"effect syntax", "EffectParam.fx", "effect 1\nparameter flaot x\n", "lobbycube.dds",
         bytes(cube_bytes, cube_bytes.size()), "EffectParam.fx: line 2: unknown parameter type \"flaot\""},
        {"effect glsl", "EffectParam.fx", glsl_error, "lobbycube.dds", bytes(cube_bytes, cube_bytes.size()),
         "EffectParam.fx: technique \"Skin\" pass \"Lit\" does not build"},
        {"empty effect", "EffectParam.fx", "", "lobbycube.dds", bytes(cube_bytes, cube_bytes.size()),
         "EffectParam.fx: the file does not start with \"effect 1\""},
        {"no cube", "EffectParam.fx", effect, nullptr, "", "lobbycube.dds: not found in the installation folder"},
        {"truncated cube", "EffectParam.fx", effect, "lobbycube.dds", bytes(cube_bytes, cube_bytes.size() - 1),
         "lobbycube.dds: the DDS file is truncated"},
        {"cube of text", "EffectParam.fx", effect, "lobbycube.dds", "hello", "lobbycube.dds: too short"},
        {"flat image", "EffectParam.fx", effect, "lobbycube.dds", bytes(flat_bytes, flat_bytes.size()),
         "lobbycube.dds: not a cube map"},
        {"cube of PNG bytes", "EffectParam.fx", effect, "lobbycube.dds", "\x89PNG\r\n\x1a\n",
         "lobbycube.dds: unreadable PNG header"},
        {"empty cube", "EffectParam.fx", effect, "lobbycube.dds", "", "lobbycube.dds: too short for a DDS header"},
    };
    for (const Case& c : cases) {
        // Both files are removed first so a case that leaves one missing does not see the previous
        // case's copy.
        std::filesystem::remove(folder_ / "EffectParam.fx");
        std::filesystem::remove(folder_ / "lobbycube.dds");
        if (c.effect) write(c.effect, c.effect_text);
        if (c.cube) write(c.cube, c.cube_bytes);
        App_State_Record s;
        DeviceFramework f{create_gl_render_device};
        const std::string err = create(s, f);
        // The framework says the described line; the reason waits for start-up to print after it.
        EXPECT_EQ(err, "Failed creating Direct3D device objects.\n") << c.what;
        // rfind at position 0 tests that the error starts with the expected reason; anything after
        // it is allowed.
        EXPECT_EQ(s.device_objects_error.rfind(c.message, 0), 0u) << c.what << ":\n" << s.device_objects_error;
        // The framework gives up the whole device when its objects fail, so the pointer copied
        // from it is null.
        EXPECT_EQ(s.device, nullptr) << c.what;
        EXPECT_FALSE(s.effect) << c.what;
        EXPECT_FALSE(s.environment_map) << c.what;
    }
}

}  // namespace
