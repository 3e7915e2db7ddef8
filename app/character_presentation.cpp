/*
 * Builds and frees the character window's surfaces in the shared record. Each creation frees the
 * old set first and fills a system-memory copy with white. With a device, it then makes a render
 * target and clears it once to the colour key.
 */
#include "app/character_presentation.h"

#include "app/app_state.h"

namespace {
constexpr D3DCOLOR kColourKey = 0x00FFFFFF;
}

HRESULT create_presentation_surfaces(App_State_Record& s) {
    release_presentation_surfaces(s);
    auto* p = new CharacterPresentation();
    // Stored before any device call, so a step that fails still leaves the partial presentation
    // for release to free.
    s.presentation = p;
    p->width = s.character_window_width;
    p->height = s.character_window_height;
    // The count is taken in size_t; 222 by 222 gives 49284 pixels.
    p->character_copy_surface.assign(static_cast<std::size_t>(p->width) * p->height, 0xFFFFFFFFu);
    if (!s.device) return S_OK;
    HRESULT hr = s.device->CreateRenderTarget(p->width, p->height, &p->character_target);
    if (FAILED(hr)) return hr;
    hr = s.device->BeginScene(p->character_target.get());
    if (FAILED(hr)) return hr;
    s.device->Clear(kColourKey, 1.0f);
    s.device->EndScene();
    return S_OK;
}

std::uint32_t* frame_pixels(CharacterPresentation& p) {
    return p.window_image ? p.window_image : p.character_copy_surface.data();
}

void release_presentation_surfaces(App_State_Record& s) {
    if (!s.presentation) return;
    s.presentation->character_target.reset();
    s.presentation->character_copy_surface.clear();
    delete s.presentation;
    s.presentation = nullptr;
}
