/*
 * Implements the render device on OpenGL through an EGL context. Device objects own GL names and
 * hand them back through a shared GlContextShare. The share deletes them at once when the context
 * is current on the releasing thread, and otherwise queues them until the next MakeCurrent. One
 * thread at a time owns the context: MakeCurrent and ReleaseCurrent nest on that thread, and other
 * threads wait for the release. A scene binds a render target between BeginScene and EndScene.
 * Draws use the program set by SetProgram or, when none is set, the built-in program fed from the
 * D3D-style states, transforms, lights and material.
 */
#include "framework/backends/gl/gl_device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/render/device_framework.h"
#include "framework/backends/gl/fixed_function_program.h"

// Name 0 is GL's "no object" and is never queued. This takes the share's lock, so any thread may
// call it.
void GlContextShare::release(Kind kind, GLuint name) {
    if (name == 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (alive) pending.emplace_back(kind, name);  // else it went with the context
}

// Swaps the queue out under the lock and deletes outside it, so releases from other threads never
// wait on GL calls. The caller must have the share's context current.
void GlContextShare::delete_pending() {
    std::vector<std::pair<Kind, GLuint>> todo;
    {
        std::lock_guard<std::mutex> lock(mutex);
        todo.swap(pending);
    }
    for (auto& [kind, name] : todo) {
        switch (kind) {
        case Kind::Buffer: glDeleteBuffers(1, &name); break;
        case Kind::VertexArray: glDeleteVertexArrays(1, &name); break;
        case Kind::Texture: glDeleteTextures(1, &name); break;
        case Kind::Framebuffer: glDeleteFramebuffers(1, &name); break;
        case Kind::Renderbuffer: glDeleteRenderbuffers(1, &name); break;
        case Kind::Program: glDeleteProgram(name); break;
        }
    }
}

namespace {

using Kind = GlContextShare::Kind;

// Deletes at once when the context is current here, else at the next MakeCurrent.
void release_object(const std::shared_ptr<GlContextShare>& share, Kind kind, GLuint name) {
    // eglGetCurrentContext is per thread, so a release on a thread that does not hold the context
    // only queues the name for the next MakeCurrent.
    if (!share || name == 0) return;
    share->release(kind, name);
    if (eglGetCurrentContext() == share->context) share->delete_pending();
}

// A device object holding GL names, which it gives back to the context when it goes.
template <class Base>
class GlOwned : public Base {
public:
    explicit GlOwned(std::shared_ptr<GlContextShare> share) : share_(std::move(share)) {}

protected:
    void release(Kind kind, GLuint name) const { release_object(share_, kind, name); }

private:
    std::shared_ptr<GlContextShare> share_;
};

// One that holds a single name.
template <class Base, Kind kKind>
class GlNamed final : public GlOwned<Base> {
public:
    using GlOwned<Base>::GlOwned;
    // Hands the name back on destruction; 2D and cube textures both use Kind::Texture.
    ~GlNamed() override { this->release(kKind, name); }
    GLuint name = 0;
};

using GlTexture2D = GlNamed<Texture, Kind::Texture>;
using GlCubeTexture = GlNamed<CubeTexture, Kind::Texture>;
using GlProgram = GlNamed<ShaderProgram, Kind::Program>;

// vertex_count and index_count are set once at creation and bound every upload and every draw.
class GlMeshBuffer final : public GlOwned<MeshBuffer> {
public:
    using GlOwned::GlOwned;
    ~GlMeshBuffer() override {
        release(Kind::VertexArray, vao);
        release(Kind::Buffer, vbo);
        release(Kind::Buffer, ebo);
    }
    HRESULT SetVertices(std::uint32_t first, const Vertex32* vertices, std::uint32_t count) override {
        // Checking first before the subtraction keeps vertex_count - first from wrapping. For
        // example, vertex_count 10, first 8 and count 3 fails because 3 > 2.
        if (!vertices || first > vertex_count || count > vertex_count - first) return E_INVALIDARG;
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(first) * sizeof(Vertex32), GLsizeiptr(count) * sizeof(Vertex32), vertices);
        return S_OK;
    }
    HRESULT SetIndices(std::uint32_t first, const std::uint32_t* indices, std::uint32_t count) override {
        if (!indices || first > index_count || count > index_count - first) return E_INVALIDARG;
        // An index past the vertices would make the draw read outside the buffer.
        for (std::uint32_t i = 0; i < count; ++i)
            if (indices[i] >= vertex_count) return E_INVALIDARG;
        // Binding the vertex array also binds its element buffer, so the upload below goes to this
        // mesh's ebo. Unbinding afterwards stops later buffer binds from changing the array. Each
        // index is 4 bytes.
        glBindVertexArray(vao);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(first) * 4, GLsizeiptr(count) * 4, indices);
        glBindVertexArray(0);
        return S_OK;
    }
    GLuint vao = 0, vbo = 0, ebo = 0;
};

class GlRenderTarget final : public GlOwned<RenderTarget> {
public:
    using GlOwned::GlOwned;
    ~GlRenderTarget() override {
        release(Kind::Framebuffer, framebuffer);
        release(Kind::Renderbuffer, color);
        release(Kind::Renderbuffer, depth);
    }
    GLuint framebuffer = 0, color = 0, depth = 0;
};

// Accepts sides of 1..16384 and 1..15 levels. It needs exactly faces x levels images, stored face
// by face. Each level halves the size with a floor of 1, at 4 bytes a pixel. For example, 8 x 2
// with 4 levels needs 64, 16, 8 and 4 bytes.
bool images_fit(const TextureImages& images, int faces) {
    if (images.width <= 0 || images.height <= 0 || images.width > 16384 || images.height > 16384) return false;
    if (images.faces != faces || images.levels <= 0 || images.levels > 15) return false;
    if (images.images.size() != static_cast<std::size_t>(faces) * images.levels) return false;
    for (int f = 0; f < faces; ++f)
        for (int l = 0; l < images.levels; ++l) {
            const std::size_t w = std::max(1, images.width >> l), h = std::max(1, images.height >> l);
            if (images.images[f * images.levels + l].size() != w * h * 4) return false;
        }
    return true;
}

// MAX_LEVEL limits sampling to the uploaded levels, so a short mip chain still counts as complete.
// Cube maps clamp at edges and 2D textures repeat.
void set_texture_filters(GLenum target, int levels) {
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, target == GL_TEXTURE_CUBE_MAP ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, target == GL_TEXTURE_CUBE_MAP ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}

// Leaves the new texture bound on unit 0. Face f of a cube goes to POSITIVE_X + f, so images are
// ordered +X, -X, +Y, -Y, +Z, -Z. Pixels are 4 BGRA bytes, so rows always meet the 4-byte unpack
// alignment. Errors are left for the caller's glGetError.
GLuint upload_texture(const TextureImages& images, bool cube) {
    GLuint name = 0;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGenTextures(1, &name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(target, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows go up top row first: texture coordinate v = 0 is then the image's top, as the
    // model's coordinates expect, and cube faces keep their usual orientation.
    for (int f = 0; f < images.faces; ++f) {
        const GLenum face = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D;
        for (int l = 0; l < images.levels; ++l) {
            glTexImage2D(face, l, GL_RGBA8, std::max(1, images.width >> l), std::max(1, images.height >> l), 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, images.images[f * images.levels + l].data());
        }
    }
    set_texture_filters(target, images.levels);
    return name;
}

// On failure returns 0 and appends "vertex stage: " or "fragment stage: " plus the driver log. The
// buffer has at least one byte so it is writable when the reported length is 0, and c_str() cuts
// it at the log's terminator.
GLuint compile_shader(GLenum type, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string text_log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text_log.data());
        if (log) *log += (type == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ") + std::string(text_log.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Types without a case, such as integer vectors or other matrix shapes, map to Other, which
// SetUniforms skips.
UniformKind uniform_kind(GLenum type) {
    switch (type) {
    case GL_FLOAT: return UniformKind::Float;
    case GL_FLOAT_VEC2: return UniformKind::Vec2;
    case GL_FLOAT_VEC3: return UniformKind::Vec3;
    case GL_FLOAT_VEC4: return UniformKind::Vec4;
    case GL_FLOAT_MAT4: return UniformKind::Mat4;
    case GL_INT: return UniformKind::Int;
    case GL_BOOL: return UniformKind::Boolean;
    case GL_SAMPLER_2D: return UniformKind::Sampler2D;
    case GL_SAMPLER_CUBE: return UniformKind::SamplerCube;
    default: return UniformKind::Other;
    }
}

// Any factor without a case maps to GL_ONE, D3DBLEND_ONE included.
GLenum blend_factor(std::uint32_t d3d) {
    switch (d3d) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
    }
}

// D3DCOLOR packs A, R, G, B from the high byte down. For example, 0x80FF0000 gives red 1, green 0,
// blue 0 and alpha 128/255, about 0.5.
void color_of(D3DCOLOR c, float out[4]) {
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Culling names the turn of the faces to drop as seen on screen. The read-back shows GL's
// window space the right way up, so GL's counter-clockwise is the screen's too.
void apply_cull(std::uint32_t cull) {
    // D3DCULL_CCW drops GL front faces, which are counter-clockwise, and any other mode but NONE
    // drops back faces.
    if (cull == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(cull == D3DCULL_CCW ? GL_FRONT : GL_BACK);
}

template <typename T>
T* as(BaseTexture* t) {
    return dynamic_cast<T*>(t);
}

}  // namespace

std::unique_ptr<RenderDevice> create_gl_render_device(std::string* error) {
    // Mesa's software rasteriser: a 222 x 222 target is too small for its worker threads to
    // pay for their hand-offs (measured: less time and processor in the drawing thread
    // alone). A user's own setting stands; GPU drivers ignore it.
    setenv("LP_NUM_THREADS", "0", 0);
    auto device = std::make_unique<GlDevice>();
    std::string why;
    // On failure init has already torn down whatever it made, so the device is simply dropped.
    if (!device->init(&why)) {
        if (error) *error = why;
        return nullptr;
    }
    return device;
}

GlDevice::~GlDevice() {
    // share_ is null when init failed, and init then also destroyed the context, so there is
    // nothing to free.
    if (!share_) return;
    // The context goes with the device; whatever still holds an object has nothing to free.
    if (MakeCurrent()) {
        fixed_program_.reset();
        GLuint textures[] = {white_texture_, grey_cube_};
        glDeleteTextures(2, textures);
        glDeleteSamplers(1, &sampler_);
        share_->delete_pending();
    }
    {
        // This runs under the share's lock, so a release racing on another thread either lands
        // before the clear or sees alive false and queues nothing.
        std::lock_guard<std::mutex> lock(share_->mutex);
        share_->alive = false;
        share_->pending.clear();
    }
    destroy_egl_context(&egl_);
}

bool GlDevice::init(std::string* error) {
    // create_egl_context leaves the context current on this thread, which is why the device starts
    // owned here with depth 1; that thread holds it until a matching ReleaseCurrent.
    if (!create_egl_context(&egl_, error)) return false;
    share_ = std::make_shared<GlContextShare>();
    share_->context = egl_.context;
    owner_ = std::this_thread::get_id();
    owner_depth_ = 1;

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    caps_.renderer = std::string(renderer ? renderer : "?") + ", OpenGL " + (version ? version : "?");
    // GLSL 3.30 offers everything shader model 3 does.
    caps_.pixel_shader_major = 3;
    caps_.pixel_shader_minor = 0;
    caps_.hardware_transform_and_lighting = true;
    caps_.post_pixel_shader_blending = true;
    // Mesa's softpipe is its slow reference rasteriser; llvmpipe is a normal driver.
    caps_.reference_rasteriser = renderer && std::strstr(renderer, "softpipe") != nullptr;

    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    GLint extension_count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extension_count);
    // Clip control is core from OpenGL 4.5; below that, the extension list is scanned until the
    // first match.
    clip_control_ = major > 4 || (major == 4 && minor >= 5);
    for (GLint i = 0; i < extension_count && !clip_control_; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        clip_control_ = e && std::strcmp(e, "GL_ARB_clip_control") == 0;
    }
    // The maths types make projections with depth 0..1; without clip control the depth
    // range still works, with half the precision. The upper-left origin stores a target's
    // top row first, as windows and images want it, so a read-back needs no flip (facing
    // and culling are unchanged: GL negates the area sign with it).
    if (clip_control_) glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);

    // The usual defaults of a fresh device.
    render_states[D3DRS_ZENABLE] = 1;
    render_states[D3DRS_ZWRITEENABLE] = 1;
    render_states[D3DRS_CULLMODE] = D3DCULL_CCW;
    render_states[D3DRS_LIGHTING] = 1;
    render_states[D3DRS_DITHERENABLE] = 0;
    render_states[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    render_states[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    stage_states[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    stage_states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    stage_states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    stage_states[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    stage_states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    stage_states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Point filtering by default. prepare_fixed_function maps POINT to GL nearest filtering and
    // every other value to linear.
    sampler_states[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    sampler_states[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    material.Diffuse = {1, 1, 1, 1};

    // Undoes init so the destructor returns at once, since share_ is null.
    if (!create_own_objects(error)) {
        share_.reset();
        destroy_egl_context(&egl_);
        return false;
    }
    return true;
}

// glGetError is read once after all the calls, so an error from either upload or from making the
// sampler fails the whole step. The comma expression sets *error and yields false.
bool GlDevice::create_own_objects(std::string* error) {
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Untextured draws sample white (a texture stage without a texture gives white) and an
    // absent environment a neutral grey.
    TextureImages white;
    white.width = white.height = 1;
    white.images = {{255, 255, 255, 255}};
    white_texture_ = upload_texture(white, false);
    TextureImages grey;
    grey.width = grey.height = 1;
    grey.faces = 6;
    for (int f = 0; f < 6; ++f) grey.images.push_back({128, 128, 128, 255});
    grey_cube_ = upload_texture(grey, true);
    glGenSamplers(1, &sampler_);
    return glGetError() == GL_NO_ERROR || (*error = "GL error while making the device's objects", false);
}

// Builds once and caches the result. A failure is cached too, so a broken build is reported once
// and not retried on every draw. Uniforms the compiler dropped get location -1, which GL ignores
// when set.
bool GlDevice::build_fixed_program() {
    if (fixed_program_) return true;
    if (fixed_program_failed_) return false;
    std::string log;
    if (FAILED(CreateShaderProgram(kFixedFunctionVertexSource, kFixedFunctionFragmentSource, &fixed_program_, &log))) {
        std::fprintf(stderr, "The built-in drawing program does not build; draws without an effect are left out: %s\n",
                     log.c_str());
        fixed_program_failed_ = true;
        return false;
    }
    // The cast holds because CreateShaderProgram only ever produces GlProgram objects.
    const GLuint p = static_cast<GlProgram*>(fixed_program_.get())->name;
    auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
    ff_.world = at("u_world");
    ff_.view_projection = at("u_view_projection");
    ff_.lighting = at("u_lighting");
    ff_.normalize = at("u_normalize");
    ff_.light_count = at("u_light_count");
    ff_.light_direction = at("u_light_direction");
    ff_.light_diffuse = at("u_light_diffuse");
    ff_.material_diffuse = at("u_material_diffuse");
    ff_.material_ambient = at("u_material_ambient");
    ff_.material_emissive = at("u_material_emissive");
    ff_.ambient = at("u_ambient");
    ff_.texture = at("u_texture");
    ff_.color_stage = at("u_color_stage");
    ff_.alpha_stage = at("u_alpha_stage");
    return true;
}

// On the owning thread this only raises the depth, and each call needs one ReleaseCurrent. Another
// thread waits up to 5 seconds for the owner to become none, and otherwise fails. When it succeeds
// it owns the context with depth 1 and deletes names queued while no one had the context here.
bool GlDevice::MakeCurrent() {
    const auto me = std::this_thread::get_id();
    {
        std::unique_lock<std::mutex> lock(owner_mutex_);
        if (owner_ == me) {
            ++owner_depth_;
            return true;
        }
        // A character thread that is ending lets go within its teardown.
        if (!owner_released_.wait_for(lock, std::chrono::seconds(5), [&] { return owner_ == std::thread::id(); }))
            return false;
        // A failure here leaves the context unowned, and the waiting thread returns false.
        if (!make_egl_context_current(egl_)) return false;
        owner_ = me;
        owner_depth_ = 1;
    }
    // This runs after owner_mutex_ is released; it takes only the share's mutex.
    share_->delete_pending();
    return true;
}

// Does nothing on a thread that does not own the context. Only the outermost release flushes,
// detaches and wakes waiters: after two MakeCurrent calls, the second ReleaseCurrent detaches.
void GlDevice::ReleaseCurrent() {
    std::lock_guard<std::mutex> lock(owner_mutex_);
    if (owner_ != std::this_thread::get_id()) return;
    if (--owner_depth_ > 0) return;
    // Flushing submits this thread's queued commands before another thread takes over the context.
    glFlush();
    release_egl_context(egl_);
    owner_ = std::thread::id();
    owner_released_.notify_all();
}

HRESULT GlDevice::CreateMeshBuffer(std::uint32_t vertex_count, std::uint32_t index_count,
                                   std::unique_ptr<MeshBuffer>* out) {
    // Counts are limited to 1..2^24 (16,777,216) vertices and indices.
    constexpr std::uint32_t kMaxElements = 1u << 24;
    if (!out || vertex_count == 0 || index_count == 0 || vertex_count > kMaxElements || index_count > kMaxElements)
        return E_INVALIDARG;
    auto m = std::make_unique<GlMeshBuffer>(share_);
    m->vertex_count = vertex_count;
    m->index_count = index_count;
    glGenVertexArrays(1, &m->vao);
    glGenBuffers(1, &m->vbo);
    glGenBuffers(1, &m->ebo);
    glBindVertexArray(m->vao);
    glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
    // Vertices start zeroed and indices at 0, so a draw before the upload stays in bounds.
    std::vector<std::uint8_t> zero(std::max<std::size_t>(vertex_count * sizeof(Vertex32), index_count * 4u), 0);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertex_count) * sizeof(Vertex32), zero.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(index_count) * 4, zero.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Attributes 0, 1 and 2 are 3, 3 and 2 floats at byte offsets 0, 12 and 24, the layout the
    // built-in vertex shader declares.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex32), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex32), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex32), reinterpret_cast<void*>(24));
    glBindVertexArray(0);
    // On error, m is destroyed on return and its destructor hands the three names back through the
    // share.
    if (glGetError() != GL_NO_ERROR) return E_OUTOFMEMORY;
    *out = std::move(m);
    return S_OK;
}

HRESULT GlDevice::CreateTexture(const TextureImages& images, std::shared_ptr<Texture>* out) {
    // Only single-face images pass. If the upload reports a GL error, the texture's destructor
    // releases its name.
    if (!out || !images_fit(images, 1)) return E_INVALIDARG;
    auto t = std::make_shared<GlTexture2D>(share_);
    t->width = images.width;
    t->height = images.height;
    t->levels = images.levels;
    t->name = upload_texture(images, false);
    if (glGetError() != GL_NO_ERROR) return E_OUTOFMEMORY;
    *out = std::move(t);
    return S_OK;
}

HRESULT GlDevice::CreateCubeTexture(const TextureImages& images, std::shared_ptr<CubeTexture>* out) {
    // Cube faces must also be square.
    if (!out || !images_fit(images, 6) || images.width != images.height) return E_INVALIDARG;
    auto t = std::make_shared<GlCubeTexture>(share_);
    t->width = t->height = images.width;
    t->levels = images.levels;
    t->name = upload_texture(images, true);
    if (glGetError() != GL_NO_ERROR) return E_OUTOFMEMORY;
    *out = std::move(t);
    return S_OK;
}

HRESULT GlDevice::CreateRenderTarget(int width, int height, std::unique_ptr<RenderTarget>* out) {
    // Each side is limited to 1..8192. Colour is RGBA8 and depth is 24-bit, with no stencil.
    if (!out || width <= 0 || height <= 0 || width > 8192 || height > 8192) return E_INVALIDARG;
    auto t = std::make_unique<GlRenderTarget>(share_);
    t->width = width;
    t->height = height;
    glGenRenderbuffers(1, &t->color);
    glBindRenderbuffer(GL_RENDERBUFFER, t->color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &t->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &t->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // On an incomplete framebuffer, t is destroyed and its three names go back through the share.
    if (!complete) return E_FAIL;
    *out = std::move(t);
    return S_OK;
}

HRESULT GlDevice::CreateShaderProgram(const std::string& vertex_source, const std::string& fragment_source,
                                      std::unique_ptr<ShaderProgram>* out, std::string* log) {
    if (!out) return E_INVALIDARG;
    // The fragment stage compiles only when the vertex stage succeeded, so log gets at most one
    // compile error.
    GLuint vs = compile_shader(GL_VERTEX_SHADER, vertex_source, log);
    GLuint fs = vs ? compile_shader(GL_FRAGMENT_SHADER, fragment_source, log) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return E_FAIL;
    }
    auto p = std::make_unique<GlProgram>(share_);
    p->name = glCreateProgram();
    glAttachShader(p->name, vs);
    glAttachShader(p->name, fs);
    glLinkProgram(p->name);
    // Shaders are deleted right after linking; GL keeps them until they are detached from the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(p->name, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(p->name, GL_INFO_LOG_LENGTH, &length);
        std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(p->name, length, nullptr, text.data());
        if (log) *log += "link: " + std::string(text.c_str());
        // p is destroyed on this return, which releases the program name.
        return E_FAIL;
    }
    GLint count = 0;
    glGetProgramiv(p->name, GL_ACTIVE_UNIFORMS, &count);
    // Each active uniform is stored under its base name. An array reported as
    // "u_light_direction[0]" is stored as "u_light_direction" with GL's array size, and looking up
    // the base name gives element 0's location. Names over 255 characters are cut short.
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p->name, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        UniformInfo u;
        u.name.assign(name, static_cast<std::size_t>(length));
        if (auto bracket = u.name.find('['); bracket != std::string::npos) u.name.resize(bracket);
        u.kind = uniform_kind(type);
        u.array_size = size;
        u.location = glGetUniformLocation(p->name, u.name.c_str());
        p->uniforms.push_back(std::move(u));
    }
    *out = std::move(p);
    return S_OK;
}

HRESULT GlDevice::BeginScene(RenderTarget* target) {
    auto* t = dynamic_cast<GlRenderTarget*>(target);
    // One scene at a time: a second BeginScene before EndScene fails. The viewport covers the
    // whole target.
    if (!t || scene_target_) return E_FAIL;
    scene_target_ = t;
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    glViewport(0, 0, t->width, t->height);
    return S_OK;
}

HRESULT GlDevice::Clear(D3DCOLOR color, float depth) {
    if (!scene_target_) return E_FAIL;
    float c[4];
    color_of(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(depth);
    // Depth and colour writes are switched on first, because GL's clear obeys the masks a pass may
    // have left off.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return S_OK;
}

HRESULT GlDevice::EndScene() {
    if (!scene_target_) return E_FAIL;
    // The framebuffer stays bound; only the scene record is cleared, so draws fail until the next
    // BeginScene.
    scene_target_ = nullptr;
    return S_OK;
}

HRESULT GlDevice::GetRenderTargetData(RenderTarget* target, std::uint32_t* pixels, int pitch_pixels) {
    auto* t = dynamic_cast<GlRenderTarget*>(target);
    // pitch_pixels is the caller's row stride in pixels and must be at least the width. BGRA with
    // 8_8_8_8_REV puts blue in the low byte, so each uint32 reads 0xAARRGGBB, the D3DCOLOR order.
    if (!t || !pixels || pitch_pixels < t->width) return E_INVALIDARG;
    const std::size_t row = static_cast<std::size_t>(t->width);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (clip_control_) {
        // Rows are stored top first: straight into the caller's rows.
        glPixelStorei(GL_PACK_ROW_LENGTH, pitch_pixels);
        glReadPixels(0, 0, t->width, t->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    } else {
        // readback_ is kept between calls so its memory is reused. Rows are flipped below: for a
        // height of 4, caller row 0 takes GL row 3.
        readback_.resize(row * static_cast<std::size_t>(t->height));
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(0, 0, t->width, t->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, readback_.data());
    }
    // Restores the read binding to the open scene's target, or to the default framebuffer outside
    // a scene.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_target_ ? static_cast<GlRenderTarget*>(scene_target_)->framebuffer : 0);
    if (glGetError() != GL_NO_ERROR) return E_FAIL;
    if (clip_control_) return S_OK;
    // Without clip control GL's rows run bottom up.
    for (int y = 0; y < t->height; ++y)
        std::memcpy(pixels + static_cast<std::size_t>(y) * pitch_pixels,
                    readback_.data() + (t->height - 1 - y) * row, row * 4);
    return S_OK;
}

void GlDevice::apply_pass_state(const PassState& state) {
    apply_cull(state.cull);
    if (state.depth_test) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    // LEQUAL lets a later pass at the same depth draw over an earlier one.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(state.depth_write ? GL_TRUE : GL_FALSE);
    if (state.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(blend_factor(state.src_blend), blend_factor(state.dest_blend));
    } else {
        glDisable(GL_BLEND);
    }
}

void GlDevice::SetProgram(ShaderProgram* program, const PassState& state) {
    // The sampler object on unit 0 is unbound, so the program's textures use their own filters.
    // Anything other than a GlProgram, null included, clears program_ so the next draw uses the
    // built-in program. In that case the GL program and pass state are left as they were.
    program_ = program;
    glBindSampler(0, 0);
    if (auto* p = dynamic_cast<GlProgram*>(program)) {
        glUseProgram(p->name);
        apply_pass_state(state);
    } else {
        program_ = nullptr;
    }
}

void GlDevice::SetUniforms(const UniformValue* values, std::size_t count) {
    if (!program_) return;
    // Texture units are handed out from 0 in the order of the sampler entries within this one
    // call. A sampler with no texture, or with a texture of the wrong kind, gets the white 2D
    // texture or the grey cube. Entries at location -1, and non-sampler entries without data, are
    // skipped. Unit 0 is left active at the end.
    GLint unit = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const UniformValue& v = values[i];
        const auto* f = static_cast<const GLfloat*>(v.data);
        const auto* n = static_cast<const GLint*>(v.data);
        const bool needs_data = v.kind != UniformKind::Sampler2D && v.kind != UniformKind::SamplerCube;
        if (v.location < 0 || (needs_data && !v.data)) continue;
        switch (v.kind) {
        case UniformKind::Float: glUniform1fv(v.location, v.count, f); break;
        case UniformKind::Vec2: glUniform2fv(v.location, v.count, f); break;
        case UniformKind::Vec3: glUniform3fv(v.location, v.count, f); break;
        case UniformKind::Vec4: glUniform4fv(v.location, v.count, f); break;
        // Rows of the maths type become GL's columns: "M * v" in GLSL is "v * M" here.
        case UniformKind::Mat4: glUniformMatrix4fv(v.location, v.count, GL_FALSE, f); break;
        case UniformKind::Int:
        case UniformKind::Boolean: glUniform1iv(v.location, v.count, n); break;
        case UniformKind::Sampler2D: {
            auto* t = dynamic_cast<const GlTexture2D*>(v.texture);
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, t ? t->name : white_texture_);
            glUniform1i(v.location, unit++);
            break;
        }
        case UniformKind::SamplerCube: {
            auto* t = dynamic_cast<const GlCubeTexture*>(v.texture);
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_CUBE_MAP, t ? t->name : grey_cube_);
            glUniform1i(v.location, unit++);
            break;
        }
        case UniformKind::Other: break;
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

HRESULT GlDevice::SetTexture(int stage, BaseTexture* texture) {
    // Only stage 0 and non-cube textures are accepted. The texture is only recorded;
    // prepare_fixed_function binds it at the next built-in draw. Null clears it, so the draw
    // samples white.
    if (stage != 0) return E_INVALIDARG;
    if (texture && texture->IsCube()) return E_INVALIDARG;
    stage_texture_ = texture;
    return S_OK;
}

bool GlDevice::prepare_fixed_function() {
    // Sets all of the built-in program's state from the current D3D-style states before each draw
    // that has no program of its own.
    if (!build_fixed_program()) return false;
    const GLuint p = static_cast<GlProgram*>(fixed_program_.get())->name;
    glUseProgram(p);
    PassState state;
    state.cull = static_cast<D3DCULL>(render_states[D3DRS_CULLMODE]);
    state.depth_test = render_states[D3DRS_ZENABLE] != 0;
    state.depth_write = render_states[D3DRS_ZWRITEENABLE] != 0;
    state.blend = render_states[D3DRS_ALPHABLENDENABLE] != 0;
    state.src_blend = static_cast<D3DBLEND>(render_states[D3DRS_SRCBLEND]);
    state.dest_blend = static_cast<D3DBLEND>(render_states[D3DRS_DESTBLEND]);
    apply_pass_state(state);

    D3DXMATRIX view_projection;
    // Row-vector order, view then projection. With the row-to-column transpose of the uniforms,
    // the shader's u_view_projection * (u_world * v) equals v x world x view x projection.
    D3DXMatrixMultiply(&view_projection, &view, &projection);
    glUniformMatrix4fv(ff_.world, 1, GL_FALSE, &world.m[0][0]);
    glUniformMatrix4fv(ff_.view_projection, 1, GL_FALSE, &view_projection.m[0][0]);
    glUniform1i(ff_.lighting, render_states[D3DRS_LIGHTING] != 0);
    glUniform1i(ff_.normalize, render_states[D3DRS_NORMALIZENORMALS] != 0);
    GLfloat directions[kMaxLights * 3], diffuse[kMaxLights * 4];
    int count = 0;
    // Only enabled directional lights are packed, in index order, into the first count slots;
    // enabling lights 0 and 3 makes them shader lights 0 and 1. Directions are normalised because
    // the shader dots them with the normal directly.
    for (int i = 0; i < kMaxLights; ++i) {
        if (!light_enabled[i] || lights[i].Type != D3DLIGHT_DIRECTIONAL) continue;
        D3DXVECTOR3 d = lights[i].Direction;
        D3DXVec3Normalize(&d, &d);
        directions[count * 3 + 0] = d.x;
        directions[count * 3 + 1] = d.y;
        directions[count * 3 + 2] = d.z;
        const D3DCOLORVALUE& c = lights[i].Diffuse;
        diffuse[count * 4 + 0] = c.r;
        diffuse[count * 4 + 1] = c.g;
        diffuse[count * 4 + 2] = c.b;
        diffuse[count * 4 + 3] = c.a;
        ++count;
    }
    glUniform1i(ff_.light_count, count);
    if (count > 0) {
        glUniform3fv(ff_.light_direction, count, directions);
        glUniform4fv(ff_.light_diffuse, count, diffuse);
    }
    auto color4 = [](GLint at, const D3DCOLORVALUE& c) { glUniform4f(at, c.r, c.g, c.b, c.a); };
    color4(ff_.material_diffuse, material.Diffuse);
    color4(ff_.material_ambient, material.Ambient);
    color4(ff_.material_emissive, material.Emissive);
    float ambient[4];
    color_of(render_states[D3DRS_AMBIENT], ambient);
    glUniform4fv(ff_.ambient, 1, ambient);
    // The op and argument values go as they are. The shader reads them with the codes listed above
    // its source, and any other op gives the diffuse input.
    glUniform3i(ff_.color_stage, static_cast<GLint>(stage_states[D3DTSS_COLOROP]),
                static_cast<GLint>(stage_states[D3DTSS_COLORARG1]), static_cast<GLint>(stage_states[D3DTSS_COLORARG2]));
    glUniform3i(ff_.alpha_stage, static_cast<GLint>(stage_states[D3DTSS_ALPHAOP]),
                static_cast<GLint>(stage_states[D3DTSS_ALPHAARG1]), static_cast<GLint>(stage_states[D3DTSS_ALPHAARG2]));

    auto* t = dynamic_cast<GlTexture2D*>(stage_texture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t ? t->name : white_texture_);
    // A POINT min filter gives nearest, or nearest-mipmap-nearest with mips; anything else gives
    // linear, or trilinear with mips. The white texture has one level, so it never takes a mip
    // filter.
    const bool point_min = sampler_states[D3DSAMP_MINFILTER] == D3DTEXF_POINT;
    const bool mipmapped = t && t->levels > 1;
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER,
                        mipmapped ? (point_min ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR)
                                  : (point_min ? GL_NEAREST : GL_LINEAR));
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER,
                        sampler_states[D3DSAMP_MAGFILTER] == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
    glBindSampler(0, sampler_);
    glUniform1i(ff_.texture, 0);
    return true;
}

HRESULT GlDevice::DrawIndexed(MeshBuffer* mesh, std::uint32_t first_index, std::uint32_t index_count) {
    auto* m = dynamic_cast<GlMeshBuffer*>(mesh);
    // Needs an open scene and whole triangles within the mesh's indices. For example, 12 indices
    // from index 6 of a 15-index mesh fails because 12 > 9. Zero indices succeed without drawing
    // or building the built-in program.
    if (!m || !scene_target_ || index_count % 3 != 0 || first_index > m->index_count ||
        index_count > m->index_count - first_index)
        return E_INVALIDARG;
    if (index_count == 0) return S_OK;
    if (!program_ && !prepare_fixed_function()) return E_FAIL;
    glBindVertexArray(m->vao);
    // The element offset is in bytes, 4 per 32-bit index.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(index_count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(first_index) * 4));
    glBindVertexArray(0);
    return S_OK;
}
