// The OpenGL device on Mesa (llvmpipe here): read-back order, fixed-function and effect
// drawing, culling, cube-map orientation, argument checks and the hand-over between threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "framework/backends/gl/gl_device.h"
#include "tests/support/stand_in_shape.h"
#include "framework/formats/dds_cube_faces.h"
#include "framework/render/device_framework.h"
#include "framework/effects/effect.h"
#include "framework/render/texture_from_file.h"

namespace {

// Side of the square render target; every pixel index below is row * kSize + column, so (5, 5)
// sits near the top left.
constexpr int kSize = 222;
// Clear colour and mask: is_white compares only the low 24 bits, so whatever the read-back puts in
// the top byte never makes a cleared pixel count as drawn.
constexpr std::uint32_t kWhite = 0x00FFFFFF;

struct Rgb {
    int r, g, b;
};
// Unpacks 0x00RRGGBB and ignores the top byte, e.g. 0x00FE8040 gives {254, 128, 64}, the values
// the first test expects.
Rgb rgb(std::uint32_t p) { return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)}; }
bool is_white(std::uint32_t p) { return (p & kWhite) == kWhite; }

// A path that cannot be opened yields an empty string, which the tests assert against before using
// the text.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GlDeviceTest : public ::testing::Test {
protected:
    // Each test gets a fresh device and a kSize by kSize target; pixels is sized to match so draw
    // can read back with a pitch of kSize.
    void SetUp() override {
        std::string error;
        device = create_gl_render_device(&error);
        ASSERT_TRUE(device) << "no OpenGL device: " << error;
        ASSERT_EQ(device->CreateRenderTarget(kSize, kSize, &target), S_OK);
        pixels.assign(kSize * kSize, 0);
    }

    // Runs one frame: clear to white at depth 1, the body, end, then read back into the fixture's
    // pixels. The returned reference points at that shared buffer, so a caller that keeps an image
    // must copy it before the next draw.
    std::vector<std::uint32_t>& draw(const std::function<void()>& body) {
        EXPECT_EQ(device->BeginScene(target.get()), S_OK);
        device->Clear(kWhite, 1.0f);
        body();
        device->EndScene();
        EXPECT_EQ(device->GetRenderTargetData(target.get(), pixels.data(), kSize), S_OK);
        return pixels;
    }

    // The camera of the scene: the eye on -z looking at the origin, a narrow projection.
    void camera(D3DXMATRIX* view, D3DXMATRIX* projection) {
        // At near plane 20 the half-width is 222/1024, so at the origin, 1000 away, the view spans
        // 2 * 50 * 222/1024 ≈ 21.7 units over 222 pixels, 10.24 pixels per unit.
        D3DXVECTOR3 eye(0, 0, -1000), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(view, &eye, &at, &up);
        const float w = 222.0f / 1024.0f;
        D3DXMatrixPerspectiveOffCenterLH(projection, -w, w, -w, w, 20.0f, 9999.0f);
    }

    // On failure the EXPECT reports the compiler's error and a null pointer is returned; callers
    // that go on to use the effect assert on it first.
    std::shared_ptr<Effect> effect_from(const std::string& text) {
        std::shared_ptr<Effect> e;
        std::string error;
        EXPECT_EQ(CreateEffect(device.get(), text, "test.fx", nullptr, 0, &e, &error), S_OK) << error;
        return e;
    }

    // The world is identity, so world-view is the view alone; view times projection follows the
    // D3DX row-vector order. The inverse skips the determinant.
    void set_camera_parameters(Effect& e) {
        D3DXMATRIX view, projection, view_projection, view_inverse;
        camera(&view, &projection);
        D3DXMatrixMultiply(&view_projection, &view, &projection);
        D3DXMatrixInverse(&view_inverse, nullptr, &view);
        e.SetMatrix("g_mWorldView", &view);
        e.SetMatrix("g_mWorldViewProjection", &view_projection);
        e.SetMatrix("g_mViewInv", &view_inverse);
    }

    // Begin reports the pass count; every pass draws the mesh's whole index range. A failing
    // ASSERT here returns only from this helper.
    void run_passes(Effect& e, MeshBuffer* mesh) {
        unsigned passes = 0;
        ASSERT_EQ(e.Begin(&passes, 0), S_OK);
        for (unsigned p = 0; p < passes; ++p) {
            e.BeginPass(p);
            EXPECT_EQ(device->DrawIndexed(mesh, 0, mesh->index_count), S_OK);
            e.EndPass();
        }
        e.End();
    }

    // Members are destroyed in reverse order, so pixels and target go before the device that made
    // the target.
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<RenderTarget> target;
    std::vector<std::uint32_t> pixels;
};

// A triangle over the top half of the target, in clip space.
std::unique_ptr<MeshBuffer> top_half_triangle(RenderDevice& device) {
    // Clip-space corners used with identity transforms; z = 0.5 lies in front of the cleared depth
    // of 1, and the normal faces the viewer on -z.
    Vertex32 v[3] = {};
    const float corners[3][2] = {{-1, 1}, {1, 1}, {-1, 0}};
    for (int i = 0; i < 3; ++i) {
        v[i].position[0] = corners[i][0];
        v[i].position[1] = corners[i][1];
        v[i].position[2] = 0.5f;
        v[i].normal[2] = -1;
    }
    const std::uint32_t idx[3] = {0, 1, 2};
    std::unique_ptr<MeshBuffer> m;
    EXPECT_EQ(device.CreateMeshBuffer(3, 3, &m), S_OK);
    m->SetVertices(0, v, 3);
    m->SetIndices(0, idx, 3);
    return m;
}

TEST_F(GlDeviceTest, ReadBackStartsWithTheTopRow) {
    auto triangle = top_half_triangle(*device);
    D3DMATERIAL9 material;
    material.Ambient = {1.0f, 0.5f, 0.25f, 1};
    draw([&] {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &identity);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        device->SetMaterial(&material);
        device->DrawIndexed(triangle.get(), 0, 3);
    });
    // A coloured pixel at the top left shows row 0 is the top row; a bottom-up read would find
    // white here. Ambient white times the material gives 0.5 * 255 ≈ 128 green and 0.25 * 255 ≈ 64
    // blue.
    const Rgb top = rgb(pixels[5 * kSize + 5]);
    EXPECT_EQ(top.r, 254);  // kept below the colour key
    EXPECT_NEAR(top.g, 128, 1);
    EXPECT_NEAR(top.b, 64, 1);
    EXPECT_TRUE(is_white(pixels[(kSize - 5) * kSize + 5]));
    EXPECT_TRUE(is_white(pixels[5 * kSize + kSize - 5]));  // right of the diagonal

    // Into wider rows (an image with padding): the same rows, the padding untouched.
    const int pitch = kSize + 3;
    // Rows three pixels wider, each pre-filled with a marker, so any write into the padding shows
    // up as a changed value.
    std::vector<std::uint32_t> wide(static_cast<std::size_t>(pitch) * kSize, 0x12345678u);
    ASSERT_EQ(device->GetRenderTargetData(target.get(), wide.data(), pitch), S_OK);
    int moved = 0, padding_written = 0;
    for (int y = 0; y < kSize; ++y) {
        // moved counts image pixels that differ from the tight read; padding_written counts
        // markers overwritten.
        for (int x = 0; x < kSize; ++x) moved += wide[y * pitch + x] != pixels[y * kSize + x];
        for (int x = kSize; x < pitch; ++x) padding_written += wide[y * pitch + x] != 0x12345678u;
    }
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(padding_written, 0);
}

TEST_F(GlDeviceTest, FixedFunctionLightsShadeTheShapeBelowWhite) {
    std::unique_ptr<MeshBuffer> shape;
    ASSERT_EQ(make_stand_in_shape(device.get(), &shape), S_OK);
    D3DLIGHT9 light;
    light.Direction = D3DXVECTOR3(1, -1, 1);  // from the upper left, into the screen
    // Diffuse 2.5 times the material's 0.8 red gives 2.0, well past full, which is why the lit
    // pixel is expected at the saturated value.
    light.Diffuse = {2.5f, 2.5f, 2.5f, 0};
    device->SetLight(0, &light);
    device->LightEnable(0, true);
    D3DMATERIAL9 material;
    material.Diffuse = {0.8f, 0.4f, 0.2f, 1};
    draw([&] {
        D3DXMATRIX world, view, projection;
        D3DXMatrixIdentity(&world);
        camera(&view, &projection);
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetMaterial(&material);
        device->DrawIndexed(shape.get(), 0, shape->index_count);
    });
    int drawn = 0;
    // Non-white pixels are the shape's coverage; 2000 is a lower bound, not an exact area.
    for (std::uint32_t p : pixels) drawn += !is_white(p);
    EXPECT_GT(drawn, 2000);
    // Upper left of the body is lit, lower right in shadow (x, y of the 222 target).
    const Rgb lit = rgb(pixels[100 * kSize + 95]), dark = rgb(pixels[135 * kSize + 130]);
    EXPECT_GT(lit.r, dark.r + 40) << lit.r << " " << dark.r;
    EXPECT_EQ(lit.r, 254);  // saturated light stops short of the colour key
}

TEST_F(GlDeviceTest, SkinEffectDrawsAShadedShapeThatIsNeverPureWhite) {
    // The media directory comes from a compile definition; the effect file is the one the culling
    // test edits as well.
    const std::string text = read_text(std::string(WOBBLETO_MEDIA_DIR) + "/EffectParam.fx");
    ASSERT_FALSE(text.empty());
    auto effect = effect_from(text);
    ASSERT_TRUE(effect);
    std::shared_ptr<CubeTexture> cube;
    std::string error;
    ASSERT_EQ(CreateCubeTextureFromFile(device.get(), std::string(WOBBLETO_MEDIA_DIR) + "/lobbycube.dds", &cube, &error),
              S_OK)
        << error;
    effect->SetTexture("g_txEnvMap", cube);
    const D3DXVECTOR4 light(0, 0, 0, 1), color(1.5f, 1.5f, 1.5f, 1.5f);
    effect->SetVector("g_vLight", &light);
    effect->SetVector("g_vLightColor", &color);
    set_camera_parameters(*effect);
    std::unique_ptr<MeshBuffer> shape;
    ASSERT_EQ(make_stand_in_shape(device.get(), &shape), S_OK);

    // A very bright light must roll off, not reach the colour key.
    for (float brightness : {1.5f, 40.0f}) {
        const D3DXVECTOR4 c(brightness, brightness, brightness, 1);
        effect->SetVector("g_vLightColor", &c);
        draw([&] { run_passes(*effect, shape.get()); });
        // Only the green channel is tracked for the spread; every channel is checked against the
        // cap.
        int drawn = 0, darkest = 255, brightest = 0;
        for (std::uint32_t p : pixels) {
            if (is_white(p)) continue;
            ++drawn;
            const Rgb v = rgb(p);
            // Even at brightness 40 each channel of each drawn pixel must stay at 250 or below.
            EXPECT_LE(std::max({v.r, v.g, v.b}), 250);
            darkest = std::min(darkest, v.g);
            brightest = std::max(brightest, v.g);
        }
        EXPECT_GT(drawn, 2000) << brightness;
        EXPECT_TRUE(is_white(pixels[0]));
        EXPECT_FALSE(is_white(pixels[111 * kSize + 111]));  // the body at the centre
        // The spread is required only at brightness 1.5; at 40 only the cap and coverage are
        // checked.
        if (brightness < 2) {
            EXPECT_GT(brightest - darkest, 40) << "flat shading";
        }
    }
}

TEST_F(GlDeviceTest, CullingDropsOnlyTheFacesTurnedAway) {
    std::string text = read_text(std::string(WOBBLETO_MEDIA_DIR) + "/EffectParam.fx");
    // The text must hold exactly "cull ccw"; its 8 characters are what image_with replaces.
    ASSERT_NE(text.find("cull ccw"), std::string::npos);
    std::unique_ptr<MeshBuffer> shape;
    ASSERT_EQ(make_stand_in_shape(device.get(), &shape), S_OK);
    auto image_with = [&](const char* cull) {
        std::string t = text;
        // Only the first occurrence is replaced, so the edit touches one state line of the effect.
        t.replace(t.find("cull ccw"), 8, cull);
        auto e = effect_from(t);
        set_camera_parameters(*e);
        return draw([&] { run_passes(*e, shape.get()); });
    };
    // The lambda's deduced return type is a value, so each of the three images is a separate copy
    // of pixels.
    const std::vector<std::uint32_t> ccw = image_with("cull ccw");
    const std::vector<std::uint32_t> none = image_with("cull none");
    const std::vector<std::uint32_t> cw = image_with("cull cw");
    EXPECT_EQ(ccw, none);  // the shape's front faces turn clockwise on screen
    EXPECT_NE(cw, none);
}

TEST_F(GlDeviceTest, CubeTexturesAreSampledByTheDirectionTheirTexelsStandFor) {
    // Each texel holds its own direction: rgb = direction * 0.5 + 0.5.
    constexpr int kFace = 32;
    TextureImages cube;
    cube.width = cube.height = kFace;
    cube.faces = 6;
    for (int f = 0; f < 6; ++f) {
        std::vector<std::uint8_t> image(kFace * kFace * 4);
        for (int row = 0; row < kFace; ++row)
            for (int col = 0; col < kFace; ++col) {
                // Texel bytes are stored B, G, R, A, so byte 0 holds z and byte 2 holds x,
                // matching rgb() reading x back as red.
                const D3DXVECTOR3 d = cube_texel_direction(f, col, row, kFace);
                std::uint8_t* p = &image[(row * kFace + col) * 4];
                p[0] = static_cast<std::uint8_t>(std::lround((d.z * 0.5f + 0.5f) * 255));
                p[1] = static_cast<std::uint8_t>(std::lround((d.y * 0.5f + 0.5f) * 255));
                p[2] = static_cast<std::uint8_t>(std::lround((d.x * 0.5f + 0.5f) * 255));
                p[3] = 255;
            }
        cube.images.push_back(image);
    }
    std::shared_ptr<CubeTexture> texture;
    ASSERT_EQ(device->CreateCubeTexture(cube, &texture), S_OK);
    // The vertex stage passes positions through and the fragment samples the cube by g_vLight.xyz
    // at level 0, scaled by 0.99 so a full channel reads 252, not 255.
    auto e = effect_from(R"(effect 1
parameter texturecube g_txEnvMap
parameter float4 g_vLight
glsl vs
void main() { gl_Position = vec4(in_position, 1.0); }
endglsl
glsl fs
out vec4 c;
void main() { c = textureLod(g_txEnvMap, g_vLight.xyz, 0.0) * 0.99; }
endglsl
technique T
pass P
vertex vs
fragment fs
cull none
endpass
endtechnique
)");
    ASSERT_TRUE(e);
    e->SetTexture("g_txEnvMap", texture);
    std::unique_ptr<MeshBuffer> quad;
    Vertex32 v[4] = {};
    // Two triangles cover the whole clip square at z = 0; cull none makes their winding
    // irrelevant.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        v[i].position[0] = corners[i][0];
        v[i].position[1] = corners[i][1];
    }
    const std::uint32_t idx[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(device->CreateMeshBuffer(4, 6, &quad), S_OK);
    quad->SetVertices(0, v, 4);
    quad->SetIndices(0, idx, 6);
    // Six face axes, then three directions off every axis, each normalised before use; w is 0.
    const D3DXVECTOR3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
                                      {1, 0.5f, -0.3f}, {-0.2f, -0.7f, 0.6f}, {0.4f, 0.9f, 0.35f}};
    for (D3DXVECTOR3 d : directions) {
        D3DXVec3Normalize(&d, &d);
        const D3DXVECTOR4 dir(d.x, d.y, d.z, 0);
        e->SetVector("g_vLight", &dir);
        draw([&] { run_passes(*e, quad.get()); });
        const Rgb got = rgb(pixels[111 * kSize + 111]);
        // The tolerance of 8 allows for filtering and rounding. For (1, 0, 0): red ≈ 252, green
        // and blue ≈ 126.
        EXPECT_NEAR(got.r, (d.x * 0.5f + 0.5f) * 0.99f * 255, 8) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(got.g, (d.y * 0.5f + 0.5f) * 0.99f * 255, 8) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(got.b, (d.z * 0.5f + 0.5f) * 0.99f * 255, 8) << d.x << " " << d.y << " " << d.z;
    }
}

TEST_F(GlDeviceTest, RefusesOutOfRangeArguments) {
    std::unique_ptr<MeshBuffer> m;
    // Three vertices and six indices: the bounds below are checked against these counts.
    ASSERT_EQ(device->CreateMeshBuffer(3, 6, &m), S_OK);
    // Index 3 names a fourth vertex of a three-vertex buffer.
    const std::uint32_t past_end[3] = {0, 1, 3};
    EXPECT_EQ(m->SetIndices(0, past_end, 3), E_INVALIDARG);
    const std::uint32_t fine[3] = {0, 1, 2};
    // Start 4 plus 3 indices runs past the six slots.
    EXPECT_EQ(m->SetIndices(4, fine, 3), E_INVALIDARG);
    Vertex32 v[4] = {};
    // Start 1 plus 3 vertices runs past the three slots.
    EXPECT_EQ(m->SetVertices(1, v, 3), E_INVALIDARG);
    EXPECT_EQ(device->CreateMeshBuffer(0, 3, &m), E_INVALIDARG);
    device->BeginScene(target.get());
    ASSERT_EQ(device->CreateMeshBuffer(3, 6, &m), S_OK);
    EXPECT_EQ(device->DrawIndexed(m.get(), 3, 6), E_INVALIDARG);
    // Indices 0 to 4 lie inside the buffer, so this call is refused for its count alone.
    EXPECT_EQ(device->DrawIndexed(m.get(), 0, 4), E_INVALIDARG);
    EXPECT_EQ(device->DrawIndexed(m.get(), 0, 6), S_OK);
    device->EndScene();
    EXPECT_EQ(device->DrawIndexed(m.get(), 0, 6), E_INVALIDARG);  // outside a scene

    TextureImages wrong;
    wrong.width = wrong.height = 4;
    // One byte short of 4 × 4 pixels of 4 bytes each.
    wrong.images = {std::vector<std::uint8_t>(4 * 4 * 4 - 1)};
    std::shared_ptr<Texture> t;
    EXPECT_EQ(device->CreateTexture(wrong, &t), E_INVALIDARG);
    std::shared_ptr<CubeTexture> c;
    EXPECT_EQ(device->CreateCubeTexture(wrong, &c), E_INVALIDARG);
    // A pitch narrower than the target's width is refused.
    EXPECT_EQ(device->GetRenderTargetData(target.get(), pixels.data(), kSize - 1), E_INVALIDARG);
}

TEST_F(GlDeviceTest, AnotherThreadDrawsOnceTheFirstLetsGo) {
    auto triangle = top_half_triangle(*device);
    // Atomic because the other thread writes it while the main thread reads it.
    std::atomic<bool> got{false};
    std::thread other([&] {
        // An ASSERT failing inside the thread ends only the lambda, not the test.
        ASSERT_TRUE(device->MakeCurrent());  // waits for the main thread
        got = true;
        D3DMATERIAL9 material;
        material.Ambient = {0.5f, 0.5f, 0.5f, 1};
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &identity);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        device->SetMaterial(&material);
        draw([&] { device->DrawIndexed(triangle.get(), 0, 3); });
        device->ReleaseCurrent();
    });
    // While the main thread holds the device, the other thread's MakeCurrent must still be waiting
    // after 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(got);  // the device is still current here
    device->ReleaseCurrent();
    other.join();
    EXPECT_TRUE(got);
    // After join the other thread's read-back is visible here: ambient 0.5 gives red ≈ 128.
    EXPECT_NEAR(rgb(pixels[5 * kSize + 5]).r, 128, 1);
    // The main thread takes the device back before the fixture tears it down.
    ASSERT_TRUE(device->MakeCurrent());
}

}  // namespace
