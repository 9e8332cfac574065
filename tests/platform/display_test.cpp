// The SDL backend's display on a real X server: the display contract's cases
// (display_contract.cpp), seen through the X server itself: where it has the client area, the
// windows it holds, and SDL's cursor and context.
#include <gtest/gtest.h>

#include <cstring>

// After GoogleTest: Xlib defines None and Bool as macros, which are names in GoogleTest.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/platform/display_contract.h"

namespace display_probe {
namespace {

// The X connection SDL draws through, once a window of SDL's has shown it (it lives as long
// as SDL's video), and the current GL window on it.
Display* sdlConnection = nullptr;

Window currentWindow() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    sdlConnection = info.info.x11.display;
    return info.info.x11.window;
}

// A connection of the test's own, for what SDL's windows look like from outside.
Display* ownConnection() {
    static Display* own = XOpenDisplay(nullptr);
    return own;
}

bool named(Display* x, Window window, const char* caption) {
    char* name = nullptr;
    const bool same = XFetchName(x, window, &name) && name && std::strcmp(name, caption) == 0;
    if (name) XFree(name);
    return same;
}

// A window titled `caption` at or below `window`, a few levels down (a window manager puts
// its frame between the root and a program's window).
bool findNamed(Display* x, Window window, const char* caption, int levels) {
    if (named(x, window, caption)) return true;
    if (levels == 0) return false;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) found = findNamed(x, children[i], caption, levels - 1);
    if (children) XFree(children);
    return found;
}

}  // namespace

Placement clientArea() {
    const Window window = currentWindow();
    if (!window) return {-1, -1, 0, 0};
    Display* x = sdlConnection;
    XSync(x, False);
    XWindowAttributes attributes;
    XGetWindowAttributes(x, window, &attributes);
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child);
    return {rootX, rootY, attributes.width, attributes.height};
}

bool windowExists() {
    Display* x = ownConnection();
    if (!x) {
        ADD_FAILURE() << "the test cannot reach the X server to look for windows";
        return true;
    }
    // Other test processes open and close windows on the same server while the search walks
    // the tree: one that went between listing and asking is no error of this display's, and
    // Xlib's default handler would end the process for it.
    static XErrorHandler previous = nullptr;
    XSync(x, False);
    previous = XSetErrorHandler([](Display* d, XErrorEvent* error) {
        return error->error_code == BadWindow ? 0 : previous(d, error);
    });
    const bool found = findNamed(x, DefaultRootWindow(x), displayTestCaption(), 3);
    XSync(x, False);
    XSetErrorHandler(previous);
    return found;
}

bool cursorShowing() {
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

bool contextCurrent() {
    return SDL_GL_GetCurrentContext() != nullptr;
}

void settle() {
    // Everything SDL asked of the X server is done before the test's own connection looks.
    currentWindow();
    if (sdlConnection) XSync(sdlConnection, False);
}

}  // namespace display_probe
