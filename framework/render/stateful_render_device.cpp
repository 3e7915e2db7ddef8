/*
 * Stores each fixed-function setting as it is set, so later drawing code or tests can read it
 * back. Each index or enum is first checked against the size of its array. Out-of-range setters
 * either return E_INVALIDARG or, where they return nothing, do nothing.
 */
#include "framework/render/stateful_render_device.h"

StatefulRenderDevice::StatefulRenderDevice() {
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&projection);
}

// A null matrix leaves the transforms unchanged, and any state other than world, view or
// projection is ignored.
void StatefulRenderDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DXMATRIX* matrix) {
    if (!matrix) return;
    if (state == D3DTS_WORLD) world = *matrix;
    else if (state == D3DTS_VIEW) view = *matrix;
    else if (state == D3DTS_PROJECTION) projection = *matrix;
}

// Any state other than world or view reads the projection.
void StatefulRenderDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DXMATRIX* matrix) const {
    if (!matrix) return;
    *matrix = state == D3DTS_WORLD ? world : state == D3DTS_VIEW ? view : projection;
}

// Valid indices run from 0 to kMaxLights - 1, that is 0 to 7.
HRESULT StatefulRenderDevice::SetLight(int index, const D3DLIGHT9* light) {
    if (index < 0 || index >= kMaxLights || !light) return E_INVALIDARG;
    lights[index] = *light;
    return S_OK;
}

HRESULT StatefulRenderDevice::LightEnable(int index, bool enable) {
    if (index < 0 || index >= kMaxLights) return E_INVALIDARG;
    light_enabled[index] = enable;
    return S_OK;
}

void StatefulRenderDevice::SetMaterial(const D3DMATERIAL9* m) {
    if (m) material = *m;
}

// Out-of-range states are dropped silently, and GetRenderState returns 0 for them.
void StatefulRenderDevice::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) {
    if (state >= 0 && state < D3DRS_COUNT) render_states[state] = value;
}

std::uint32_t StatefulRenderDevice::GetRenderState(D3DRENDERSTATETYPE state) const {
    return state >= 0 && state < D3DRS_COUNT ? render_states[state] : 0;
}

// Only stage 0 is kept, matching the device's single texture stage.
HRESULT StatefulRenderDevice::SetTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t value) {
    if (stage != 0 || type < 0 || type >= D3DTSS_COUNT) return E_INVALIDARG;
    stage_states[type] = value;
    return S_OK;
}

HRESULT StatefulRenderDevice::SetSamplerState(int sampler, D3DSAMPLERSTATETYPE type, std::uint32_t value) {
    if (sampler != 0 || type < 0 || type >= D3DSAMP_COUNT) return E_INVALIDARG;
    sampler_states[type] = value;
    return S_OK;
}
