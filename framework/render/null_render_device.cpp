/*
 * Imitates a GPU device without drawing anything. Creation calls check their arguments as a device
 * would and return objects that hold only their sizes. Scene calls track whether a scene is open,
 * count draws and uniform uploads, and remember the clear colour. Shader creation scans the
 * sources for uniform declarations, so programs carry a uniform list. DrawIndexed needs an open
 * scene, and GetRenderTargetData hands back the last clear colour.
 */
#include "framework/render/null_render_device.h"

#include <algorithm>
#include <sstream>

namespace {

class NullMeshBuffer final : public MeshBuffer {
public:
    HRESULT SetVertices(std::uint32_t first, const Vertex32* vertices, std::uint32_t count) override {
        // The range is tested as count <= vertex_count - first after first <= vertex_count, so
        // first + count never wraps: with 10 vertices, first 8 and count 3 gives 3 > 2 and
        // E_INVALIDARG.
        return vertices && first <= vertex_count && count <= vertex_count - first ? S_OK : E_INVALIDARG;
    }
    HRESULT SetIndices(std::uint32_t first, const std::uint32_t* indices, std::uint32_t count) override {
        // Besides the range, every index must name an existing vertex; one index equal to
        // vertex_count refuses the whole call.
        if (!indices || first > index_count || count > index_count - first) return E_INVALIDARG;
        for (std::uint32_t i = 0; i < count; ++i)
            if (indices[i] >= vertex_count) return E_INVALIDARG;
        return S_OK;
    }
};

class NullTexture final : public Texture {};
class NullCubeTexture final : public CubeTexture {};
class NullRenderTarget final : public RenderTarget {};
class NullProgram final : public ShaderProgram {};

// True only for exactly faces x levels images, each of exactly w x h x 4 bytes, where each level
// halves the size and stops at 1: level 2 of a 5 x 3 image must be 1 x 1, 4 bytes.
bool images_fit(const TextureImages& images, int faces) {
    if (images.width <= 0 || images.height <= 0 || images.levels <= 0 || images.faces != faces) return false;
    if (images.images.size() != static_cast<std::size_t>(faces * images.levels)) return false;
    for (int f = 0; f < faces; ++f)
        for (int l = 0; l < images.levels; ++l) {
            const std::size_t w = std::max(1, images.width >> l), h = std::max(1, images.height >> l);
            if (images.images[f * images.levels + l].size() != w * h * 4) return false;
        }
    return true;
}

// Any type word not listed here gives Other.
UniformKind kind_from_glsl(const std::string& type) {
    if (type == "float") return UniformKind::Float;
    if (type == "vec2") return UniformKind::Vec2;
    if (type == "vec3") return UniformKind::Vec3;
    if (type == "vec4") return UniformKind::Vec4;
    if (type == "mat4") return UniformKind::Mat4;
    if (type == "int") return UniformKind::Int;
    if (type == "bool") return UniformKind::Boolean;
    if (type == "sampler2D") return UniformKind::Sampler2D;
    if (type == "samplerCube") return UniformKind::SamplerCube;
    return UniformKind::Other;
}

}  // namespace

NullRenderDevice::NullRenderDevice() {
    caps.pixel_shader_major = 3;
    caps.hardware_transform_and_lighting = true;
    caps.post_pixel_shader_blending = true;
    caps.renderer = "null";
}

HRESULT NullRenderDevice::CreateMeshBuffer(std::uint32_t vertex_count, std::uint32_t index_count,
                                           std::unique_ptr<MeshBuffer>* out) {
    if (!out || vertex_count == 0 || index_count == 0) return E_INVALIDARG;
    auto m = std::make_unique<NullMeshBuffer>();
    m->vertex_count = vertex_count;
    m->index_count = index_count;
    *out = std::move(m);
    return S_OK;
}

HRESULT NullRenderDevice::CreateTexture(const TextureImages& images, std::shared_ptr<Texture>* out) {
    if (!out || !images_fit(images, 1)) return E_INVALIDARG;
    auto t = std::make_shared<NullTexture>();
    t->width = images.width;
    t->height = images.height;
    t->levels = images.levels;
    *out = std::move(t);
    return S_OK;
}

HRESULT NullRenderDevice::CreateCubeTexture(const TextureImages& images, std::shared_ptr<CubeTexture>* out) {
    if (!out || !images_fit(images, 6) || images.width != images.height) return E_INVALIDARG;
    auto t = std::make_shared<NullCubeTexture>();
    t->width = t->height = images.width;
    t->levels = images.levels;
    *out = std::move(t);
    return S_OK;
}

HRESULT NullRenderDevice::CreateRenderTarget(int width, int height, std::unique_ptr<RenderTarget>* out) {
    // Each side may be from 1 to 8192 pixels.
    if (!out || width <= 0 || height <= 0 || width > 8192 || height > 8192) return E_INVALIDARG;
    auto t = std::make_unique<NullRenderTarget>();
    t->width = width;
    t->height = height;
    *out = std::move(t);
    return S_OK;
}

HRESULT NullRenderDevice::CreateShaderProgram(const std::string& vertex_source, const std::string& fragment_source,
                                              std::unique_ptr<ShaderProgram>* out, std::string*) {
    if (!out) return E_INVALIDARG;
    // Every uniform the sources declare counts as active.
    auto p = std::make_unique<NullProgram>();
    // Reads each source as whitespace-separated words. After the word uniform, the next two words
    // are taken as type and name, and one trailing semicolon is dropped. A name from either source
    // is listed once, with array size 1 and its list position as location: uniform mat4 m; then
    // uniform vec4 c; gives m at 0 and c at 1.
    for (const std::string* src : {&vertex_source, &fragment_source}) {
        std::istringstream lines(*src);
        std::string word, type, name;
        while (lines >> word) {
            if (word != "uniform" || !(lines >> type >> name)) continue;
            if (!name.empty() && name.back() == ';') name.pop_back();
            bool seen = false;
            for (const UniformInfo& u : p->uniforms) seen = seen || u.name == name;
            if (!seen) p->uniforms.push_back({name, kind_from_glsl(type), 1, static_cast<int>(p->uniforms.size())});
        }
    }
    *out = std::move(p);
    return S_OK;
}

HRESULT NullRenderDevice::BeginScene(RenderTarget* target) {
    // Scenes do not nest: a second BeginScene before EndScene fails.
    if (!target || in_scene) return E_FAIL;
    in_scene = true;
    return S_OK;
}

// Depth is ignored, and the colour is recorded whether or not a scene is open.
HRESULT NullRenderDevice::Clear(D3DCOLOR color, float) {
    clear_color = color;
    return S_OK;
}

HRESULT NullRenderDevice::EndScene() {
    if (!in_scene) return E_FAIL;
    in_scene = false;
    return S_OK;
}

HRESULT NullRenderDevice::GetRenderTargetData(RenderTarget* target, std::uint32_t* pixels, int pitch_pixels) {
    // Writes width x height pixels, rows pitch_pixels apart, each the last clear colour with its
    // alpha byte set to 0xFF; before any Clear, that is opaque black.
    if (!target || !pixels || pitch_pixels < target->width) return E_INVALIDARG;
    for (int y = 0; y < target->height; ++y)
        for (int x = 0; x < target->width; ++x) pixels[y * pitch_pixels + x] = clear_color | 0xFF000000u;
    return S_OK;
}

// Only the program pointer is kept, for tests to read; the pass state is dropped.
void NullRenderDevice::SetProgram(ShaderProgram* p, const PassState&) { program = p; }

// Counts values, not calls: two calls with 3 and 2 values add 5.
void NullRenderDevice::SetUniforms(const UniformValue*, std::size_t count) { uniform_uploads += static_cast<int>(count); }

HRESULT NullRenderDevice::SetTexture(int stage, BaseTexture* t) {
    if (stage != 0) return E_INVALIDARG;
    texture = t;
    return S_OK;
}

// Succeeds only inside a scene, for a whole number of triangles that lie within the mesh's index
// count.
HRESULT NullRenderDevice::DrawIndexed(MeshBuffer* mesh, std::uint32_t first_index, std::uint32_t index_count) {
    if (!mesh || !in_scene || index_count % 3 != 0 || first_index > mesh->index_count ||
        index_count > mesh->index_count - first_index)
        return E_INVALIDARG;
    ++draw_calls;
    return S_OK;
}
