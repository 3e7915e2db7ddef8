/*
 * Turns parsed effect text into per-pass shader programs on a RenderDevice and keeps one value per
 * declared parameter, found by name. CreateEffect builds the values, sharing them through an
 * EffectPool when a parameter is declared shared. It compiles every pass and binds each program
 * uniform to the parameter with the same name and kind. The Set calls change those values; between
 * BeginParameterBlock and EndParameterBlock they also snapshot them into a block. Begin,
 * BeginPass, CommitChanges, EndPass and End must come in that order, and only BeginPass and
 * CommitChanges send values to the device.
 */
#include "framework/effects/effect.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <iterator>

#include "framework/system/whole_file.h"

HRESULT CreateEffectPool(std::shared_ptr<EffectPool>* out) {
    if (!out) return E_INVALIDARG;
    *out = std::make_shared<EffectPool>();
    return S_OK;
}

namespace {

// A parameter starts at its declared default or at zeros: a float4x4 without a default gets 16
// floats, and a BOOL or INT gets a single 0.
std::shared_ptr<EffectParameterValue> make_value(const EffectParameterDecl& decl) {
    auto v = std::make_shared<EffectParameterValue>();
    v->desc = decl.desc;
    switch (decl.desc.Type) {
    case D3DXPT_FLOAT:
        v->floats = decl.has_default ? decl.float_values : std::vector<float>(decl.desc.Rows * decl.desc.Columns, 0.0f);
        break;
    case D3DXPT_BOOL:
    case D3DXPT_INT:
        v->ints = decl.has_default ? decl.int_values : std::vector<int>{0};
        break;
    case D3DXPT_STRING:
        v->text = decl.string_value;
        break;
    default:
        break;
    }
    return v;
}

// Only type, class, rows and columns must match; the defaults may differ.
bool same_shape(const D3DXPARAMETER_DESC& a, const D3DXPARAMETER_DESC& b) {
    return a.Type == b.Type && a.Class == b.Class && a.Rows == b.Rows && a.Columns == b.Columns;
}

// Which uniform kind a parameter declares (what the generated prologue wrote).
UniformKind kind_of(const D3DXPARAMETER_DESC& d) {
    switch (d.Type) {
    case D3DXPT_BOOL: return UniformKind::Boolean;
    case D3DXPT_INT: return UniformKind::Int;
    case D3DXPT_TEXTURE: return UniformKind::Sampler2D;
    case D3DXPT_TEXTURECUBE: return UniformKind::SamplerCube;
    case D3DXPT_STRING: return UniformKind::Other;
    case D3DXPT_FLOAT:
        // Any row-major float matrix maps to Mat4 whatever its size, and a float whose column
        // count is not 1, 2 or 3 maps to Vec4.
        if (d.Class == D3DXPC_MATRIX_ROWS) return UniformKind::Mat4;
        switch (d.Columns) {
        case 1: return UniformKind::Float;
        case 2: return UniformKind::Vec2;
        case 3: return UniformKind::Vec3;
        default: return UniformKind::Vec4;
        }
    }
    return UniformKind::Other;
}

}  // namespace

Effect::~Effect() = default;

// The map's transparent comparator looks the name up without building a std::string; a null name
// finds nothing.
EffectParameterValue* Effect::find(const char* name) const {
    if (!name) return nullptr;
    auto it = parameters_.find(std::string_view(name));
    return it == parameters_.end() ? nullptr : it->second.get();
}

bool Effect::HasParameter(const char* name) const { return find(name) != nullptr; }

HRESULT Effect::GetParameterDesc(const char* name, D3DXPARAMETER_DESC* desc) const {
    const EffectParameterValue* v = find(name);
    if (!v) return E_NOTFOUND;
    if (desc) *desc = v->desc;
    return S_OK;
}

// Runs after a Set has already changed the value, so a recorded set also takes effect at once; a
// parameter set twice in one block keeps one entry holding its last value.
void Effect::record(EffectParameterValue* target) {
    if (!recording_) return;
    auto it = parameters_.find(target->desc.Name);
    for (RecordedValue& r : recording_values_) {
        if (r.target.get() == target) {
            r.value = *target;
            return;
        }
    }
    // The map's shared_ptr is kept, so the block keeps the value alive, and applying the block
    // writes through to a pool parameter shared with other effects.
    recording_values_.push_back({it->second, *target});
}

HRESULT Effect::SetValue(const char* name, const void* data, std::size_t bytes) {
    EffectParameterValue* v = find(name);
    if (!v) return E_NOTFOUND;
    if (!data && bytes > 0) return E_INVALIDARG;
    switch (v->desc.Type) {
    case D3DXPT_FLOAT:
        // Example: a float3 holds 12 bytes. Passing 8 bytes sets x and y and leaves z, while 0, 6
        // or 16 bytes are refused.
        if (bytes == 0 || bytes % 4 != 0 || bytes > v->floats.size() * 4) return E_INVALIDARG;
        std::memcpy(v->floats.data(), data, bytes);
        break;
    case D3DXPT_BOOL:
    case D3DXPT_INT:
        if (bytes != 4) return E_INVALIDARG;
        std::memcpy(v->ints.data(), data, 4);
        // Any nonzero int stored in a BOOL becomes 1, so GetInt reads only 0 or 1.
        if (v->desc.Type == D3DXPT_BOOL) v->ints[0] = v->ints[0] != 0;
        break;
    case D3DXPT_STRING: {
        // One byte more than the limit leaves room for a terminator passed along with the text.
        if (bytes > kMaxEffectStringBytes + 1) return E_INVALIDARG;
        const char* chars = static_cast<const char*>(data);
        // A terminator inside the bytes ends the string.
        v->text.assign(chars, strnlen(chars, bytes));
        // The description's byte count follows the stored text, without any terminator.
        v->desc.Bytes = static_cast<unsigned>(v->text.size());
        break;
    }
    default:
        return E_INVALIDARG;  // textures go through SetTexture
    }
    // Refused input returns before this line, so a failed set is never recorded.
    record(v);
    return S_OK;
}

HRESULT Effect::SetBool(const char* name, bool value) {
    int i = value ? 1 : 0;
    EffectParameterValue* v = find(name);
    if (!v) return E_NOTFOUND;
    if (v->desc.Type != D3DXPT_BOOL) return E_INVALIDARG;
    return SetValue(name, &i, 4);
}

HRESULT Effect::SetInt(const char* name, int value) {
    EffectParameterValue* v = find(name);
    if (!v) return E_NOTFOUND;
    // An int given to a float parameter is converted: SetInt with 3 stores 3.0f in the first
    // component.
    if (v->desc.Type == D3DXPT_FLOAT) return SetFloat(name, static_cast<float>(value));
    if (v->desc.Type != D3DXPT_INT && v->desc.Type != D3DXPT_BOOL) return E_INVALIDARG;
    return SetValue(name, &value, 4);
}

HRESULT Effect::SetFloat(const char* name, float value) {
    EffectParameterValue* v = find(name);
    if (!v) return E_NOTFOUND;
    if (v->desc.Type != D3DXPT_FLOAT) return E_INVALIDARG;
    // Only the first float changes, so on a float4 the other three components stay as they were.
    return SetValue(name, &value, 4);
}

HRESULT Effect::SetVector(const char* name, const D3DXVECTOR4* value) {
    EffectParameterValue* v = find(name);
    if (!v || !value) return v ? E_INVALIDARG : E_NOTFOUND;
    if (v->desc.Type != D3DXPT_FLOAT || v->desc.Class == D3DXPC_MATRIX_ROWS) return E_INVALIDARG;
    const float xyzw[4] = {value->x, value->y, value->z, value->w};
    // Only as many components as the parameter holds are passed: a float2 gets x and y, which is 8
    // bytes.
    return SetValue(name, xyzw, 4 * std::min<std::size_t>(4, v->floats.size()));
}

HRESULT Effect::SetMatrix(const char* name, const D3DXMATRIX* value) {
    EffectParameterValue* v = find(name);
    if (!v || !value) return v ? E_INVALIDARG : E_NOTFOUND;
    if (v->desc.Class != D3DXPC_MATRIX_ROWS) return E_INVALIDARG;
    // The whole matrix array goes through SetValue, which refuses it when it is larger than the
    // parameter's floats.
    return SetValue(name, value->m, sizeof value->m);
}

HRESULT Effect::SetString(const char* name, const char* value) {
    EffectParameterValue* v = find(name);
    if (!v || !value) return v ? E_INVALIDARG : E_NOTFOUND;
    if (v->desc.Type != D3DXPT_STRING) return E_INVALIDARG;
    // strlen leaves out the terminator, so the stored text and desc.Bytes hold only the
    // characters.
    return SetValue(name, value, std::strlen(value));
}

HRESULT Effect::SetTexture(const char* name, std::shared_ptr<BaseTexture> texture) {
    EffectParameterValue* v = find(name);
    if (!v) return E_NOTFOUND;
    if (v->desc.Type != D3DXPT_TEXTURE && v->desc.Type != D3DXPT_TEXTURECUBE) return E_INVALIDARG;
    // A null texture skips the cube check and clears the parameter.
    if (texture && texture->IsCube() != (v->desc.Type == D3DXPT_TEXTURECUBE)) return E_INVALIDARG;
    v->texture = std::move(texture);
    record(v);
    return S_OK;
}

HRESULT Effect::GetFloatArray(const char* name, float* out, std::size_t count) const {
    const EffectParameterValue* v = find(name);
    if (!v) return E_NOTFOUND;
    // count may be smaller than the parameter, in which case only its leading floats are copied; a
    // larger count is refused.
    if (v->desc.Type != D3DXPT_FLOAT || !out || count > v->floats.size()) return E_INVALIDARG;
    std::copy_n(v->floats.begin(), count, out);
    return S_OK;
}

HRESULT Effect::GetInt(const char* name, int* out) const {
    const EffectParameterValue* v = find(name);
    if (!v) return E_NOTFOUND;
    // Only BOOL and INT values carry ints, so other types are refused here.
    if (v->ints.empty() || !out) return E_INVALIDARG;
    *out = v->ints[0];
    return S_OK;
}

HRESULT Effect::GetString(const char* name, std::string* out) const {
    const EffectParameterValue* v = find(name);
    if (!v) return E_NOTFOUND;
    if (v->desc.Type != D3DXPT_STRING || !out) return E_INVALIDARG;
    *out = v->text;
    return S_OK;
}

HRESULT Effect::GetTexture(const char* name, std::shared_ptr<BaseTexture>* out) const {
    const EffectParameterValue* v = find(name);
    if (!v) return E_NOTFOUND;
    if (!out) return E_INVALIDARG;
    *out = v->texture;
    return S_OK;
}

const char* Effect::FindNextValidTechnique(const char* previous) const {
    std::size_t start = 0;
    // A null previous starts at the first technique; a name not in the effect, or the last
    // technique, gives null.
    if (previous) {
        auto& ts = description_.techniques;
        auto it = std::find_if(ts.begin(), ts.end(), [&](const EffectTechniqueDecl& t) { return t.name == previous; });
        if (it == ts.end()) return nullptr;
        start = static_cast<std::size_t>(it - ts.begin()) + 1;
    }
    // Every technique that reached here compiled and linked on this device.
    return start < description_.techniques.size() ? description_.techniques[start].name.c_str() : nullptr;
}

HRESULT Effect::SetTechnique(const char* name) {
    // The technique cannot change between Begin and End.
    if (!name || begun_) return E_INVALIDARG;
    for (std::size_t i = 0; i < description_.techniques.size(); ++i) {
        if (description_.techniques[i].name == name) {
            technique_ = static_cast<int>(i);
            return S_OK;
        }
    }
    return E_NOTFOUND;
}

const char* Effect::GetCurrentTechnique() const { return description_.techniques[technique_].name.c_str(); }

HRESULT Effect::BeginParameterBlock() {
    // Blocks do not nest: a second BeginParameterBlock while recording fails.
    if (recording_) return E_FAIL;
    recording_ = true;
    recording_values_.clear();
    return S_OK;
}

ParameterBlockHandle Effect::EndParameterBlock() {
    // Without a recording this returns 0, which ApplyParameterBlock refuses because handles start
    // at 1.
    if (!recording_) return 0;
    recording_ = false;
    ParameterBlockHandle h = next_block_++;
    blocks_[h] = std::move(recording_values_);
    recording_values_.clear();
    return h;
}

HRESULT Effect::ApplyParameterBlock(ParameterBlockHandle block) {
    auto it = blocks_.find(block);
    if (it == blocks_.end()) return E_INVALIDARG;
    // Each whole recorded value, description included, is copied back; the device sees it only at
    // the next BeginPass or CommitChanges.
    for (const RecordedValue& r : it->second) *r.target = r.value;
    return S_OK;
}

HRESULT Effect::DeleteParameterBlock(ParameterBlockHandle block) { return blocks_.erase(block) ? S_OK : E_INVALIDARG; }

HRESULT Effect::Begin(unsigned* passes, unsigned) {
    if (begun_) return E_FAIL;
    begun_ = true;
    if (passes) *passes = static_cast<unsigned>(techniques_[technique_].size());
    return S_OK;
}

void Effect::upload(const CompiledPass& pass) {
    // bound runs parallel to the program's uniforms, so index i pairs each parameter with its
    // uniform location; null slots are skipped.
    std::vector<UniformValue> values;
    values.reserve(pass.bound.size());
    for (std::size_t i = 0; i < pass.bound.size(); ++i) {
        const EffectParameterValue* v = pass.bound[i].get();
        if (!v) continue;
        const UniformInfo& u = pass.program->uniforms[i];
        UniformValue out;
        out.location = u.location;
        out.kind = u.kind;
        if (u.kind == UniformKind::Sampler2D || u.kind == UniformKind::SamplerCube) {
            out.texture = v->texture.get();
        } else {
            // Non-sampler uniforms get a pointer into the value's float or int storage rather than
            // a copy.
            out.data = v->desc.Type == D3DXPT_FLOAT ? static_cast<const void*>(v->floats.data())
                                                    : static_cast<const void*>(v->ints.data());
        }
        values.push_back(out);
    }
    device_->SetUniforms(values.data(), values.size());
}

HRESULT Effect::BeginPass(unsigned pass) {
    // A pass must be ended before the next one begins, and passes run only between Begin and End.
    if (!begun_ || active_pass_ >= 0) return E_FAIL;
    auto& passes = techniques_[technique_];
    if (pass >= passes.size()) return E_INVALIDARG;
    active_pass_ = static_cast<int>(pass);
    // The device first gets the pass's program and render state, then every bound value of the
    // pass.
    device_->SetProgram(passes[pass].program.get(), passes[pass].state);
    upload(passes[pass]);
    return S_OK;
}

HRESULT Effect::CommitChanges() {
    if (active_pass_ < 0) return E_FAIL;
    upload(techniques_[technique_][active_pass_]);
    return S_OK;
}

HRESULT Effect::EndPass() {
    if (active_pass_ < 0) return E_FAIL;
    active_pass_ = -1;
    return S_OK;
}

HRESULT Effect::End() {
    if (!begun_) return E_FAIL;
    begun_ = false;
    active_pass_ = -1;
    device_->SetProgram(nullptr, PassState{});
    return S_OK;
}

HRESULT CreateEffect(RenderDevice* device, std::string_view text, const std::string& source_name,
                     std::shared_ptr<EffectPool> pool, unsigned, std::shared_ptr<Effect>* out, std::string* error) {
    std::string scratch;
    std::string& why = error ? *error : scratch;
    if (!device || !out) {
        why = source_name + ": no device";
        return E_INVALIDARG;
    }
    std::shared_ptr<Effect> effect(new Effect());
    effect->device_ = device;
    if (!parse_effect(text, &effect->description_, &why)) {
        why = source_name + ": " + why;
        return E_FAIL;
    }
    for (const EffectParameterDecl& decl : effect->description_.parameters) {
        std::shared_ptr<EffectParameterValue> value;
        if (decl.desc.Shared && pool) {
            auto it = pool->shared.find(decl.desc.Name);
            if (it != pool->shared.end()) {
                if (!same_shape(it->second->desc, decl.desc)) {
                    why = source_name + ": line " + std::to_string(decl.line) + ": shared parameter \"" +
                          decl.desc.Name + "\" has another type in the effect pool";
                    return E_FAIL;
                }
                value = it->second;  // the first effect's default stands
            } else {
                value = make_value(decl);
                // Entries added to the pool stay there even when a later step refuses this effect.
                pool->shared[decl.desc.Name] = value;
            }
        } else {
            value = make_value(decl);
        }
        effect->parameters_[decl.desc.Name] = value;
    }
    for (const EffectTechniqueDecl& t : effect->description_.techniques) {
        std::vector<Effect::CompiledPass> passes;
        for (const EffectPassDecl& p : t.passes) {
            Effect::CompiledPass compiled;
            compiled.state = p.state;
            std::string log;
            // Each pass compiles from its two stage sources, which are produced from the whole
            // description and the pass.
            HRESULT hr = device->CreateShaderProgram(effect_stage_source(effect->description_, p, true),
                                                     effect_stage_source(effect->description_, p, false),
                                                     &compiled.program, &log);
            if (FAILED(hr) || !compiled.program) {
                why = source_name + ": technique \"" + t.name + "\" pass \"" + p.name + "\" does not build:\n" + log;
                // A call that reports success but yields no program still fails, as E_FAIL.
                return FAILED(hr) ? hr : E_FAIL;
            }
            for (const UniformInfo& u : compiled.program->uniforms) {
                auto it = effect->parameters_.find(u.name);
                // A uniform binds only to a parameter with the same name and matching kind: a
                // float3 parameter against a vec4 uniform gets a null slot.
                bool fits = it != effect->parameters_.end() && kind_of(it->second->desc) == u.kind;
                compiled.bound.push_back(fits ? it->second : nullptr);
            }
            passes.push_back(std::move(compiled));
        }
        effect->techniques_.push_back(std::move(passes));
    }
    *out = std::move(effect);
    return S_OK;
}

HRESULT CreateEffectFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<EffectPool> pool,
                             unsigned flags, std::shared_ptr<Effect>* out, std::string* error) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    const WholeFileStatus read = read_whole_file(path, kMaxEffectFileBytes, &bytes, &why);
    // A missing file becomes E_NOTFOUND and any other read failure becomes E_FAIL, with the reason
    // prefixed by the path.
    if (read != WholeFileStatus::read) {
        if (error) *error = path + ": " + why;
        return read == WholeFileStatus::missing ? E_NOTFOUND : E_FAIL;
    }
    return CreateEffect(device, std::string(bytes.begin(), bytes.end()), path, std::move(pool), flags, out, error);
}
