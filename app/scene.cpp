/*
 * Does the scene's device work. Callbacks make the effect, the environment cube and the ambient
 * light when the device is created, set fixed render states on reset, and release the objects on
 * destroy. Each frame, scene_step places the model's root and builds a projection that shows only
 * the window's part of the desktop-wide view, then eases height and depth home. render_character
 * draws into an offscreen target and reads its pixels back for the window. All state lives in the
 * App_State_Record passed as the callbacks' context.
 */
#include "app/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/character_presentation.h"
#include "app/ragdoll_state.h"
#include "app/state_exchange.h"
#include "framework/formats/dds_reader.h"
#include "framework/windows/desktop_size.h"
#include "framework/render/environment_light.h"
#include "framework/render/device_resource_cache.h"
#include "framework/system/media_search.h"
#include "model/character_mesh.h"
#include "model/mesh_hierarchy.h"
#include "behaviour/wob_behavior.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

App_State_Record& state(void* user_context) { return *static_cast<App_State_Record*>(user_context); }

// One directional light for the fixed-function pipeline; its direction is normalised only when the
// light is set.
struct FixedLight {
    float direction[3];  // before normalising
    D3DCOLORVALUE diffuse;
};

// The lights of the fixed-function drawing, in device order.
constexpr FixedLight kFixedLights[] = {
    {{0, 0, 1}, {1.5f, 1.5f, 1.7f, 0}},
    {{1, -0.1f, 0.1f}, {1.5f, 2.5f, 1.7f, 0}},
    {{-1, -1, 0.1f}, {1.5f, 2.5f, 1.7f, 0}},
};

constexpr D3DCOLOR kColourKey = 0x00FFFFFF;
// The glide home runs only while the ragdoll's physics weight is below this value.
constexpr float kDriftWeightLimit = 0.1f;

// Finds a media file; when it cannot be used, the reason goes to the device's failure line.
std::string locate(App_State_Record& s, const char* name) {
    // Returns an empty path on failure and records "name: reason" in device_objects_error; callers
    // turn an empty path into E_NOTFOUND.
    std::string why;
    std::string path = find_media_file(name, &why);
    if (path.empty()) s.device_objects_error = std::string(name) + ": " + why;
    return path;
}

bool model_loaded(const App_State_Record& s) { return s.mesh && s.mesh->root; }

// Only with a model loaded: without one nothing is drawn.
void set_effect_parameters(App_State_Record& s) {
    // The model's root is used as the world matrix. If the view matrix cannot be inverted,
    // g_mViewInv keeps its previous value. view_projection is stored in the record as well as used
    // here.
    Effect& e = *s.effect;
    const D3DXVECTOR4 light(0, 0, 0, 1), light_color(1.5f, 1.5f, 1.5f, 1.5f);
    e.SetVector("g_vLight", &light);
    e.SetVector("g_vLightColor", &light_color);
    D3DXMATRIX view_inverse;
    if (D3DXMatrixInverse(&view_inverse, nullptr, &s.view_matrix)) e.SetMatrix("g_mViewInv", &view_inverse);
    D3DXMatrixMultiply(&s.view_projection, &s.view_matrix, &s.character_projection);
    const D3DXMATRIX& root = s.mesh->root->combined;  // where the whole character is drawn
    D3DXMATRIX world_view, world_view_projection;
    D3DXMatrixMultiply(&world_view, &root, &s.view_matrix);
    D3DXMatrixMultiply(&world_view_projection, &root, &s.view_projection);
    e.SetMatrix("g_mWorldView", &world_view);
    e.SetMatrix("g_mWorldViewProjection", &world_view_projection);
}

// The studio's ambient light as the effect's quadratic forms: a few numbers instead of a cube
// lookup per vertex. Order 2 blurs as much as the lookup did; a 16 x 16 level is plenty.
constexpr int kAmbientLightLevel = 2;
// On a read failure, or a file that is not a usable cube, the reason is printed and the effect's
// ambient matrices stay as they were. The level is min(2, levels - 1), so a cube with one level
// uses level 0.
void set_ambient_light(Effect& effect, const std::string& cube_path) {
    TextureImages cube;
    std::string error;
    D3DXMATRIX forms[3];
    if (!read_dds_file(cube_path, &cube, &error) ||
        !environment_light_forms(cube, std::min(kAmbientLightLevel, cube.levels - 1), forms)) {
        std::fprintf(stderr, "%s: no ambient light (%s)\n", cube_path.c_str(), error.empty() ? "not a cube" : error.c_str());
        return;
    }
    effect.SetMatrix("g_mAmbientRed", &forms[0]);
    effect.SetMatrix("g_mAmbientGreen", &forms[1]);
    effect.SetMatrix("g_mAmbientBlue", &forms[2]);
}

}  // namespace

bool IsDeviceAcceptable(const DeviceCaps& caps, D3DFORMAT, D3DFORMAT, bool, void* user_context) {
    // Devices without blending after the pixel shader are refused. Devices below pixel shader 1.1
    // are accepted with pixel_shader_ok cleared: version 1.0 clears it, while 2.0 keeps it.
    if (!caps.post_pixel_shader_blending) return false;
    if (caps.pixel_shader_major < 1 || (caps.pixel_shader_major == 1 && caps.pixel_shader_minor < 1))
        state(user_context).pixel_shader_ok = 0;
    return true;
}

bool ModifyDeviceSettings(DeviceSettings* settings, const DeviceCaps& caps, void* user_context) {
    App_State_Record& s = state(user_context);
    // The device is made on the main thread and drawn with on the character thread.
    settings->BehaviorFlags |= D3DCREATE_MULTITHREADED;
    if (!caps.hardware_transform_and_lighting) settings->BehaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Only on the first call: the reference-rasteriser warning, the desktop size query and the
    // desktop view.
    if (!s.device_settings_seen) {
        s.device_settings_seen = 1;
        if (settings->DeviceType == D3DDEVTYPE_REF) show_reference_rasteriser_warning();
        int width = s.screen_width, height = s.screen_height;  // kept without a desktop to ask
        query_desktop_size(&width, &height);
        set_desktop_view(s, width, height);
    }
    return true;
}

HRESULT OnCreateDevice(RenderDevice* device, void* user_context) {
    App_State_Record& s = state(user_context);
    // The record names the device before anything can fail, and OnDestroyDevice clears it. Each
    // failure returns early with device_objects_error set, either here, by locate, or by the
    // cached creators.
    s.device = device;
    s.device_objects_error.clear();
    HRESULT hr = CreateEffectPool(&s.effect_pool);
    if (FAILED(hr)) {
        s.device_objects_error = "the effect pool cannot be made";
        return hr;
    }
    std::string path = locate(s, "EffectParam.fx");
    if (path.empty()) return E_NOTFOUND;
    s.effect_flags = D3DXFX_NOT_CLONEABLE;
    hr = CreateEffectFromFileCached(device, path, s.effect_pool, s.effect_flags, &s.effect, &s.device_objects_error);
    if (FAILED(hr)) return hr;
    // The vertex layout is the device's one 32-byte layout (position, normal, texture
    // coordinate), so there is no declaration to make.
    path = locate(s, "lobbycube.dds");
    if (path.empty()) return E_NOTFOUND;
    hr = CreateCubeTextureFromFileCached(device, path, &s.environment_map, &s.device_objects_error);
    if (FAILED(hr)) return hr;
    s.effect->SetTexture("g_txEnvMap", s.environment_map);
    // The same cube file feeds both the texture and the ambient forms; a failure in the ambient
    // step does not fail device creation.
    set_ambient_light(*s.effect, path);
    return S_OK;
}

HRESULT OnResetDevice(RenderDevice* device, void*) {
    // Fixed states used by the fixed-function path. Texture stage 0 multiplies the texture's
    // colour by the current colour and its alpha by the diffuse alpha, with linear filtering.
    device->SetRenderState(D3DRS_LIGHTING, 1);
    device->SetRenderState(D3DRS_DITHERENABLE, 1);
    device->SetRenderState(D3DRS_SPECULARENABLE, 0);
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_AMBIENT, 0x99999999);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    return S_OK;
}

void OnLostDevice(void*) {}

// Releases the effect before its pool, and then forgets the device.
void OnDestroyDevice(void* user_context) {
    App_State_Record& s = state(user_context);
    s.effect.reset();
    s.effect_pool.reset();
    s.environment_map.reset();
    s.device = nullptr;
}

void register_device_callbacks(DeviceFramework& framework, App_State_Record& s) {
    framework.SetCallbackDeviceCreated(OnCreateDevice, &s);
    framework.SetCallbackDeviceReset(OnResetDevice, &s);
    framework.SetCallbackDeviceLost(OnLostDevice, &s);
    framework.SetCallbackDeviceDestroyed(OnDestroyDevice, &s);
}

void setup_fixed_function_lights(RenderDevice* device) {
    // With no device this does nothing. Otherwise lights 0 to 2 are set and enabled in
    // kFixedLights order.
    if (!device) return;
    for (int i = 0; i < static_cast<int>(std::size(kFixedLights)); ++i) {
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        const float* d = kFixedLights[i].direction;
        const D3DXVECTOR3 direction(d[0], d[1], d[2]);
        D3DXVec3Normalize(&light.Direction, &direction);
        light.Range = 5000.0f;
        light.Diffuse = kFixedLights[i].diffuse;
        device->SetLight(i, &light);
        device->LightEnable(i, true);
    }
}

void scene_step(App_State_Record& s) {
    D3DXMatrixIdentity(&s.world_matrix);
    if (model_loaded(s)) {
        // Only the translation row of the root is overwritten; its rotation and scale are left as
        // they are.
        D3DXMATRIX& root = s.mesh->root->TransformationMatrix;
        root._41 = s.character_position.x;
        root._42 = s.character_position.y;
        root._43 = s.character_position.z;
    }
    if (s.device) s.device->SetTransform(D3DTS_VIEW, &s.view_matrix);

    const D3DXVECTOR3 screen = project_to_desktop(s, s.character_position);
    s.character_screen_position = D3DXVECTOR2(screen.x, screen.y);

    // The window, centred on the character's pixel, shows exactly its part of the
    // desktop-wide view.
    const float half = s.screen_width * 0.5f;
    // For example, a screen width of 1920 gives a half of 960; a character at x 960 gives ax 0. A
    // window width of 256 gives w of about 0.133, so the frustum spans -0.133 to 0.133 around that
    // point.
    const float ax = (screen.x - half) / half, ay = -(screen.y - half) / half;
    const float w = static_cast<float>(s.character_window_width) / static_cast<float>(s.screen_width);
    D3DXMatrixPerspectiveOffCenterLH(&s.character_projection, ax - w, ax + w, ay - w, ay + w, s.near_plane,
                                     s.far_plane);
    if (s.device) s.device->SetTransform(D3DTS_PROJECTION, &s.character_projection);

    // Runs once after each request: the floor is placed, home is captured from the desktop camera,
    // and depth snaps to the character plane.
    if (s.home_capture_pending) {
        if (s.ragdoll) s.ragdoll->PlaceFloor();
        s.home_position = character_start_position(desktop_camera_of(s), s.screen_height);
        s.character_position.z = kCharacterPlaneZ;
        s.home_capture_pending = 0;
    }

    const float physics_weight = s.ragdoll ? s.ragdoll->physics_weight : 0.0f;
    // Height and depth glide back home; the sideways position is left to the walk, or a
    // pull home would hold every walk within a few body lengths and no walk would leave the screen.
    if (physics_weight < kDriftWeightLimit) {
        // k = exp(-t / 5), a 5 s time constant: at t = 0.016 s, k is about 0.9968, so the offset
        // from home shrinks by about 0.3 % each frame.
        const float k = std::exp(-2.0f * static_cast<float>(s.frame_time) / 10.0f);
        s.character_position.y = s.home_position.y + (s.character_position.y - s.home_position.y) * k;
        s.character_position.z = s.home_position.z + (s.character_position.z - s.home_position.z) * k;
    }
}

void render_character(App_State_Record& s, CharacterPresentation& p) {
    // Nothing is drawn or read back without a ragdoll, a device and a target, or when BeginScene
    // fails.
    if (!s.ragdoll || !s.device || !p.character_target) return;
    if (FAILED(s.device->BeginScene(p.character_target.get()))) return;
    s.device->Clear(kColourKey, 1.0f);
    // The ragdoll's update: contacts and sounds, mouse control, blending and bone output,
    // which also moves the character (by root motion while the animation leads).
    static const mouse_data no_mouse;
    // Without a behaviour, the ragdoll gets a default mouse_data.
    const mouse_data& mouse = s.behavior ? s.behavior->mouse : no_mouse;
    if (model_loaded(s)) {
        CCharacterMesh& mesh = *s.mesh;
        // The animated pose is composed before the ragdoll's update, which reads the mesh. The
        // ragdoll's requests may move the character before the final pose is composed and drawn.
        mesh.ComposeAnimated(mesh.root, &s.world_matrix);
        s.ragdoll->Update(&mesh, mouse, s.character_position);
        apply_ragdoll_requests(s);
        mesh.ComposePose(mesh.root, &s.world_matrix);
        if (s.effect) set_effect_parameters(s);
        mesh.Draw(s.device, character_draw_input(s));
    } else {
        s.ragdoll->Update(nullptr, mouse, s.character_position);  // without a model nothing is drawn
        apply_ragdoll_requests(s);
    }
    s.device->EndScene();
    // Copies the finished target into the frame pixels that present() hands to the character
    // window.
    s.device->GetRenderTargetData(p.character_target.get(), frame_pixels(p), p.width);
}
