// Loading the GL driver ahead of the first window. Without a graphics card the driver is
// Mesa's software rasteriser, which brings a whole compiler (LLVM) with it: loading it takes
// a few hundred milliseconds, all of it before the first picture. The program has that load
// done while the user reads its first question: a helper thread asks GLX for a visual on an
// X connection of its own, which makes GLX load the driver for the screen. The driver stays
// loaded while that connection is open, so the connection is closed only once the first
// window has loaded it through SDL's own connection.
//
// SDL puts its X11 message box up in a forked copy of the process. A copy made while the
// helper is inside the allocator, the dynamic loader or Xlib would inherit their locks held
// by a thread it does not have, and could hang in the box. So the helper starts only once
// the process has been forked (in the parent, right after the fork), and any later fork
// first waits for it to end. Without a fork (no box, or one shown another way) nothing is
// loaded ahead, and the first window loads the driver itself.
//
// The libraries are opened at run time, as SDL opens them, so the program links nothing
// more; where one is missing, or the window system is not X11, nothing is preloaded. Only the
// helper thread uses its connection until it has been waited for (SDL has switched Xlib to
// thread-safe mode when it started video).
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>

#include <cstring>

#include "platform/sdl/sdl_private.h"

namespace {

using OpenDisplayFn = Display* (*)(const char*);
using CloseDisplayFn = int (*)(Display*);
using FreeFn = int (*)(void*);
using ChooseVisualFn = XVisualInfo* (*)(Display*, int, int*);

struct GlPreload {
    bool started;  // asked for since the last finish
    bool armed;    // connected, waiting for the next fork to start the helper
    SDL_Thread* thread;
    Display* display;  // the helper's connection, open until the first window has the driver
    CloseDisplayFn closeDisplay;
    FreeFn freeData;
    ChooseVisualFn chooseVisual;
    void* x11;  // library handles, held while the connection is open
    void* gl;
};

GlPreload preload = {};
bool forkHandlersSet = false;

int loadDriver(void*) {
    // The format the intro's windows ask for; any visual will do, the driver loads either way.
    // clang-format off
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER,
                        GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 16,
                        None};
    // clang-format on
    XVisualInfo* visual = preload.chooseVisual(preload.display, DefaultScreen(preload.display), attributes);
    if (visual) preload.freeData(visual);
    return 0;
}

void closeLibraries() {
    if (preload.gl) dlclose(preload.gl);
    if (preload.x11) dlclose(preload.x11);
    preload.gl = nullptr;
    preload.x11 = nullptr;
}

// Before any fork: a running helper ends first, so that the copy inherits no lock it holds.
void beforeFork() {
    platformWaitGlPreload();
}

// In the parent, after a fork: the copy is made, the helper may start.
void afterForkInParent() {
    if (!preload.armed) return;
    preload.armed = false;
    preload.thread = SDL_CreateThread(loadDriver, "gl-preload", nullptr);
}

}  // namespace

void platformPreloadGl() {
    if (preload.started || !platformVideoReady()) return;
    preload.started = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;

    // The names SDL itself opens; both are loaded already or about to be.
    preload.x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    preload.gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    if (!preload.x11 || !preload.gl) {
        closeLibraries();
        return;
    }
    const auto openDisplay = reinterpret_cast<OpenDisplayFn>(dlsym(preload.x11, "XOpenDisplay"));
    preload.closeDisplay = reinterpret_cast<CloseDisplayFn>(dlsym(preload.x11, "XCloseDisplay"));
    preload.freeData = reinterpret_cast<FreeFn>(dlsym(preload.x11, "XFree"));
    preload.chooseVisual = reinterpret_cast<ChooseVisualFn>(dlsym(preload.gl, "glXChooseVisual"));
    if (!openDisplay || !preload.closeDisplay || !preload.freeData || !preload.chooseVisual) {
        closeLibraries();
        return;
    }
    if (!forkHandlersSet) {
        if (pthread_atfork(beforeFork, afterForkInParent, nullptr) != 0) {
            closeLibraries();
            return;
        }
        forkHandlersSet = true;
    }
    // Connected here rather than on the thread: a connection made beside the question box's
    // own could make a busy server refuse the box's.
    preload.display = openDisplay(nullptr);
    if (!preload.display) {
        closeLibraries();
        return;
    }
    preload.armed = true;
}

void platformWaitGlPreload() {
    if (preload.thread) SDL_WaitThread(preload.thread, nullptr);
    preload.thread = nullptr;
}

void platformFinishGlPreload() {
    platformWaitGlPreload();
    if (preload.display) preload.closeDisplay(preload.display);
    closeLibraries();
    preload = GlPreload{};
}
