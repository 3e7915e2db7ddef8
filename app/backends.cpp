/*
 * Picks each backend by the build's feature macros: OpenGL renders, OpenAL plays sound, and X11
 * provides the character windows and display-loss handling. When a macro is absent, the fallback
 * is an error, a silent device, headless windows or nothing.
 */
#include "app/backends.h"

#include "app/character_windows.h"

#ifdef WOBBLETO_HAVE_X11
#include "framework/backends/x11/x11_character_window_system.h"
#include "framework/backends/x11/x11_connection_loss.h"
#endif
#ifdef WOBBLETO_HAVE_GL
#include "framework/backends/gl/gl_device.h"
#endif
#ifdef WOBBLETO_HAVE_OPENAL
#include "framework/backends/openal/openal_sound_device.h"
#endif

std::unique_ptr<RenderDevice> make_render_device(std::string* error) {
#ifdef WOBBLETO_HAVE_GL
    return create_gl_render_device(error);
#else
    if (error) *error = "this build has no rendering backend";
    return nullptr;
#endif
}

std::unique_ptr<SoundDevice> make_sound_device() {
#ifdef WOBBLETO_HAVE_OPENAL
    return make_openal_sound_device();
#else
    return make_null_sound_device("this build has no audio backend");
#endif
}

std::unique_ptr<CharacterWindows> make_character_windows() {
#ifdef WOBBLETO_HAVE_X11
    // A null X11 window system (no display could be opened) falls through to the headless windows
    // rather than failing.
    if (auto system = make_x11_character_window_system()) return make_desktop_character_windows(std::move(system));
#endif
    return make_headless_character_windows();
}

std::string character_display_problem() {
#ifdef WOBBLETO_HAVE_X11
    return x11_character_display_problem();
#else
    return "this build has no window system backend";
#endif
}

void end_process_on_display_loss(void* native_display) {
#ifdef WOBBLETO_HAVE_X11
    end_process_on_x11_connection_loss(native_display);
#else
    (void)native_display;
#endif
}
