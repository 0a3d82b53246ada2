// The EGL objects of the process's context, for the window surfaces (window.cpp).
#pragma once

#include <EGL/egl.h>

namespace platform::gl
{

struct EglContext
{
    EGLDisplay display;
    EGLContext context;
    EGLConfig config;
    bool x11;     // made on the X11 display, with a config for windows
    bool wayland; // made on the window layer's Wayland display, with a config for windows
};
EglContext Egl();

} // namespace platform::gl
