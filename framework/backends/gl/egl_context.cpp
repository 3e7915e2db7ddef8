/*
 * Makes and tears down a windowless OpenGL 3.3 core context on EGL. create_egl_context opens a
 * display, trying the Mesa surfaceless platform first and the default display otherwise. It
 * initialises the display and binds the OpenGL API. It chooses a pbuffer config only when the
 * driver needs one, then creates the context and makes it current on the calling thread. Every
 * failure after the API bind goes through destroy_egl_context, so no context or surface is left
 * behind. make_egl_context_current and release_egl_context attach and detach the context on the
 * calling thread.
 */
#include "framework/backends/gl/egl_context.h"

#include <cstdio>
#include <cstring>

namespace {

// Matches whole space-separated words only. Searching "EGL_KHR_x" in "EGL_KHR_xy EGL_KHR_x" skips
// the first hit, because it is followed by 'y', and accepts the second. A null list, from a failed
// query, counts as no extensions.
bool has_extension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// eglGetError returns the calling thread's last EGL error and clears it, so this must be called
// straight after the call that failed.
std::string egl_error(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", eglGetError());
    return std::string(what) + " failed (EGL error " + code + ")";
}

EGLDisplay open_display() {
    // Client extensions are queried with no display. Where the EGL library lacks client extensions
    // this returns null, and the surfaceless attempt is skipped.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (has_extension(client, "EGL_MESA_platform_surfaceless")) {
        auto get_platform_display =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (get_platform_display) {
            EGLDisplay d = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY) return d;
        }
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

bool create_egl_context(EglContext* out, std::string* error) {
    EglContext c;
    c.display = open_display();
    if (c.display == EGL_NO_DISPLAY) {
        *error = "no EGL display";
        return false;
    }
    EGLint major = 0, minor = 0;
    // The version numbers are not checked; the context attributes below decide whether 3.3 core is
    // possible.
    if (!eglInitialize(c.display, &major, &minor)) {
        *error = egl_error("eglInitialize");
        return false;
    }
    auto fail = [&](const std::string& why) {
        *error = why;
        destroy_egl_context(&c);
        return false;
    };
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(egl_error("eglBindAPI(OpenGL)"));

    const char* extensions = eglQueryString(c.display, EGL_EXTENSIONS);
    // Either extension lets a context be created without a config, which eglCreateContext accepts
    // as a null config.
    const bool configless = has_extension(extensions, "EGL_KHR_no_config_context") ||
                            has_extension(extensions, "EGL_MESA_configless_context");
    const bool surfaceless = has_extension(extensions, "EGL_KHR_surfaceless_context");
    EGLConfig config = nullptr;
    // A config is needed when contexts require one, or when a pbuffer must be made, because the
    // pbuffer is created from the same config as the context.
    if (!configless || !surfaceless) {
        const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(c.display, wanted, &config, 1, &count) || count < 1)
            return fail("no EGL configuration for OpenGL off-screen drawing");
    }
    // Requests a 3.3 core profile, matching the "#version 330 core" of the built-in shaders.
    const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
    c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, context_attributes);
    if (c.context == EGL_NO_CONTEXT) return fail(egl_error("creating an OpenGL 3.3 core context"));
    // Without surfaceless support a context cannot be current with no surface, so a 1 x 1 pbuffer
    // serves as both draw and read surface.
    if (!surfaceless) {
        const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        c.surface = eglCreatePbufferSurface(c.display, config, pbuffer);
        if (c.surface == EGL_NO_SURFACE) return fail(egl_error("eglCreatePbufferSurface"));
    }
    if (!make_egl_context_current(c)) return fail(egl_error("eglMakeCurrent"));
    *out = c;
    return true;
}

bool make_egl_context_current(const EglContext& c) {
    return eglMakeCurrent(c.display, c.surface, c.surface, c.context) == EGL_TRUE;
}

void release_egl_context(const EglContext& c) {
    eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// A context with no display returns at once. Because the struct is reset at the end, a second call
// does nothing. The context is detached first when it is current on this thread.
void destroy_egl_context(EglContext* c) {
    if (c->display == EGL_NO_DISPLAY) return;
    if (eglGetCurrentContext() == c->context) release_egl_context(*c);
    if (c->surface != EGL_NO_SURFACE) eglDestroySurface(c->display, c->surface);
    if (c->context != EGL_NO_CONTEXT) eglDestroyContext(c->display, c->context);
    // The display stays initialised: EGL shares it with every other context of the process.
    *c = EglContext{};
}
