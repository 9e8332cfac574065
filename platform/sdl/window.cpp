// The display services on SDL2, in SDL's own terms: the display is one SDL window with a GL
// context, its events are SDL's event queue read through a translation, and questions are
// SDL's message box. The steps of opening and closing that the interface names and SDL does
// not have (the pixel format is chosen by SDL with the window; there is no class to register)
// are only the points where a test build's faults are checked, so that the failure paths of
// the program mean the same on every backend.
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/faults.h"
#include "platform/resources.h"
#include "platform/sdl/sdl_private.h"

struct PlatformDisplay {
    bool open;  // the record is in use (from the first thing built until it is closed)
    SDL_Surface* icon;
    SDL_Window* window;
    Uint32 windowId;  // SDL never gives a window's id to another while video is up
    bool surfaceHeld;
    SDL_GLContext context;
    bool fullscreenMarked;  // full screen by the X11 state rather than by SDL
    bool cursorHidden;
    bool presentWaits;  // the swap interval of 1 was taken
};

namespace {

// Everything the display services hold, in one record. At most one display is open, so its
// record is here too.
struct DisplayServices {
    bool videoUp;
    PlatformDisplay display;
};

DisplayServices services = {};

// Screen saver and display sleep: SDL keeps them off while video is up, which is right while
// the show is seen; minimised, nothing of it is seen and the display may sleep.
void allowDisplaySleep(bool allow) {
    if (allow)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

int32_t keyCode(SDL_Keycode key) {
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

// A key event of the display: Alt and every key pressed with it belong to the system, except
// that Alt+F4 asks to close, as the close box does. False for what is not passed on.
bool translateKey(const SDL_KeyboardEvent& in, PlatformEvent* out) {
    const bool down = in.type == SDL_KEYDOWN;
    const bool altKey = in.keysym.sym == SDLK_LALT || in.keysym.sym == SDLK_RALT;
    const int32_t code = keyCode(in.keysym.sym);
    if (altKey || (in.keysym.mod & KMOD_ALT) != 0) {
        if (!down || code != KEY_F4 || altKey) return false;
        out->kind = EVENT_CLOSE;
        return true;
    }
    out->kind = down ? EVENT_KEY_DOWN : EVENT_KEY_UP;
    out->key = code;
    return true;
}

// Turns one SDL event into ours; false for events of other windows (a display closed before)
// and for those the program has no use for.
bool translate(const SDL_Event& in, Uint32 windowId, PlatformEvent* out) {
    *out = {};
    switch (in.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // A minimised window cannot hold the keyboard focus, so keys sent to it arrive
            // with no window at all; they can only be the open display's.
            return (in.key.windowID == windowId || in.key.windowID == 0) && translateKey(in.key, out);
        case SDL_WINDOWEVENT:
            if (in.window.windowID != windowId) return false;
            switch (in.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    out->kind = EVENT_CLOSE;
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                    allowDisplaySleep(true);
                    out->kind = EVENT_MINIMISED;
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    allowDisplaySleep(false);
                    out->kind = EVENT_RESTORED;
                    return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out->kind = EVENT_RESIZED;
                    return true;
                default:
                    return false;
            }
        case SDL_QUIT:
            // SDL's own request to end (a termination signal): the user closing the display.
            out->kind = EVENT_CLOSE;
            return true;
        default:
            return false;
    }
}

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

// The display mode of a full-screen request: width x height with at least the colour bits
// asked (a 32-bit mode is 24 colour bits stored in 4 bytes), at the desktop's refresh rate
// where the screen has the size at that rate (a 144 Hz panel is not dropped to 60). False when
// the screen has no such mode.
bool findMode(const PlatformDisplayRequest& request, SDL_DisplayMode* found) {
    SDL_DisplayMode desktop = {};
    SDL_GetDesktopDisplayMode(0, &desktop);
    bool any = false;
    const int32_t modes = SDL_GetNumDisplayModes(0);
    for (int32_t i = 0; i < modes; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        const int32_t modeBits = static_cast<int32_t>(SDL_BYTESPERPIXEL(mode.format)) * 8;
        if (mode.w != request.width || mode.h != request.height || modeBits < request.colourBits) continue;
        if (!any || mode.refresh_rate == desktop.refresh_rate) *found = mode;
        any = true;
        if (mode.refresh_rate == desktop.refresh_rate) break;
    }
    return any;
}

// Colour bits per primary for a request of `bits` per pixel (32 and 24 read as 8).
int perColour(int32_t bits) {
    return bits >= 24 ? 8 : bits / 3;
}

// The hidden window of the display: a framed window whose client area is centred on the
// screen, or one that covers the screen in `mode`. False when SDL makes none.
bool createWindow(PlatformDisplay* display, const PlatformDisplayRequest& request,
                  const SDL_DisplayMode& mode) {
    // SDL picks the window's visual, and with it the pixel format, when it creates the window.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, perColour(request.colourBits));
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, perColour(request.colourBits));
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, perColour(request.colourBits));
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    SDL_Rect screen = {0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &screen);
    int x = screen.x + (screen.w - request.width) / 2;
    int y = screen.y + (screen.h - request.height) / 2;
    // Where the window system scales windows (Wayland on a high-DPI screen) the window keeps
    // its size in the system's units and GL draws every pixel the screen has for it: the
    // show takes the drawable's size (platformDisplaySize).
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (request.fullscreen) {
        x = screen.x;
        y = screen.y;
        // The desktop's own size needs no mode switch; any other size does. On X11 the
        // desktop's size is a borderless window marked full screen before it is shown (see
        // x11_fullscreen.cpp), which spares SDL's wait for the window manager.
        SDL_DisplayMode desktop = {};
        SDL_GetDesktopDisplayMode(0, &desktop);
        const bool desktopSize = mode.w == desktop.w && mode.h == desktop.h;
        const char* driver = SDL_GetCurrentVideoDriver();
        display->fullscreenMarked = desktopSize && driver && std::strcmp(driver, "x11") == 0;
        if (display->fullscreenMarked)
            flags |= SDL_WINDOW_BORDERLESS;
        else
            flags |= desktopSize ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
        // Hidden before the window exists, so that it is never seen over the display.
        SDL_ShowCursor(SDL_DISABLE);
        display->cursorHidden = true;
    }
    // SDL loads the GL library with the first such window; a preload still running finishes
    // first, so that the two never set up GLX side by side.
    platformWaitGlPreload();
    display->window = SDL_CreateWindow(request.caption, x, y, request.width, request.height, flags);
    platformFinishGlPreload();
    if (!display->window) return false;
    display->windowId = SDL_GetWindowID(display->window);
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN)
        SDL_SetWindowDisplayMode(display->window, &mode);
    // Where the state cannot be written, SDL makes the window full screen as it is shown.
    if (display->fullscreenMarked) {
        display->fullscreenMarked = platformMarkX11Fullscreen(display->window);
        if (!display->fullscreenMarked)
            SDL_SetWindowFullscreen(display->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    // SDL gives a new window its hidden cursor only once the pointer's focus reaches it, a
    // frame or more after it is mapped under the pointer; setting the cursor again now gives
    // the window the blank cursor before it is ever seen.
    if (display->cursorHidden) SDL_SetCursor(nullptr);
    if (display->icon) SDL_SetWindowIcon(display->window, display->icon);
    return true;
}

// Whether the visual SDL chose for the window holds the colour bits asked for.
bool formatGivesEnough(const PlatformDisplay& display, const PlatformDisplayRequest& request) {
    const int32_t wanted = request.colourBits < 24 ? request.colourBits : 24;
    const Uint32 format = SDL_GetWindowPixelFormat(display.window);
    const int32_t have =
        format == SDL_PIXELFORMAT_UNKNOWN ? 24 : static_cast<int32_t>(SDL_BITSPERPIXEL(format));
    return have >= wanted;
}

void stamp(PlatformOpenTimes* times, int64_t PlatformOpenTimes::*field) {
    if (times) times->*field = platformCounter();
}

}  // namespace

bool platformStartVideo(char* reason, int32_t reasonCapacity) {
    if (reason && reasonCapacity > 0) reason[0] = 0;
    if (services.videoUp) return true;
    // The intro stays on screen when a message box takes the focus from a full-screen window.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Closing the one window is the close event of the display, not a second request to end.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");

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
            services.videoUp = true;
            return true;
        }
    }
    if (reason && reasonCapacity > 0) {
        const size_t capacity = static_cast<size_t>(reasonCapacity);
        if (!tried)
            std::snprintf(reason, capacity, "no window system: neither DISPLAY nor WAYLAND_DISPLAY is set");
        else
            std::snprintf(reason, capacity, "cannot reach the %s display '%s': %s", tried->driver,
                          tried->display, error);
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

int32_t platformOpenDisplay(const PlatformDisplayRequest* request, PlatformDisplay** display,
                            PlatformOpenTimes* times) {
    *display = nullptr;
    if (times) *times = {};
    if (platformFault("register") || services.display.open || !platformVideoReady())
        return OPEN_FAILED_SYSTEM;
    SDL_DisplayMode mode = {};
    if (request->fullscreen && (platformFault("mode") || !findMode(*request, &mode))) return OPEN_FAILED_MODE;

    PlatformDisplay* built = &services.display;
    *built = {};
    built->open = true;
    *display = built;
    built->icon = platformDecodeBmpResource(request->iconId, RESOURCE_ICON);
    if (platformFault("window") || !createWindow(built, *request, mode)) return OPEN_FAILED_WINDOW;
    stamp(times, &PlatformOpenTimes::window);

    if (platformFault("surface") || !(SDL_GetWindowFlags(built->window) & SDL_WINDOW_OPENGL))
        return OPEN_FAILED_SURFACE;
    built->surfaceHeld = true;
    if (platformFault("choose-format") || !formatGivesEnough(*built, *request))
        return OPEN_FAILED_CHOOSE_FORMAT;
    if (platformFault("set-format")) return OPEN_FAILED_SET_FORMAT;

    if (platformFault("context")) return OPEN_FAILED_CONTEXT;
    built->context = SDL_GL_CreateContext(built->window);
    if (!built->context) return OPEN_FAILED_CONTEXT;
    if (platformFault("make-current") || SDL_GL_MakeCurrent(built->window, built->context) != 0)
        return OPEN_FAILED_MAKE_CURRENT;
    stamp(times, &PlatformOpenTimes::context);
    // Presenting waits for the display's refresh: no tearing, and no frames drawn that the
    // display never shows. Where the driver has no swap control (Xvfb) SDL refuses, and the
    // caller paces itself: no failure the user needs to hear of.
    built->presentWaits = SDL_GL_SetSwapInterval(request->unpaced ? 0 : 1) == 0 && !request->unpaced;

    SDL_ShowWindow(built->window);
    if (built->fullscreenMarked) platformAskX11Fullscreen(built->window);
    SDL_RaiseWindow(built->window);
    stamp(times, &PlatformOpenTimes::shown);
    return OPEN_OK;
}

uint32_t platformCloseDisplay(PlatformDisplay* display) {
    if (!display || !display->open) return 0;
    // Every part is released even where a test build's fault reports its release as failed,
    // so that a forced failure leaves nothing behind that a real one would not.
    uint32_t failed = 0;
    if (display->context) {
        const bool released = SDL_GL_MakeCurrent(display->window, nullptr) == 0;
        if (platformFault("release-current") || !released) failed |= CLOSE_FAILED_RELEASE_CURRENT;
        if (platformFault("delete-context")) failed |= CLOSE_FAILED_DELETE_CONTEXT;
        SDL_GL_DeleteContext(display->context);
    }
    if (display->surfaceHeld && platformFault("release-surface")) failed |= CLOSE_FAILED_RELEASE_SURFACE;
    if (display->window) {
        if (platformFault("destroy-window")) failed |= CLOSE_FAILED_DESTROY_WINDOW;
        // SDL gives the desktop its own mode back with the window.
        SDL_DestroyWindow(display->window);
    }
    if (platformFault("unregister")) failed |= CLOSE_FAILED_SYSTEM;
    if (display->icon) SDL_FreeSurface(display->icon);
    if (display->cursorHidden) SDL_ShowCursor(SDL_ENABLE);
    // Events still queued for the window carry its id, which no later window gets: they are
    // never delivered.
    *display = {};
    return failed;
}

void platformPresent(PlatformDisplay* display) {
    if (display && display->window) SDL_GL_SwapWindow(display->window);
}

bool platformPresentWaits(PlatformDisplay* display) {
    return display && display->presentWaits;
}

int32_t platformRefreshRate(PlatformDisplay* display) {
    if (!display || !display->window) return 0;
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(display->window);
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void platformDisplaySize(PlatformDisplay* display, int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    if (!display || !display->window) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(display->window, &w, &h);
    *width = w;
    *height = h;
}

int32_t platformOpenDisplayCount() {
    return services.display.open ? 1 : 0;
}

bool platformNextEvent(PlatformEvent* event) {
    *event = {};
    // With no window open nothing is taken: what waits belongs to no display of the program.
    if (!services.display.window) return false;
    SDL_Event sdl;
    while (SDL_PollEvent(&sdl))
        if (translate(sdl, services.display.windowId, event)) return true;
    return false;
}

bool platformWaitEvent(PlatformEvent* event, int32_t timeoutMs) {
    if (platformNextEvent(event)) return true;
    if (!services.display.window) {
        if (timeoutMs > 0) SDL_Delay(static_cast<Uint32>(timeoutMs));
        return false;
    }
    // Events the program has no use for (a mouse move) end SDL's wait; the rest of the time
    // is waited again.
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 end =
        SDL_GetPerformanceCounter() + frequency * static_cast<Uint64>(timeoutMs > 0 ? timeoutMs : 0) / 1000;
    for (;;) {
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now >= end) return false;
        const int left = static_cast<int>((end - now) * 1000 / frequency) + 1;
        SDL_Event sdl;
        if (!SDL_WaitEventTimeout(&sdl, left)) return false;
        if (translate(sdl, services.display.windowId, event)) return true;
    }
}

void platformSetModalFrame(void (*)(void*), void*) {
    // X11 and Wayland never hold the program's thread while the user moves its window.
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
        std::fprintf(stderr, "%s: %s (no message box could be shown: %s; taken as %s)\n", caption, text,
                     reason, question ? "No" : "OK");
        return question ? ANSWER_NO : ANSWER_OK;
    }
    if (button == ANSWER_YES || button == ANSWER_NO || button == ANSWER_OK) return button;
    return question ? ANSWER_NO : ANSWER_OK;  // the box was closed without a button
}

void platformShutdown() {
    platformFinishGlPreload();
    platformCloseDisplay(&services.display);
    services = DisplayServices{};
    SDL_Quit();
}

void platformSetProbe(const PlatformProbe*) {
    // A desktop window has no watchers to publish to: tests read the screen and the sound.
}
