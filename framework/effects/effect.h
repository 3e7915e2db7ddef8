// Effects: the parameters, techniques and passes of an effect file (effect_parser.h) on a
// rendering device.
//
//   std::shared_ptr<Effect> effect;
//   CreateEffectFromFile(device, path, pool, D3DXFX_NOT_CLONEABLE, &effect, &error);
//   effect->SetTechnique(effect->FindNextValidTechnique(nullptr));
//   effect->BeginParameterBlock();
//   effect->SetTexture("g_txScene", texture);            // recorded into the block
//   ParameterBlockHandle block = effect->EndParameterBlock();
//   ...per draw:
//   effect->ApplyParameterBlock(block);
//   effect->SetMatrix("g_mWorldViewProjection", &wvp);
//   unsigned passes = 0;
//   effect->Begin(&passes, 0);
//   for (unsigned p = 0; p < passes; ++p) { effect->BeginPass(p); device->DrawIndexed(...); effect->EndPass(); }
//   effect->End();
//
// Parameters are named by strings; a name the effect does not declare is refused with
// E_NOTFOUND. Values set inside a pass reach the shader with CommitChanges.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/effects/effect_parser.h"
#include "framework/render/render_device.h"
#include "framework/result.h"

constexpr unsigned D3DXFX_NOT_CLONEABLE = 1u << 11;

// The current value of one parameter; shared parameters share one of these through the pool.
struct EffectParameterValue {
    D3DXPARAMETER_DESC desc;
    std::vector<float> floats;  // FLOAT
    std::vector<int> ints;      // BOOL, INT
    std::string text;           // STRING
    std::shared_ptr<BaseTexture> texture;
};

// Holds the shared parameters of the effects made with it.
class EffectPool {
public:
    virtual ~EffectPool() = default;
    // By name; the first effect that declares a shared parameter gives its default.
    std::map<std::string, std::shared_ptr<EffectParameterValue>> shared;
};

HRESULT CreateEffectPool(std::shared_ptr<EffectPool>* out);

// A recorded set of parameter values; 0 is no block.
using ParameterBlockHandle = int;

class Effect {
public:
    virtual ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Parameters
    bool HasParameter(const char* name) const;
    HRESULT GetParameterDesc(const char* name, D3DXPARAMETER_DESC* desc) const;
    // Raw bytes: 32-bit ints for BOOL and INT, 32-bit floats for FLOAT (fewer than the full
    // size set the leading elements), characters for STRING.
    HRESULT SetValue(const char* name, const void* data, std::size_t bytes);
    HRESULT SetBool(const char* name, bool value);
    HRESULT SetInt(const char* name, int value);
    HRESULT SetFloat(const char* name, float value);
    HRESULT SetVector(const char* name, const D3DXVECTOR4* value);  // the leading components of a float, float2..4
    HRESULT SetMatrix(const char* name, const D3DXMATRIX* value);
    HRESULT SetString(const char* name, const char* value);
    HRESULT SetTexture(const char* name, std::shared_ptr<BaseTexture> texture);  // null allowed
    HRESULT GetFloatArray(const char* name, float* out, std::size_t count) const;
    HRESULT GetInt(const char* name, int* out) const;
    HRESULT GetString(const char* name, std::string* out) const;
    HRESULT GetTexture(const char* name, std::shared_ptr<BaseTexture>* out) const;

    // Techniques: names; null ends the search.
    const char* FindNextValidTechnique(const char* previous) const;
    HRESULT SetTechnique(const char* name);
    const char* GetCurrentTechnique() const;

    // Parameter blocks
    HRESULT BeginParameterBlock();
    ParameterBlockHandle EndParameterBlock();
    HRESULT ApplyParameterBlock(ParameterBlockHandle block);
    HRESULT DeleteParameterBlock(ParameterBlockHandle block);

    // Passes
    HRESULT Begin(unsigned* passes, unsigned flags);
    HRESULT BeginPass(unsigned pass);
    HRESULT CommitChanges();
    HRESULT EndPass();
    HRESULT End();

    const EffectDescription& description() const { return description_; }

private:
    friend HRESULT CreateEffect(RenderDevice*, std::string_view, const std::string&, std::shared_ptr<EffectPool>,
                                unsigned, std::shared_ptr<Effect>*, std::string*);
    struct CompiledPass {
        std::unique_ptr<ShaderProgram> program;
        std::vector<std::shared_ptr<EffectParameterValue>> bound;  // one per program uniform, may be null
        PassState state;
    };
    struct RecordedValue {
        std::shared_ptr<EffectParameterValue> target;
        EffectParameterValue value;
    };

    Effect() = default;
    EffectParameterValue* find(const char* name) const;
    void record(EffectParameterValue* target);
    void upload(const CompiledPass& pass);

    RenderDevice* device_ = nullptr;
    EffectDescription description_;
    std::map<std::string, std::shared_ptr<EffectParameterValue>, std::less<>> parameters_;
    std::vector<std::vector<CompiledPass>> techniques_;  // parallel to description_.techniques
    int technique_ = 0;
    int active_pass_ = -1;
    bool begun_ = false;

    bool recording_ = false;
    std::vector<RecordedValue> recording_values_;
    std::map<ParameterBlockHandle, std::vector<RecordedValue>> blocks_;
    ParameterBlockHandle next_block_ = 1;
};

// Parses and compiles an effect. source_name names it in messages. Shared parameters join
// the pool (a pool parameter of another type refuses the effect). On failure error says why.
HRESULT CreateEffect(RenderDevice* device, std::string_view text, const std::string& source_name,
                     std::shared_ptr<EffectPool> pool, unsigned flags, std::shared_ptr<Effect>* out,
                     std::string* error);

// Reads the file (at most 1 MiB) and makes the effect.
HRESULT CreateEffectFromFile(RenderDevice* device, const std::string& path, std::shared_ptr<EffectPool> pool,
                             unsigned flags, std::shared_ptr<Effect>* out, std::string* error);
