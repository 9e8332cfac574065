// The program's life on the main thread: the start question, the display and the song at
// start, the main loop with its event handler and hot keys, and the shut-down.
//
// The exit code says how the loop ended, the same on every system: 27 after Escape, 0 after
// the display was closed (close box, Alt+F4, the system's request to end) and 0 after a
// failed start or display switch. Without a window system the program ends at once with 1.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct AppState {
    int32_t active;    // 1 while the display is not minimised: frames are drawn only then
    uint8_t quit;      // ends the main loop
    int32_t exitCode;  // what the program returns once the loop has ended
    // 1 from a key-down of that code (or its auto-repeat) until the hot keys act on it; the
    // key-up does not clear it, so a tap between two idle passes is not lost.
    int32_t keyPressed[256];
};

extern AppState app;

// Exit codes.
constexpr int32_t exitAfterEscape = 27;
constexpr int32_t exitAfterClose = 0;
constexpr int32_t noWindowSystemExitCode = 1;

// Connects to the window system before anything is shown; when there is none, says so in one
// line on standard error with the system's reason and returns false.
bool reachWindowSystem();
// Asks the start question, creates the display and loads the song into showSong. False when
// the display could not be created (its message has been shown).
bool startIntro();
// Runs the main loop until Escape, a close or a failed display switch; returns the exit code.
int32_t runIntro();
// Frees the song (stopping the music), destroys the display and releases the platform.
void shutDownIntro();

// One pass of the main loop: one event when one is waiting, else a frame and the hot keys.
// False when the program must end at once because the display could not be re-created.
bool runMessagePass();
// What one event of the display does: a key-down is a press for the hot keys, a close ends
// the loop, minimised and restored stop and resume the drawing.
void handleEvent(const PlatformEvent& event);
// Acts on every hot key pressed since it last acted, in a fixed order, and forgets the press
// (Escape's stays: it ends the loop). False when a full-screen switch failed.
bool handleHotKeys();
