// Feeds arbitrary text to the effect reader and makes an effect of whatever it accepts on
// the null device: parameters in a shared pool, stage sources, parameter blocks and passes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/effects/effect.h"
#include "framework/render/null_render_device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static NullRenderDevice device;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<EffectPool> pool;
    CreateEffectPool(&pool);
    std::shared_ptr<Effect> first, second;
    std::string error;
    if (FAILED(CreateEffect(&device, text, "fuzz.fx", pool, D3DXFX_NOT_CLONEABLE, &first, &error))) {
        if (error.empty()) std::abort();  // every refusal says why
        return 0;
    }
    // A second effect from the same text shares the pool's parameters.
    CreateEffect(&device, text, "fuzz.fx", pool, D3DXFX_NOT_CLONEABLE, &second, &error);
    const char* technique = first->FindNextValidTechnique(nullptr);
    if (technique) first->SetTechnique(technique);
    first->BeginParameterBlock();
    const D3DXVECTOR4 v(1, 2, 3, 4);
    D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    first->SetVector("g_vLight", &v);
    first->SetMatrix("g_mWorldViewProjection", &m);
    const ParameterBlockHandle block = first->EndParameterBlock();
    first->ApplyParameterBlock(block);
    unsigned passes = 0;
    if (SUCCEEDED(first->Begin(&passes, 0))) {
        for (unsigned i = 0; i < passes; ++i) {
            first->BeginPass(i);
            first->CommitChanges();
            first->EndPass();
        }
        first->End();
    }
    return 0;
}
