// The presentation surfaces of the character window: the render target (colour and depth)
// and the copy of its image in system memory that the window shows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/render/render_device.h"
#include "framework/result.h"

struct App_State_Record;

class CharacterPresentation {
public:
    virtual ~CharacterPresentation() = default;
    int width = 0, height = 0;
    std::unique_ptr<RenderTarget> character_target;
    // 32-bit B, G, R, X pixels, top row first, width apart.
    std::vector<std::uint32_t> character_copy_surface;
    // The window's own image (same layout) when the window lends it: frames are read back
    // straight into what the window shows, with no copy on the way. Null: the copy surface.
    std::uint32_t* window_image = nullptr;
};

// Makes s.presentation for the character window's size, with the target cleared to white
// and depth 1; the device must be current. Without a device only the white copy exists.
// Returns the first failure; what was made until then stays.
HRESULT create_presentation_surfaces(App_State_Record& s);
// Releases the target, then the copy; s.presentation becomes null.
void release_presentation_surfaces(App_State_Record& s);
// Where the frame is read back and shown from: the lent window image, else the copy surface.
std::uint32_t* frame_pixels(CharacterPresentation& p);
