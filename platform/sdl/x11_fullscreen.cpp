// A full-screen window of the desktop's own size on X11, without SDL's wait. SDL shows a
// window it knows as full screen by asking the window manager for the full-screen state once
// more after the window is mapped, then polls the window for up to 100 ms until its size or
// place changes. A window that was created full screen is mapped full screen already, so
// nothing changes and every start in full screen waited the whole 100 ms for nothing.
//
// So SDL is given a plain borderless window of the screen's size, and the state is asked for
// here in both ways the window-manager conventions know: written into the window's
// _NET_WM_STATE before it is mapped (most window managers map it full screen then), and
// asked for again by a message once it is mapped (some only act on the message). Nothing
// waits for the answer: the window already covers the screen, and a server without a window
// manager leaves it so. No display mode is switched for the desktop's own size, so SDL has
// nothing else to do for it.
//
// Xlib is opened at run time as SDL opens it, so the program links nothing more.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include "platform/sdl/sdl_private.h"

namespace {

using InternAtomFn = Atom (*)(Display*, const char*, Bool);
using ChangePropertyFn = int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
using SendEventFn = Status (*)(Display*, Window, Bool, long, XEvent*);
using FlushFn = int (*)(Display*);

// The window's connection and the few Xlib calls used on it.
struct Xlib {
    void* library;
    Display* display;
    Window window;
    Atom state;
    Atom fullscreen;
    ChangePropertyFn changeProperty;
    SendEventFn sendEvent;
    FlushFn flush;
};

bool openXlib(SDL_Window* window, Xlib* xlib) {
    *xlib = {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL has the library loaded; this only finds it.
    xlib->library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!xlib->library) return false;
    const auto internAtom = reinterpret_cast<InternAtomFn>(dlsym(xlib->library, "XInternAtom"));
    xlib->changeProperty = reinterpret_cast<ChangePropertyFn>(dlsym(xlib->library, "XChangeProperty"));
    xlib->sendEvent = reinterpret_cast<SendEventFn>(dlsym(xlib->library, "XSendEvent"));
    xlib->flush = reinterpret_cast<FlushFn>(dlsym(xlib->library, "XFlush"));
    if (internAtom && xlib->changeProperty && xlib->sendEvent && xlib->flush) {
        xlib->display = info.info.x11.display;
        xlib->window = info.info.x11.window;
        xlib->state = internAtom(xlib->display, "_NET_WM_STATE", False);
        xlib->fullscreen = internAtom(xlib->display, "_NET_WM_STATE_FULLSCREEN", False);
        if (xlib->state != None && xlib->fullscreen != None) return true;
    }
    dlclose(xlib->library);
    return false;
}

}  // namespace

bool platformMarkX11Fullscreen(SDL_Window* window) {
    Xlib xlib;
    if (!openXlib(window, &xlib)) return false;
    // The window is new and hidden: it has no other state to keep.
    xlib.changeProperty(xlib.display, xlib.window, xlib.state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&xlib.fullscreen), 1);
    dlclose(xlib.library);
    return true;
}

void platformAskX11Fullscreen(SDL_Window* window) {
    Xlib xlib;
    if (!openXlib(window, &xlib)) return;
    constexpr long addState = 1;      // _NET_WM_STATE_ADD
    constexpr long normalSource = 1;  // an application's request
    XEvent message = {};
    message.xclient.type = ClientMessage;
    message.xclient.window = xlib.window;
    message.xclient.message_type = xlib.state;
    message.xclient.format = 32;
    message.xclient.data.l[0] = addState;
    message.xclient.data.l[1] = static_cast<long>(xlib.fullscreen);
    message.xclient.data.l[3] = normalSource;
    xlib.sendEvent(xlib.display, DefaultRootWindow(xlib.display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &message);
    xlib.flush(xlib.display);
    dlclose(xlib.library);
}
