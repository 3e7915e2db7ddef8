// The part of a rendering device that only keeps state as it is set: transforms, lights,
// material, render, stage and sampler states. The GL device draws with it; the null device
// shows it to the tests.
#pragma once

#include <cstdint>

#include "framework/render/render_device.h"

class StatefulRenderDevice : public RenderDevice {
public:
    void SetTransform(D3DTRANSFORMSTATETYPE state, const D3DXMATRIX* matrix) override;
    void GetTransform(D3DTRANSFORMSTATETYPE state, D3DXMATRIX* matrix) const override;
    HRESULT SetLight(int index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(int index, bool enable) override;
    void SetMaterial(const D3DMATERIAL9* material) override;
    void SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) override;
    std::uint32_t GetRenderState(D3DRENDERSTATETYPE state) const override;
    HRESULT SetTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t value) override;
    HRESULT SetSamplerState(int sampler, D3DSAMPLERSTATETYPE type, std::uint32_t value) override;

protected:
    StatefulRenderDevice();  // identity transforms, everything else zero

    D3DXMATRIX world, view, projection;
    D3DLIGHT9 lights[kMaxLights];
    bool light_enabled[kMaxLights] = {};
    D3DMATERIAL9 material;
    std::uint32_t render_states[D3DRS_COUNT] = {};
    std::uint32_t stage_states[D3DTSS_COUNT] = {};
    std::uint32_t sampler_states[D3DSAMP_COUNT] = {};
};
