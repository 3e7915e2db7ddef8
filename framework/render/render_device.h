// The rendering device: what the scene, the effects and the character model draw with.
//
// One device per process, made by the device framework (device_framework.h) on the main
// thread. A thread that draws holds the device current (MakeCurrent .. ReleaseCurrent);
// a second thread's MakeCurrent waits until the first lets go.
//
// Conventions are those of the maths types: row vectors, left-handed projections with depth
// 0..1, texture coordinates with (0, 0) at the top-left texel, pixels top row first.
//
//   device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
//   std::unique_ptr<MeshBuffer> mesh;
//   device->CreateMeshBuffer(vertex_count, index_count, &mesh);
//   mesh->SetVertices(0, vertices, vertex_count);
//   mesh->SetIndices(0, indices, index_count);
//   device->BeginScene(target);  device->Clear(0x00FFFFFF, 1.0f);
//   effect->Begin(&passes, 0); effect->BeginPass(0);       // or the fixed-function state
//   device->DrawIndexed(mesh.get(), first_index, index_count);
//   effect->EndPass(); effect->End();
//   device->EndScene();  device->GetRenderTargetData(target, pixels, pitch);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/maths/d3dx_math.h"
#include "framework/render/render_types.h"
#include "framework/result.h"

// What the device offers; the device-choice callbacks decide on it.
struct DeviceCaps {
    int pixel_shader_major = 0, pixel_shader_minor = 0;
    bool hardware_transform_and_lighting = false;
    bool post_pixel_shader_blending = false;  // blending into a texture of the back-buffer format
    bool reference_rasteriser = false;        // the slow reference rasteriser, not a normal driver
    std::string renderer;                     // for messages
};

// Texture pixels: faces x levels images of 32-bit texels in D3DFMT_A8R8G8B8 byte order
// (B, G, R, A), top row first, rows tightly packed. images[face * levels + level].
struct TextureImages {
    int width = 0, height = 0;
    int faces = 1;  // 1, or 6 for a cube (+X, -X, +Y, -Y, +Z, -Z)
    int levels = 1;
    std::vector<std::vector<std::uint8_t>> images;
};

class BaseTexture {
public:
    virtual ~BaseTexture() = default;
    virtual bool IsCube() const = 0;
    int width = 0, height = 0, levels = 0;
};
class Texture : public BaseTexture {
public:
    bool IsCube() const override { return false; }
};
class CubeTexture : public BaseTexture {
public:
    bool IsCube() const override { return true; }
};

// Vertex and index storage of one mesh, in the 32-byte vertex layout, 32-bit indices,
// triangle lists.
class MeshBuffer {
public:
    virtual ~MeshBuffer() = default;
    virtual HRESULT SetVertices(std::uint32_t first, const Vertex32* vertices, std::uint32_t count) = 0;
    virtual HRESULT SetIndices(std::uint32_t first, const std::uint32_t* indices, std::uint32_t count) = 0;
    std::uint32_t vertex_count = 0, index_count = 0;
};

// An off-screen colour target (X8R8G8B8) with its own depth buffer (D24X8).
class RenderTarget {
public:
    virtual ~RenderTarget() = default;
    int width = 0, height = 0;
};

// A linked GLSL program, made by the effects.
enum class UniformKind { Float, Vec2, Vec3, Vec4, Mat4, Int, Boolean, Sampler2D, SamplerCube, Other };
struct UniformInfo {
    std::string name;
    UniformKind kind = UniformKind::Other;
    int array_size = 1;
    int location = -1;
};
class ShaderProgram {
public:
    virtual ~ShaderProgram() = default;
    std::vector<UniformInfo> uniforms;  // the active ones
};

// One uniform's value for a draw: count elements of its kind from data (floats or ints),
// or a texture (null = the device's neutral texture: white, or mid-grey for cubes).
struct UniformValue {
    int location = -1;
    UniformKind kind = UniformKind::Other;
    int count = 1;
    const void* data = nullptr;
    const BaseTexture* texture = nullptr;
};

// Fixed state of one effect pass.
struct PassState {
    D3DCULL cull = D3DCULL_CCW;
    bool depth_test = true;
    bool depth_write = true;
    bool blend = false;
    D3DBLEND src_blend = D3DBLEND_SRCALPHA;
    D3DBLEND dest_blend = D3DBLEND_INVSRCALPHA;
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    virtual const DeviceCaps& GetCaps() const = 0;

    // Makes the device current on this thread, waiting (a few seconds at most) while another
    // thread holds it; nests on the same thread. False when it cannot be had.
    virtual bool MakeCurrent() = 0;
    virtual void ReleaseCurrent() = 0;

    // Resources
    virtual HRESULT CreateMeshBuffer(std::uint32_t vertex_count, std::uint32_t index_count,
                                     std::unique_ptr<MeshBuffer>* out) = 0;
    virtual HRESULT CreateTexture(const TextureImages& images, std::shared_ptr<Texture>* out) = 0;
    virtual HRESULT CreateCubeTexture(const TextureImages& images, std::shared_ptr<CubeTexture>* out) = 0;
    virtual HRESULT CreateRenderTarget(int width, int height, std::unique_ptr<RenderTarget>* out) = 0;
    // Compiles and links; on failure the log says why.
    virtual HRESULT CreateShaderProgram(const std::string& vertex_source, const std::string& fragment_source,
                                        std::unique_ptr<ShaderProgram>* out, std::string* log) = 0;

    // Scene
    virtual HRESULT BeginScene(RenderTarget* target) = 0;
    virtual HRESULT Clear(D3DCOLOR color, float depth) = 0;
    virtual HRESULT EndScene() = 0;
    // Copies the target into system memory: 32-bit B, G, R, X pixels, top row first,
    // pitch_pixels apart.
    virtual HRESULT GetRenderTargetData(RenderTarget* target, std::uint32_t* pixels, int pitch_pixels) = 0;

    // Programmable drawing (used by the effects): the program and its pass state for the
    // following draws; null returns to the fixed-function drawing.
    virtual void SetProgram(ShaderProgram* program, const PassState& state) = 0;
    virtual void SetUniforms(const UniformValue* values, std::size_t count) = 0;

    // Fixed-function drawing: a built-in program lit by the enabled directional lights.
    virtual void SetTransform(D3DTRANSFORMSTATETYPE state, const D3DXMATRIX* matrix) = 0;
    virtual void GetTransform(D3DTRANSFORMSTATETYPE state, D3DXMATRIX* matrix) const = 0;
    virtual HRESULT SetLight(int index, const D3DLIGHT9* light) = 0;
    virtual HRESULT LightEnable(int index, bool enable) = 0;
    virtual void SetMaterial(const D3DMATERIAL9* material) = 0;
    virtual void SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) = 0;
    virtual std::uint32_t GetRenderState(D3DRENDERSTATETYPE state) const = 0;
    // Stage and sampler 0 only; other stages are refused.
    virtual HRESULT SetTexture(int stage, BaseTexture* texture) = 0;
    virtual HRESULT SetTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t value) = 0;
    virtual HRESULT SetSamplerState(int sampler, D3DSAMPLERSTATETYPE type, std::uint32_t value) = 0;

    // Draws index_count indices (a multiple of 3) from first_index as triangles.
    virtual HRESULT DrawIndexed(MeshBuffer* mesh, std::uint32_t first_index, std::uint32_t index_count) = 0;
};

// Holds the device current on this thread for a scope.
class DeviceCurrentScope {
public:
    explicit DeviceCurrentScope(RenderDevice* device) : device_(device && device->MakeCurrent() ? device : nullptr) {}
    ~DeviceCurrentScope() {
        if (device_) device_->ReleaseCurrent();
    }
    DeviceCurrentScope(const DeviceCurrentScope&) = delete;
    DeviceCurrentScope& operator=(const DeviceCurrentScope&) = delete;
    explicit operator bool() const { return device_ != nullptr; }

private:
    RenderDevice* device_;
};
