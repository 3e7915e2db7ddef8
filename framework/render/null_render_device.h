// The null twin of the rendering device: keeps state, checks arguments, draws nothing.
// Read-back gives the last clear colour. For tests of code that draws, without a GPU.
#pragma once

#include <memory>

#include "framework/render/stateful_render_device.h"

// A RenderDevice that keeps every setting in public fields, so tests can read what the code under
// test set, including the base class's protected state made public by the using declarations.
class NullRenderDevice final : public StatefulRenderDevice {
public:
    NullRenderDevice();
    const DeviceCaps& GetCaps() const override { return caps; }
    // Always succeeds at once, so no thread ever waits and nesting needs no count.
    bool MakeCurrent() override { return true; }
    void ReleaseCurrent() override {}

    HRESULT CreateMeshBuffer(std::uint32_t vertex_count, std::uint32_t index_count, std::unique_ptr<MeshBuffer>* out) override;
    HRESULT CreateTexture(const TextureImages& images, std::shared_ptr<Texture>* out) override;
    HRESULT CreateCubeTexture(const TextureImages& images, std::shared_ptr<CubeTexture>* out) override;
    HRESULT CreateRenderTarget(int width, int height, std::unique_ptr<RenderTarget>* out) override;
    HRESULT CreateShaderProgram(const std::string& vertex_source, const std::string& fragment_source,
                                std::unique_ptr<ShaderProgram>* out, std::string* log) override;

    HRESULT BeginScene(RenderTarget* target) override;
    HRESULT Clear(D3DCOLOR color, float depth) override;
    HRESULT EndScene() override;
    HRESULT GetRenderTargetData(RenderTarget* target, std::uint32_t* pixels, int pitch_pixels) override;

    void SetProgram(ShaderProgram* program, const PassState& state) override;
    void SetUniforms(const UniformValue* values, std::size_t count) override;

    HRESULT SetTexture(int stage, BaseTexture* texture) override;
    HRESULT DrawIndexed(MeshBuffer* mesh, std::uint32_t first_index, std::uint32_t index_count) override;

    // What the tests look at.
    DeviceCaps caps;
    using StatefulRenderDevice::world, StatefulRenderDevice::view, StatefulRenderDevice::projection;
    using StatefulRenderDevice::lights, StatefulRenderDevice::light_enabled, StatefulRenderDevice::material;
    using StatefulRenderDevice::render_states, StatefulRenderDevice::stage_states, StatefulRenderDevice::sampler_states;
    // The last texture set on stage 0; it is not owned and is left as it is when that texture is
    // destroyed.
    BaseTexture* texture = nullptr;
    ShaderProgram* program = nullptr;
    // Counts successful DrawIndexed calls; refused draws are not counted.
    int draw_calls = 0;
    // The sum of the value counts passed to SetUniforms.
    int uniform_uploads = 0;
    // The last Clear colour, which GetRenderTargetData writes out with its alpha forced opaque.
    D3DCOLOR clear_color = 0;
    // Set by BeginScene and cleared by EndScene; DrawIndexed needs it set.
    bool in_scene = false;
};
