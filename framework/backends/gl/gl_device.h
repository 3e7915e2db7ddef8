// The OpenGL 3.3 core rendering device on EGL.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/backends/gl/egl_context.h"
#include "framework/backends/gl/gl_api.h"
#include "framework/render/stateful_render_device.h"

// The device on the best EGL display there is, current on the calling thread; null with
// the reason in error when none can be made. A DeviceFactory.
std::unique_ptr<RenderDevice> create_gl_render_device(std::string* error);

// What GL objects need after the device: the context, to delete themselves on the right
// thread. Objects released where the context is not current are deleted at the next
// MakeCurrent; after the device is gone, with the context, nothing is left to delete.
struct GlContextShare {
    enum class Kind { Buffer, VertexArray, Texture, Framebuffer, Renderbuffer, Program };
    std::mutex mutex;
    bool alive = true;
    EGLContext context = EGL_NO_CONTEXT;
    std::vector<std::pair<Kind, GLuint>> pending;

    void release(Kind kind, GLuint name);
    void delete_pending();  // with the context current
};

class GlDevice final : public StatefulRenderDevice {
public:
    GlDevice() = default;
    ~GlDevice() override;
    // Makes the context and the device's own objects; current on this thread afterwards.
    bool init(std::string* error);

    const DeviceCaps& GetCaps() const override { return caps_; }
    bool MakeCurrent() override;
    void ReleaseCurrent() override;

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

private:
    struct FixedFunctionUniforms {
        GLint world = -1, view_projection = -1, lighting = -1, normalize = -1, light_count = -1,
              light_direction = -1, light_diffuse = -1, material_diffuse = -1, material_ambient = -1,
              material_emissive = -1, ambient = -1, texture = -1, color_stage = -1, alpha_stage = -1;
    };

    bool create_own_objects(std::string* error);
    void apply_pass_state(const PassState& state);
    bool build_fixed_program();
    bool prepare_fixed_function();

    EglContext egl_;
    std::shared_ptr<GlContextShare> share_;
    DeviceCaps caps_;
    bool clip_control_ = false;

    // Which thread holds the context, and how often.
    mutable std::mutex owner_mutex_;
    std::condition_variable owner_released_;
    std::thread::id owner_;
    int owner_depth_ = 0;

    // Own objects
    GLuint white_texture_ = 0, grey_cube_ = 0, sampler_ = 0;
    // Built at the first draw without an effect, which a normal run never makes.
    std::unique_ptr<ShaderProgram> fixed_program_;
    bool fixed_program_failed_ = false;
    FixedFunctionUniforms ff_;

    // State
    ShaderProgram* program_ = nullptr;  // null: fixed function
    RenderTarget* scene_target_ = nullptr;
    BaseTexture* stage_texture_ = nullptr;
    std::vector<std::uint32_t> readback_;
};
