// An OpenGL 3.3 core context on EGL with no window: the surfaceless platform where Mesa
// offers it, else the default display with a 1 x 1 pbuffer.
#pragma once

#include <string>

#include "framework/backends/gl/gl_api.h"

struct EglContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;  // EGL_NO_SURFACE when surfaceless
};

// False with the reason when no context can be made; nothing is left open then.
bool create_egl_context(EglContext* out, std::string* error);
bool make_egl_context_current(const EglContext& c);
void release_egl_context(const EglContext& c);
void destroy_egl_context(EglContext* c);
