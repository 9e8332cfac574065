// The windowing services on SDL2. SDL has no window classes, device contexts or pixel-format
// indices of its own; this unit keeps a small table of classes (name, icon, procedure), gives
// every window one GL surface, and checks the requested pixel format against what the window
// was created with. SDL picks a window's visual when it creates the window, so every window
// is created for the one format the intro asks for (double-buffered RGBA, 16 depth bits).
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/faults.h"
#include "platform/resources.h"
#include "platform/sdl_private.h"

struct PlatformSurface {
    PlatformWindow* window;
    int32_t formatIndex;  // 0 until platformSetPixelFormat
};

struct PlatformWindow {
    SDL_Window* sdl;
    bool fullscreenMarked;  // full screen by the X11 state rather than by SDL
    char className[32];
    PlatformSurface surface;
};

struct PlatformGlContext {
    SDL_GLContext sdl;
};

namespace {

constexpr int32_t classCapacity = 4;
constexpr int32_t pendingCapacity = 16;
constexpr const char* windowDataKey = "quorvex.window";

struct WindowClass {
    char name[32];
    PlatformWindowProc proc;
    SDL_Surface* icon;
};

// Everything the windowing services hold, in one record.
struct WindowingState {
    bool videoUp;
    WindowClass classes[classCapacity];
    int32_t liveWindows;
    bool modeChanged;
    SDL_DisplayMode mode;
    // Events the program or the system posted itself, handed out before SDL's.
    PlatformEvent pending[pendingCapacity];
    int32_t pendingFirst;
    int32_t pendingCount;
};

WindowingState windowing = {};

WindowClass* findClass(const char* name) {
    for (WindowClass& entry : windowing.classes)
        if (entry.proc && std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

void postEvent(const PlatformEvent& event) {
    if (windowing.pendingCount == pendingCapacity) return;  // a flood of posts drops the newest
    windowing.pending[(windowing.pendingFirst + windowing.pendingCount) % pendingCapacity] = event;
    ++windowing.pendingCount;
}

PlatformWindow* windowFromId(Uint32 id) {
    SDL_Window* sdl = SDL_GetWindowFromID(id);
    return sdl ? static_cast<PlatformWindow*>(SDL_GetWindowData(sdl, windowDataKey)) : nullptr;
}

PlatformWindow* anyWindow() {
    // SDL numbers windows from 1; the intro has at most a handful over its life.
    for (Uint32 id = 1; id < 64; ++id)
        if (PlatformWindow* window = windowFromId(id)) return window;
    return nullptr;
}

int32_t virtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return KEY_F1 + (key - SDLK_F1);
    switch (key) {
        case SDLK_BACKSPACE:
            return KEY_BACKSPACE;
        case SDLK_TAB:
            return KEY_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KEY_RETURN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return KEY_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return KEY_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return KEY_ALT;
        case SDLK_PAUSE:
            return KEY_PAUSE;
        case SDLK_ESCAPE:
            return KEY_ESCAPE;
        case SDLK_SPACE:
            return KEY_SPACE;
        case SDLK_LEFT:
            return KEY_LEFT;
        case SDLK_UP:
            return KEY_UP;
        case SDLK_RIGHT:
            return KEY_RIGHT;
        case SDLK_DOWN:
            return KEY_DOWN;
        default:
            return 0;
    }
}

bool isMinimised(PlatformWindow* window) {
    return window && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

// Turns one SDL event into ours; false for the events the program has no use for.
bool translate(const SDL_Event& in, PlatformEvent* out) {
    *out = {};
    switch (in.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            out->window = windowFromId(in.key.windowID);
            out->param = virtualKey(in.key.keysym.sym);
            const bool system = (in.key.keysym.mod & KMOD_ALT) != 0 || out->param == KEY_ALT;
            const bool down = in.type == SDL_KEYDOWN;
            out->kind = system ? (down ? EVENT_SYSTEM_KEY_DOWN : EVENT_SYSTEM_KEY_UP)
                               : (down ? EVENT_KEY_DOWN : EVENT_KEY_UP);
            return out->window != nullptr;
        }
        case SDL_WINDOWEVENT:
            out->window = windowFromId(in.window.windowID);
            if (!out->window) return false;
            switch (in.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    out->kind = EVENT_CLOSE;
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                    out->kind = EVENT_ACTIVATE;
                    out->minimised = 1;
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    out->kind = EVENT_ACTIVATE;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out->kind = EVENT_ACTIVATE;
                    out->minimised = isMinimised(out->window) ? 1 : 0;
                    return true;
                default:
                    return false;
            }
        case SDL_QUIT:
            // SDL's own request to end (the last window closed, or a termination signal):
            // treated as the user closing the window.
            out->window = anyWindow();
            out->kind = EVENT_CLOSE;
            if (!out->window) {
                out->kind = EVENT_QUIT;
                out->param = 0;
            }
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace {

// A connection to the X server can be refused when the server is busy: under Xvfb with both
// cores loaded and other X clients coming and going, about one XOpenDisplay in 30 fails,
// often only after half a second or more ("connection reset by peer"), and the next one
// succeeds. So a refusal is tried again a few times, with a short pause; a window system
// that is not there at all refuses at once, and the program says so within a few hundred
// milliseconds.
constexpr int32_t connectAttempts = 5;
constexpr Uint32 connectPauseMs = 50;

// Brings video up on `driver` alone, trying again after a refusal; the error of the last try
// in `error`.
bool startDriver(const char* driver, char* error, size_t errorCapacity) {
    for (int32_t attempt = 1;; ++attempt) {
        // An override, so that SDL can never fall back on its own to a driver that shows nothing
        // (offscreen, dummy), whatever SDL_VIDEODRIVER says.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            const char* chosen = SDL_GetCurrentVideoDriver();
            if (chosen && std::strcmp(chosen, driver) == 0) return true;
            std::snprintf(error, errorCapacity, "SDL chose the video driver '%s'", chosen ? chosen : "none");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        } else {
            std::snprintf(error, errorCapacity, "%s", SDL_GetError());
        }
        if (attempt == connectAttempts) return false;
        SDL_Delay(connectPauseMs);
    }
}

}  // namespace

bool platformStartVideo(char* reason, int32_t reasonCapacity) {
    if (reason && reasonCapacity > 0) reason[0] = 0;
    if (windowing.videoUp) return true;
    // The intro stays on screen when a message box takes the focus from a full-screen window.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    // The real window systems, each only where the environment names its display; the one
    // SDL_VIDEODRIVER asks for goes first.
    struct Candidate {
        const char* driver;
        const char* display;
    } candidates[2] = {{"x11", std::getenv("DISPLAY")}, {"wayland", std::getenv("WAYLAND_DISPLAY")}};
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (wanted && std::strcmp(wanted, "wayland") == 0) std::swap(candidates[0], candidates[1]);

    char error[256] = "";
    const Candidate* tried = nullptr;
    for (const Candidate& candidate : candidates) {
        if (!candidate.display || !*candidate.display) continue;
        tried = &candidate;
        if (startDriver(candidate.driver, error, sizeof error)) {
            windowing.videoUp = true;
            return true;
        }
    }
    if (reason && reasonCapacity > 0) {
        const size_t capacity = static_cast<size_t>(reasonCapacity);
        if (!tried)
            std::snprintf(reason, capacity, "no window system: neither DISPLAY nor WAYLAND_DISPLAY is set");
        else
            std::snprintf(reason, capacity, "cannot reach the %s display '%s': %s", tried->driver, tried->display,
                          error);
    }
    return false;
}

bool platformVideoReady() {
    return platformStartVideo(nullptr, 0);
}

bool platformScreenSize(int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    SDL_DisplayMode desktop;
    if (!platformVideoReady() || SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    *width = desktop.w;
    *height = desktop.h;
    return true;
}

bool platformChangeDisplayMode(int32_t width, int32_t height, int32_t bits) {
    if (platformFault("mode") || !platformVideoReady()) return false;
    const int32_t modes = SDL_GetNumDisplayModes(0);
    for (int32_t i = 0; i < modes; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        // A 32-bit mode is 24 colour bits stored in 4 bytes.
        const int32_t modeBits = static_cast<int32_t>(SDL_BYTESPERPIXEL(mode.format)) * 8;
        if (mode.w == width && mode.h == height && modeBits >= bits) {
            windowing.modeChanged = true;
            windowing.mode = mode;
            return true;
        }
    }
    return false;
}

void platformRestoreDisplayMode() {
    windowing.modeChanged = false;
}

bool platformPollEvent(PlatformEvent* event) {
    if (windowing.pendingCount > 0) {
        *event = windowing.pending[windowing.pendingFirst];
        windowing.pendingFirst = (windowing.pendingFirst + 1) % pendingCapacity;
        --windowing.pendingCount;
        return true;
    }
    if (!windowing.videoUp) return false;
    SDL_Event sdl;
    while (SDL_PollEvent(&sdl))
        if (translate(sdl, event)) return true;
    return false;
}

int32_t platformDispatchEvent(const PlatformEvent* event) {
    if (!event->window) return 0;
    WindowClass* windowClass = findClass(event->window->className);
    if (!windowClass) return platformDefaultEventProc(event->window, event);
    return windowClass->proc(event->window, event);
}

int32_t platformDefaultEventProc(PlatformWindow* window, const PlatformEvent* event) {
    if (event->kind == EVENT_SYSTEM_KEY_DOWN && event->param == KEY_F4 && window) {
        PlatformEvent close = {};
        close.kind = EVENT_CLOSE;
        close.window = window;
        postEvent(close);
    }
    return 0;
}

void platformPostQuit(int32_t exitCode) {
    PlatformEvent quit = {};
    quit.kind = EVENT_QUIT;
    quit.param = exitCode;
    postEvent(quit);
}

bool platformRegisterClass(const char* name, int32_t iconId, PlatformWindowProc proc) {
    if (platformFault("register") || !proc || std::strlen(name) >= sizeof(WindowClass::name)) return false;
    if (findClass(name) || !platformVideoReady()) return false;
    for (WindowClass& entry : windowing.classes) {
        if (entry.proc) continue;
        std::snprintf(entry.name, sizeof entry.name, "%s", name);
        entry.proc = proc;
        entry.icon = platformDecodeBmpResource(iconId, RESOURCE_ICON);
        return true;
    }
    return false;
}

bool platformUnregisterClass(const char* name) {
    WindowClass* entry = findClass(name);
    if (platformFault("unregister") || !entry) return false;
    if (entry->icon) SDL_FreeSurface(entry->icon);
    *entry = {};
    return true;
}

PlatformWindow* platformCreateWindow(const char* className, const char* title, int32_t style, int32_t x,
                                     int32_t y, int32_t width, int32_t height) {
    WindowClass* windowClass = findClass(className);
    if (platformFault("window") || !windowClass || !platformVideoReady()) return nullptr;
    PlatformWindow* window = new (std::nothrow) PlatformWindow{};
    if (!window) return nullptr;

    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    const bool fullscreen = style == WINDOW_FULLSCREEN;
    SDL_DisplayMode desktop = {};
    SDL_GetDesktopDisplayMode(0, &desktop);
    // The desktop's own size needs no mode switch; any other size does. On X11 the desktop's
    // size is a borderless window marked full screen before it is shown (see x11_fullscreen).
    const bool inMode = fullscreen && windowing.modeChanged;
    const bool desktopSize = inMode && windowing.mode.w == desktop.w && windowing.mode.h == desktop.h;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool markFullscreen = desktopSize && driver && std::strcmp(driver, "x11") == 0;
    if (inMode && !markFullscreen)
        flags |= desktopSize ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
    else if (fullscreen)
        flags |= SDL_WINDOW_BORDERLESS;
    // SDL loads the GL library with the first such window; a preload still running finishes
    // first, so that the two never set up GLX side by side.
    platformWaitGlPreload();
    window->sdl = SDL_CreateWindow(title, x, y, width, height, flags);
    platformFinishGlPreload();
    if (!window->sdl) {
        delete window;
        return nullptr;
    }
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN)
        SDL_SetWindowDisplayMode(window->sdl, &windowing.mode);
    // Where the state cannot be written, SDL makes the window full screen as it is shown.
    if (markFullscreen) {
        window->fullscreenMarked = platformMarkX11Fullscreen(window->sdl);
        if (!window->fullscreenMarked) SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    // SDL gives a new window its hidden cursor only once the pointer's focus reaches it, a
    // frame or more after it is mapped under the pointer; setting the cursor again now gives
    // the window the blank cursor before it is ever seen.
    if (SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE) SDL_SetCursor(nullptr);
    std::snprintf(window->className, sizeof window->className, "%s", className);
    window->surface.window = window;
    SDL_SetWindowData(window->sdl, windowDataKey, window);
    if (windowClass->icon) SDL_SetWindowIcon(window->sdl, windowClass->icon);
    ++windowing.liveWindows;
    return window;
}

void platformShowWindow(PlatformWindow* window) {
    if (!window) return;
    SDL_ShowWindow(window->sdl);
    if (window->fullscreenMarked) platformAskX11Fullscreen(window->sdl);
    SDL_RaiseWindow(window->sdl);
}

bool platformDestroyWindow(PlatformWindow* window) {
    if (!window) return false;
    const bool failed = platformFault("destroy-window");
    SDL_DestroyWindow(window->sdl);
    delete window;
    --windowing.liveWindows;
    // Events still queued for it would name a window that no longer exists.
    for (int32_t i = 0; i < windowing.pendingCount; ++i) {
        PlatformEvent& event = windowing.pending[(windowing.pendingFirst + i) % pendingCapacity];
        if (event.window == window) event = PlatformEvent{EVENT_ACTIVATE, nullptr, 0, 0};
    }
    return !failed;
}

void platformWindowClientSize(PlatformWindow* window, int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    if (!window) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    *width = w;
    *height = h;
}

int32_t platformLiveWindowCount() {
    return windowing.liveWindows;
}

PlatformSurface* platformGetSurface(PlatformWindow* window) {
    if (platformFault("surface") || !window) return nullptr;
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_OPENGL) ? &window->surface : nullptr;
}

bool platformReleaseSurface(PlatformWindow* window, PlatformSurface* surface) {
    if (platformFault("release-surface")) return false;
    return window && surface == &window->surface;
}

int32_t platformChoosePixelFormat(PlatformSurface* surface, const PlatformPixelFormat* format) {
    if (platformFault("choose-format") || !surface) return 0;
    if (!format->rgba || !format->doubleBuffer || format->depthBits > 24) return 0;
    // The window holds 8 bits per colour; a 32-bit request means 24 colour bits plus padding.
    const int32_t wanted = format->colourBits < 24 ? format->colourBits : 24;
    const Uint32 pixelFormat = SDL_GetWindowPixelFormat(surface->window->sdl);
    const int32_t have = pixelFormat == SDL_PIXELFORMAT_UNKNOWN ? 24 : SDL_BITSPERPIXEL(pixelFormat);
    return have >= wanted ? 1 : 0;
}

bool platformSetPixelFormat(PlatformSurface* surface, int32_t index) {
    if (platformFault("set-format") || !surface || index != 1) return false;
    surface->formatIndex = index;
    return true;
}

PlatformGlContext* platformCreateContext(PlatformSurface* surface) {
    if (platformFault("context") || !surface || surface->formatIndex == 0) return nullptr;
    PlatformGlContext* context = new (std::nothrow) PlatformGlContext{};
    if (!context) return nullptr;
    context->sdl = SDL_GL_CreateContext(surface->window->sdl);
    if (!context->sdl) {
        delete context;
        return nullptr;
    }
    return context;
}

bool platformMakeCurrent(PlatformSurface* surface, PlatformGlContext* context) {
    if (!surface && !context) {
        if (platformFault("release-current")) return false;
        SDL_Window* current = SDL_GL_GetCurrentWindow();
        return !current || SDL_GL_MakeCurrent(current, nullptr) == 0;
    }
    if (platformFault("make-current") || !surface || !context) return false;
    return SDL_GL_MakeCurrent(surface->window->sdl, context->sdl) == 0;
}

bool platformDeleteContext(PlatformGlContext* context) {
    if (!context) return false;
    const bool failed = platformFault("delete-context");
    SDL_GL_DeleteContext(context->sdl);
    delete context;
    return !failed;
}

void platformSwapBuffers(PlatformSurface* surface) {
    if (surface) SDL_GL_SwapWindow(surface->window->sdl);
}

int32_t platformMessageBox(const char* text, const char* caption, int32_t style) {
    if (platformHooks.message) {
        const int32_t answer = platformHooks.message(text, caption, style);
        if (answer >= 0) return answer;
    }
    const bool question = (style & 0x0F) == MESSAGE_YES_NO;
    const int32_t icon = style & 0xF0;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon == MESSAGE_ICON_ERROR) flags = SDL_MESSAGEBOX_ERROR;
    if (icon == MESSAGE_ICON_WARNING) flags = SDL_MESSAGEBOX_WARNING;
    flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;

    const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_YES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_NO, "No"},
    };
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_OK, "OK"},
    };
    SDL_MessageBoxData box = {};
    box.flags = flags;
    box.title = caption;
    box.message = text;
    box.numbuttons = question ? 2 : 1;
    box.buttons = question ? yesNo : ok;
    // The box goes through the window system the program runs on: with video up, SDL uses
    // its own X11 box and never a helper program. The box opens a connection of its own, which
    // a busy X server can refuse for a moment like the program's first one, so a box that
    // could not be put up is tried again a few times. A failure of this kind happens
    // before the box is on screen: no answer of the user's is ever asked for twice.
    char reason[256] = "";
    int button = -1;
    bool shown = false;
    if (platformStartVideo(reason, sizeof reason)) {
        for (int32_t attempt = 1;; ++attempt) {
            SDL_ClearError();
            if (SDL_ShowMessageBox(&box, &button) == 0) {
                shown = true;
                break;
            }
            std::snprintf(reason, sizeof reason, "%s", SDL_GetError());
            if (attempt == connectAttempts) break;
            SDL_Delay(connectPauseMs);
        }
    }
    if (!shown) {
        // The user still learns what was asked or said, why no box came, and what was taken
        // as the answer.
        std::fprintf(stderr, "%s: %s (no message box could be shown: %s; taken as %s)\n", caption, text, reason,
                     question ? "No" : "OK");
        return question ? ANSWER_NO : ANSWER_OK;
    }
    if (button == ANSWER_YES || button == ANSWER_NO || button == ANSWER_OK) return button;
    return question ? ANSWER_NO : ANSWER_OK;  // the box was closed without a button
}

void platformShowCursor(bool visible) {
    if (platformVideoReady()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void platformShutdown() {
    platformFinishGlPreload();
    for (WindowClass& entry : windowing.classes)
        if (entry.icon) SDL_FreeSurface(entry.icon);
    windowing = WindowingState{};
    SDL_Quit();
}
