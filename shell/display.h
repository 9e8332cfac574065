// The one display of the program: window, GL context and the frame timer, created and
// destroyed as a whole (also for every switch between full screen and window).
//
// Main thread only.
#pragma once
#include <cstdint>

struct FrameTimer;

// The caption of the start question and the window.
extern const char* const introCaption;

// 1 while the display is (to be) full screen; set by the start question, flipped by Space,
// cleared when the user falls back to a window after a refused mode change.
extern uint8_t fullscreen;

// The frame timer of the current display, or null; initGl creates it, destroyDisplay
// destroys it.
extern FrameTimer* displayTimer;

// True when the display is ready to draw; false after a failure whose message was shown.
bool createDisplay(const char* caption);
// Releases whatever is held; safe to call again.
void destroyDisplay();
