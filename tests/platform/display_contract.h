// The display services' contract, one suite for every desktop backend: display_contract.cpp
// holds the cases, and each backend's test program compiles them in beside its own cases and
// defines the probe below, which sees what only that backend's window system can tell (where
// the client area is on the screen, the cursor, the GL context, the window itself).
#pragma once

#include <cstdint>

// The caption of the displays the contract opens: one of this process's own, since the cases
// run as processes of their own, at once, on one window system, and a probe that looks for
// "a window of the display's" must not find another case's.
const char* displayTestCaption();

namespace display_probe {

// Where the window system has the top-left pixel of the open display's client area (relative
// to the screen's top-left corner) and its size; {-1, -1, 0, 0} when there is no such window.
struct Placement {
    int x, y, width, height;
};
Placement clientArea();

// A window of the display's is on the system (closed displays leave none).
bool windowExists();

// The mouse cursor shows over the display's window (full screen hides it).
bool cursorShowing();

// A GL context is current on this thread.
bool contextCurrent();

// Lets the window system deliver what opening or closing a display set going (a window
// system whose messages come later than its calls return needs it before anything is read).
void settle();

}  // namespace display_probe
