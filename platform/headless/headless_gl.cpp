#include "platform/headless/headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

struct PlatformHeadlessGl {
    EGLDisplay display;
    EGLSurface surface;
    EGLContext context;
};

namespace {

PlatformHeadlessGl* failWith(PlatformHeadlessGl* gl, const char* step, char* reason, size_t reasonSize) {
    std::snprintf(reason, reasonSize, "%s failed (EGL error 0x%04x)", step,
                  static_cast<unsigned>(eglGetError()));
    platformCloseHeadlessGl(gl);
    return nullptr;
}

}  // namespace

PlatformHeadlessGl* platformOpenHeadlessGl(int32_t width, int32_t height, char* reason, size_t reasonSize) {
    // The surfaceless platform needs no X server, Wayland compositor or render node; on a
    // machine without a graphics card Mesa draws with llvmpipe, as in the intro's window.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        std::snprintf(reason, reasonSize, "EGL has no eglGetPlatformDisplayEXT");
        return nullptr;
    }
    auto* gl = new PlatformHeadlessGl{EGL_NO_DISPLAY, EGL_NO_SURFACE, EGL_NO_CONTEXT};
    gl->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (gl->display == EGL_NO_DISPLAY) return failWith(gl, "the surfaceless EGL display", reason, reasonSize);
    EGLint major = 0, minor = 0;
    if (!eglInitialize(gl->display, &major, &minor)) return failWith(gl, "eglInitialize", reason, reasonSize);

    // 8 bits a colour as the intro's 32-bit window, and the 16-bit depth buffer it asks for.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       16,
                                       EGL_NONE};
    // EGL lists deeper colour first (10 bits a channel where the driver has it): take a
    // config of exactly 8 bits a channel, or the picture would be rounded twice on its way
    // to the 8-bit frame and differ from the window's by a step here and there.
    EGLConfig configs[64];
    EGLint found = 0;
    if (!eglChooseConfig(gl->display, configAttributes, configs, 64, &found) || found < 1)
        return failWith(gl, "choosing a pbuffer configuration", reason, reasonSize);
    EGLConfig config = nullptr;
    for (EGLint i = 0; i < found && !config; ++i) {
        EGLint r = 0, g = 0, b = 0;
        eglGetConfigAttrib(gl->display, configs[i], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(gl->display, configs[i], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(gl->display, configs[i], EGL_BLUE_SIZE, &b);
        if (r == 8 && g == 8 && b == 8) config = configs[i];
    }
    if (!config) {
        std::snprintf(reason, reasonSize, "no pbuffer configuration with 8 bits a colour");
        platformCloseHeadlessGl(gl);
        return nullptr;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    gl->surface = eglCreatePbufferSurface(gl->display, config, surfaceAttributes);
    if (gl->surface == EGL_NO_SURFACE) return failWith(gl, "eglCreatePbufferSurface", reason, reasonSize);
    if (!eglBindAPI(EGL_OPENGL_API)) return failWith(gl, "eglBindAPI(OpenGL)", reason, reasonSize);
    // No attributes: the compatibility profile, as SDL's default context on Linux.
    gl->context = eglCreateContext(gl->display, config, EGL_NO_CONTEXT, nullptr);
    if (gl->context == EGL_NO_CONTEXT) return failWith(gl, "eglCreateContext", reason, reasonSize);
    if (!eglMakeCurrent(gl->display, gl->surface, gl->surface, gl->context))
        return failWith(gl, "eglMakeCurrent", reason, reasonSize);
    return gl;
}

void platformCloseHeadlessGl(PlatformHeadlessGl* gl) {
    if (!gl) return;
    if (gl->display != EGL_NO_DISPLAY) {
        eglMakeCurrent(gl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (gl->context != EGL_NO_CONTEXT) eglDestroyContext(gl->display, gl->context);
        if (gl->surface != EGL_NO_SURFACE) eglDestroySurface(gl->display, gl->surface);
        eglTerminate(gl->display);
    }
    delete gl;
}
