// The one place that chooses the platform's backends at run time. What a platform has one
// of (system services, the shell) is declared in framework/ and defined by the backend that
// app/CMakeLists.txt links for the platform; the choices below depend on the session.
#pragma once

#include <memory>
#include <string>

#include "framework/audio/sound_device.h"
#include "framework/render/render_device.h"

// The rendering device (a DeviceFactory): OpenGL where it was built, else none.
std::unique_ptr<RenderDevice> make_render_device(std::string* error);

// The audio device the player opens: OpenAL Soft where it was built, else the silent one.
std::unique_ptr<SoundDevice> make_sound_device();

// Losing the display's server (the user logs out, the server dies) ends the whole process
// at once with code 0, whichever thread and connection notice it first. native_display is
// the main loop's connection (main_loop_native_display), or null.
void end_process_on_display_loss(void* native_display);
