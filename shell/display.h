// The one display of the program (the platform's display with its GL context, and the frame
// timer), created and destroyed as a whole, also for every switch between full screen and
// window. createDisplay fixes the window size in the show state, has the screen layout
// computed for it and runs the GL set-up; the shell tells the user of every failure in a
// message box, with the words and captions the program has always used.
//
// The display is one per process by nature (the platform opens one at a time): its handle,
// its frame pacer and whether it is full screen are kept in the app record (shell/app.h), its
// frame timer in the show state.
//
// Units: pixels. Main thread only; the context is current on it while the display exists.
#pragma once
#include <cstdint>

struct PlatformDisplay;

// The caption of the start question and the window.
extern const char* const introCaption;

constexpr int32_t windowedWidth = 640;
constexpr int32_t windowedHeight = 480;
constexpr int32_t colourBits = 32;
constexpr int32_t depthBits = 16;
constexpr int32_t iconResource = 220;

// True when the display is ready to draw; false after a failure whose message was shown (the
// clean-up runs before the message). The current page is laid out for the new size, its
// glyphs placed when `placeGlyphs` is 1 (a switch) or only measured when 0 (the start).
bool createDisplay(const char* caption, uint8_t placeGlyphs);
// Releases whatever is held, reporting each failed release and going on; safe to call again.
void destroyDisplay();
// Shows the frame drawn into the back buffer (nothing when there is no display) and notes
// when the next frame may start.
void presentDisplay();
// Whole milliseconds until the next frame may start (0: now); the loop waits for events
// meanwhile. Always 0 where presenting itself waits for the display, or unpaced.
int32_t msUntilNextFrame();
// One refresh period of the display in whole milliseconds (at least 1).
int32_t framePeriodMs();
// The display changed size (a monitor of another scaling, a rotation): the show takes the new
// size, lays the screen out for it and places the current page's glyphs anew.
void resizeDisplay();
// The platform's display, or null (for tests).
PlatformDisplay* currentDisplay();
