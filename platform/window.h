// The display services of the platform: the window system, the one display of the program
// (a window or the whole screen, with a double-buffered GL context current on the main
// thread), its events, questions and messages in boxes, and the screen's size.
//
// Usage, in the order a program makes the calls:
//
//     platformSetProbe(&probe);                              // optional: what watchers may read
//     char why[256];
//     if (!platformStartVideo(why, sizeof why)) { /* tell the user `why`, end */ }
//     platformPreloadGl();                                   // optional, before a question
//     bool yes = platformMessageBox("fullscreen mode?", caption,
//                                   MESSAGE_YES_NO | MESSAGE_ICON_QUESTION) == ANSWER_YES;
//     int32_t w, h;
//     platformScreenSize(&w, &h);
//     PlatformDisplayRequest request = {caption, yes ? w : 640, yes ? h : 480, yes, iconId, 32, 16};
//     PlatformDisplay* display = nullptr;
//     int32_t failed = platformOpenDisplay(&request, &display, nullptr);
//     if (failed != OPEN_OK) { platformCloseDisplay(display); /* say which step failed */ }
//     for (;;) {                                             // the main loop
//         PlatformEvent event;
//         if (platformNextEvent(&event)) { /* act on it */ continue; }
//         /* draw with GL */
//         platformPresent(display);
//     }
//     platformCloseDisplay(display);                         // bits of the releases that failed
//     platformShutdown();
//
// The interface says what the program needs, not how one system spells it: each backend
// (SDL2 on Linux, the Windows API, the web page) implements it with its own means. A
// framed window shows a client area of exactly the size asked for, centred on the screen
// (so a window of the screen's size sits at its top-left corner); a full-screen display
// covers the screen at that size and hides the mouse cursor while it is open. A framed
// window's size is asked for at the system's 100 % scaling: where the monitor is scaled (a
// high-DPI screen at 200 %, say) the backend scales it with the monitor, so the client area
// may be larger than asked; platformDisplaySize tells the size to draw at, and EVENT_RESIZED
// says when it changed (a move to a monitor of another scaling, a phone's rotation). Keys pressed
// with Alt belong to the system and never arrive as key events; Alt+F4 arrives as
// EVENT_CLOSE, as the close box does. Every call reports failure as false, null or a
// failed step, and the caller decides what to tell the user. Coordinates are pixels.
//
// Main thread only: the thread that opened the display takes its events and owns its
// context.
//
// Test builds can make any step fail through platform/faults.h; the step names are given
// beside the calls as [fault "name"].
#pragma once
#include <cstdint>

struct PlatformDisplay;

// ---- Window system ----

// Connects the program to the window system it runs on (on Linux X11 or Wayland, as the
// environment names them, and never a stand-in that shows nothing). False when there is no
// window system to reach; `reason` (of `reasonCapacity` bytes, may be null) then says why,
// in the system's words. Calling it again once connected does nothing and succeeds. The
// other calls connect by themselves when needed; a program calls this first to tell the
// user why it cannot go on.
bool platformStartVideo(char* reason, int32_t reasonCapacity);

// Has the GL driver load in the background while the next message box waits for the user,
// so that the first display comes up sooner. Nothing is drawn or shown. Does nothing where
// there is nothing to gain.
void platformPreloadGl();

// The size in pixels of the screen a full-screen display would cover; false (and 0 x 0)
// when there is no screen.
bool platformScreenSize(int32_t* width, int32_t* height);

// ---- The display ----

struct PlatformDisplayRequest {
    const char* caption;  // the window's title
    int32_t width;        // client area, or the display mode when full screen
    int32_t height;
    uint8_t fullscreen;   // 1: cover the screen at width x height, no frame, no cursor
    int32_t iconId;       // icon resource of the window (none when it does not load)
    uint8_t colourBits;   // at least this many colour bits per pixel (32 reads as 8 per colour)
    uint8_t depthBits;    // at least this many depth-buffer bits
    // 1: present as soon as a frame is drawn, never waiting for the display's refresh (for
    // frame-rate figures). 0: presenting waits for the display's refresh where the driver
    // allows it (no tearing, no frames the display never shows).
    uint8_t unpaced;
};

// The step at which opening a display failed. A backend that has no such step of its own
// never reports it, except when a test build forces it.
enum PlatformOpenStep : int32_t {
    OPEN_OK = 0,
    OPEN_FAILED_SYSTEM = 1,          // the window system would not take the program's windows [fault "register"]
    OPEN_FAILED_MODE = 2,            // the full-screen mode was refused; nothing was built [fault "mode"]
    OPEN_FAILED_WINDOW = 3,          // no window [fault "window"]
    OPEN_FAILED_SURFACE = 4,         // no GL drawing surface for the window [fault "surface"]
    OPEN_FAILED_CHOOSE_FORMAT = 5,   // no pixel format gives what was asked [fault "choose-format"]
    OPEN_FAILED_SET_FORMAT = 6,      // the pixel format could not be set [fault "set-format"]
    OPEN_FAILED_CONTEXT = 7,         // no GL rendering context [fault "context"]
    OPEN_FAILED_MAKE_CURRENT = 8,    // the context could not be made current [fault "make-current"]
};

// Counter values (platform/clock.h) at which the steps of a successful open ended, for the
// start-up figures.
struct PlatformOpenTimes {
    int64_t window;   // the window exists (this loads the GL library the first time)
    int64_t context;  // the context is current on it
    int64_t shown;    // the display is on the screen, raised, with the keyboard focus
};

// Opens the display: the window (or the full-screen mode and a window covering the screen),
// the GL context made current on this thread, then the display shown with the keyboard
// focus. Returns OPEN_OK, or the step that failed. `*display` is set to whatever was built,
// also after a failure (null when nothing was): close it to release that, before telling the
// user. `times` may be null. At most one display is open at a time.
int32_t platformOpenDisplay(const PlatformDisplayRequest* request, PlatformDisplay** display,
                            PlatformOpenTimes* times);

// Bits of the releases that failed while closing a display, in the order they are tried.
enum PlatformCloseFailure : uint32_t {
    CLOSE_FAILED_RELEASE_CURRENT = 1u << 0,  // the context could not be released [fault "release-current"]
    CLOSE_FAILED_DELETE_CONTEXT = 1u << 1,   // [fault "delete-context"]
    CLOSE_FAILED_RELEASE_SURFACE = 1u << 2,  // [fault "release-surface"]
    CLOSE_FAILED_DESTROY_WINDOW = 1u << 3,   // [fault "destroy-window"]
    CLOSE_FAILED_SYSTEM = 1u << 4,           // what the window system held for the windows [fault "unregister"]
};

// Releases everything the display holds, each part whatever the others reported: the
// context, the surface, the window, the desktop's own display mode and the cursor come
// back. Returns the PlatformCloseFailure bits of what failed (0: all released). Null does
// nothing and returns 0. The handle is invalid afterwards either way.
uint32_t platformCloseDisplay(PlatformDisplay* display);

// Shows the frame drawn into the back buffer. Null does nothing. Unless the display was
// opened unpaced, this waits for the display's refresh where the driver allows it
// (platformPresentWaits tells whether it does).
void platformPresent(PlatformDisplay* display);

// True when platformPresent waits for the display's refresh (the swap interval was taken, or
// the system draws at its own pace, as a browser's animation frames do); false where nothing
// paces the presents, and the caller must pace itself. A driver may still ignore an interval
// it accepted, so a caller that sees presents far quicker than the refresh rate paces itself
// too.
bool platformPresentWaits(PlatformDisplay* display);

// The refresh rate of the monitor the display is on, in hertz; 0 when the system does not
// say (0 also for null).
int32_t platformRefreshRate(PlatformDisplay* display);

// The client area's size as the display has it now, in the pixels the GL context draws (0 x 0
// for null).
void platformDisplaySize(PlatformDisplay* display, int32_t* width, int32_t* height);

// Displays open now (for tests of clean-up): 0 or 1.
int32_t platformOpenDisplayCount();

// ---- Events ----

enum PlatformEventKind : int32_t {
    EVENT_KEY_DOWN = 1,   // a key went down or auto-repeated; `key` is its code
    EVENT_KEY_UP = 2,     // a key went up
    EVENT_CLOSE = 3,      // the user asks to close the display (close box, Alt+F4, the system)
    EVENT_MINIMISED = 4,  // the display was minimised (or hidden): nothing of it is seen
    EVENT_RESTORED = 5,   // it is seen again
    EVENT_RESIZED = 6,    // the client area changed size: platformDisplaySize has the new one
};

// Codes of the keys the intro knows, as virtual-key codes number them. Letters and digits
// are their upper-case ASCII codes; keys without a code arrive as 0.
enum PlatformKey : int32_t {
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_PAUSE = 19,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_F1 = 112,
    KEY_F2 = 113,
    KEY_F3 = 114,
    KEY_F4 = 115,
};

struct PlatformEvent {
    int32_t kind;  // a PlatformEventKind
    int32_t key;   // the key's code for the two key events, else 0
};

// Takes the next event of the open display without waiting; false when none is waiting.
// Events of a display that was closed are never delivered.
bool platformNextEvent(PlatformEvent* event);

// Takes the next event of the open display, waiting for one at most `timeoutMs` milliseconds
// (0: not at all); false when none came. For a loop with nothing to draw (the display
// minimised) that must not spin. With no display open it waits the time and returns false.
bool platformWaitEvent(PlatformEvent* event, int32_t timeoutMs);

// Some window systems hold the main thread in a loop of their own while the user works the
// window (on Windows: the caption dragged, its system menu open), so the program's loop does
// not run. There the backend calls `frame(user)` at about the display's rate until that loop
// ends, so the picture goes on. `frame` draws and presents one frame; it must not open or
// close a display or take events. Null stops the calls. Backends without such loops never
// call it.
void platformSetModalFrame(void (*frame)(void* user), void* user);

// ---- Message boxes ----

enum PlatformMessageStyle : int32_t {
    MESSAGE_OK = 0x00,
    MESSAGE_YES_NO = 0x04,
    MESSAGE_ICON_ERROR = 0x10,
    MESSAGE_ICON_QUESTION = 0x20,
    MESSAGE_ICON_WARNING = 0x30,
    MESSAGE_ICON_INFORMATION = 0x40,
};

enum PlatformAnswer : int32_t { ANSWER_OK = 1, ANSWER_YES = 6, ANSWER_NO = 7 };

// A modal box with `text`, titled `caption`; `style` is one button set OR one icon. Return
// is the Yes default and Escape the No default. When no box can be shown, one line on
// standard error gives the caption, the text, the system's reason and the answer taken:
// OK, or No for a question.
int32_t platformMessageBox(const char* text, const char* caption, int32_t style);

// Releases what the display services still hold; called once at the end of the program.
void platformShutdown();

// ---- What watchers may read ----

// Getters of the program's own that a watcher of the display may call between frames, where
// the system gives watchers a way in: the web backend exports them to the page's script as
// qvShowOrder, qvShowRow, qvShowSeconds, qvShowLayers, qvLogoRect and qvExitCode (for its
// tests, benchmarks and console). A null getter reads as -1 for the order and row, else 0.
struct PlatformProbe {
    int32_t (*showOrder)();             // the song order the show last took; -1 before the music
    int32_t (*showRow)();               // its row; -1 before the music
    double (*showSeconds)();            // the display timer's seconds
    int32_t (*showLayers)();            // the layer switches, one bit each in drawing order
    int32_t (*logoRect)(int32_t side);  // the logo's left, top, width, height (side 0..3), in pixels
    int32_t (*exitCode)();              // the code the program ends with
};

// Hands the backend what it may publish (the record is copied; null withdraws it). Backends
// whose system has no watchers take it and ignore it. Call it early: the page reads the exit
// code as the program shuts down.
void platformSetProbe(const PlatformProbe* probe);
