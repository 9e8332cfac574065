// The windowing services of the platform: the screen and its display mode, window classes
// with their event procedure, windows, the GL drawing surface and rendering context, the
// event queue, message boxes and the mouse cursor.
//
// The shapes follow the native window system the intro was first written for, so that a
// second backend can sit beside the SDL one: a window belongs to a registered class whose
// procedure receives the window's events; the surface of a window gets a pixel format and a
// rendering context; events are polled without waiting and handed to the procedure by a
// dispatch call. Every call reports failure as false or null and the caller decides what
// to tell the user. Coordinates are screen pixels, origin top-left.
//
// Main thread only: the thread that created a window polls its events and owns its context.
//
// Test builds can make any step fail through platform/faults.h; the step names are given
// beside each call as [fault "name"].
#pragma once
#include <cstdint>

struct PlatformWindow;
struct PlatformSurface;
struct PlatformGlContext;

// ---- Window system ----

// Connects the program to the window system it runs on: X11 or Wayland, as the environment
// names them, and never a stand-in that shows nothing. A connection refused by a busy
// server is tried again a few times, 50 ms apart. False when there is no
// window system to reach; `reason` (of `reasonCapacity` bytes, may be null) then says why, in
// the system's words. Calling it again once connected does nothing and succeeds. The other
// calls of this header connect by themselves when needed; a program calls this first to tell
// the user why it cannot go on.
bool platformStartVideo(char* reason, int32_t reasonCapacity);

// Has the GL driver loaded in the background while the next message box waits for the user,
// so that the first window with a GL surface comes up sooner; the program calls it just
// before the start question. Nothing is drawn or shown. Does nothing when there is nothing to
// gain (a window system that loads GL otherwise, or a second call).
void platformPreloadGl();

// ---- Screen and display mode ----

// The desktop's size in pixels; false (and 0 x 0) when there is no display.
bool platformScreenSize(int32_t* width, int32_t* height);
// Asks for a full-screen display mode of width x height at `bits` colour bits per pixel;
// false when the system refuses it [fault "mode"]. Windows of style WINDOW_FULLSCREEN created
// afterwards cover the screen in that mode.
bool platformChangeDisplayMode(int32_t width, int32_t height, int32_t bits);
// Returns the desktop to its own display mode.
void platformRestoreDisplayMode();

// ---- Events ----

enum PlatformEventKind : int32_t {
    EVENT_ACTIVATE = 1,         // minimised or restored, focus gained or lost; see `minimised`
    EVENT_CLOSE = 2,            // the user asks to close the window (close box, window manager)
    EVENT_KEY_DOWN = 3,         // a key went down or auto-repeated; `key` is its virtual-key code
    EVENT_KEY_UP = 4,           // a key went up
    EVENT_SYSTEM_KEY_DOWN = 5,  // as the two above, but with Alt held (or Alt itself): these
    EVENT_SYSTEM_KEY_UP = 6,    // belong to the system and reach platformDefaultEventProc
    EVENT_QUIT = 7,             // posted by platformPostQuit; belongs to no window
};

// Virtual-key codes of the keys the intro knows, as the native system numbers them. Letters
// and digits are their upper-case ASCII codes; keys without a code arrive as 0.
enum PlatformKey : int32_t {
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_ALT = 18,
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
    int32_t kind;            // a PlatformEventKind
    PlatformWindow* window;  // the window it is for; null for EVENT_QUIT
    // The event's parameter word, as a native message carries it: the virtual-key code for
    // the four key events, the exit code for EVENT_QUIT, 0 for every other event.
    int32_t param;
    uint8_t minimised;  // EVENT_ACTIVATE: 1 when the window is minimised now
};

// Takes the next event off the queue without waiting; false when none is waiting.
bool platformPollEvent(PlatformEvent* event);
// Hands an event to the procedure of its window's class and returns the procedure's result;
// 0 for an event without a window.
int32_t platformDispatchEvent(const PlatformEvent* event);
// What the system does with an event a procedure does not handle: Alt+F4 (a system key-down
// of F4) asks the window to close, as its close box would; everything else is ignored.
int32_t platformDefaultEventProc(PlatformWindow* window, const PlatformEvent* event);
// Puts EVENT_QUIT with `exitCode` as its parameter on the queue.
void platformPostQuit(int32_t exitCode);

// ---- Window classes ----

typedef int32_t (*PlatformWindowProc)(PlatformWindow* window, const PlatformEvent* event);

// Registers the class `name`: its windows get the icon of resource `iconId` (no icon when it
// does not load) and send their events to `proc`. False when the name is taken, the table
// of classes is full or the window system cannot be reached [fault "register"].
bool platformRegisterClass(const char* name, int32_t iconId, PlatformWindowProc proc);
// False when no class of that name is registered [fault "unregister"].
bool platformUnregisterClass(const char* name);

// ---- Windows ----

enum PlatformWindowStyle : int32_t {
    WINDOW_FRAMED = 1,      // title bar and close box, not resizable, no minimise or maximise box
    WINDOW_FULLSCREEN = 2,  // no frame, covering the screen in the mode asked for last
};

// A hidden window of class `className` whose client area is width x height at (x, y); null
// when the class is unknown or the system refuses [fault "window"].
PlatformWindow* platformCreateWindow(const char* className, const char* title, int32_t style, int32_t x,
                                     int32_t y, int32_t width, int32_t height);
// Shows the window, raises it and gives it the keyboard focus.
void platformShowWindow(PlatformWindow* window);
// False when the window could not be destroyed [fault "destroy-window"]; the handle is
// invalid afterwards either way.
bool platformDestroyWindow(PlatformWindow* window);
// Client-area size as the window has it now (0 x 0 for null).
void platformWindowClientSize(PlatformWindow* window, int32_t* width, int32_t* height);
// Windows alive now (for tests of clean-up).
int32_t platformLiveWindowCount();

// ---- Drawing surface, pixel format and GL rendering context ----

// The GL drawing surface of a window, or null [fault "surface"].
PlatformSurface* platformGetSurface(PlatformWindow* window);
// False when the surface could not be released [fault "release-surface"].
bool platformReleaseSurface(PlatformWindow* window, PlatformSurface* surface);

struct PlatformPixelFormat {
    uint8_t doubleBuffer;  // 1: a front and a back buffer, swapped by platformSwapBuffers
    uint8_t rgba;          // 1: RGBA pixels (0 would be a colour-index format)
    uint8_t colourBits;    // colour bits per pixel, alpha excluded (24 or 32 read as 8 per colour)
    uint8_t depthBits;     // depth-buffer bits
};

// The index (1 or more) of a pixel format of the surface that gives at least what is asked,
// or 0 when there is none [fault "choose-format"].
int32_t platformChoosePixelFormat(PlatformSurface* surface, const PlatformPixelFormat* format);
// Gives the surface the pixel format `index`; false when it cannot [fault "set-format"].
bool platformSetPixelFormat(PlatformSurface* surface, int32_t index);

// A GL rendering context for the surface, or null [fault "context"].
PlatformGlContext* platformCreateContext(PlatformSurface* surface);
// Makes `context` current on this thread, drawing into `surface`; both null release the
// current context. False when that fails [fault "make-current", or "release-current" when
// releasing].
bool platformMakeCurrent(PlatformSurface* surface, PlatformGlContext* context);
// False when the context could not be deleted [fault "delete-context"].
bool platformDeleteContext(PlatformGlContext* context);
// Shows the back buffer.
void platformSwapBuffers(PlatformSurface* surface);

// ---- Message boxes and cursor ----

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
// is the Yes default and Escape the No default. When no box can be shown (after a short
// retry of a refused connection), one line on standard error gives the caption, the text,
// the system's reason and the answer taken: OK, or No for a question.
int32_t platformMessageBox(const char* text, const char* caption, int32_t style);

// Shows or hides the mouse cursor over the program's windows.
void platformShowCursor(bool visible);

// Releases what the windowing services still hold; called once at the end of the program.
void platformShutdown();
