// The program's life on the main thread: the start question, the display and the song at
// start, the message loop with its window procedure and hot keys, and the shut-down.
//
// The exit code is the parameter word of the last event taken off the queue: a key event
// carries its virtual-key code, the quit event its exit code and every other event 0. So
// Escape ends the program with 27 (its key-down, or the key-up of a quick tap, is the last
// event before the idle pass that sees it) and closing the window with 0 (the quit event that
// the close posts). Without a window system the program ends at once with 1.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct AppState {
    int32_t active;        // 1 while the window is not minimised: frames are drawn only then
    uint8_t quit;          // ends the main loop
    // 1 from a key-down of that virtual-key code (or its auto-repeat) until the hot keys act
    // on it; the key-up does not clear it, so a tap between two idle passes is not lost.
    int32_t keyPressed[256];
    PlatformEvent lastMessage;
};

extern AppState app;

// Exit code of a start without a window system.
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
// Acts on every hot key pressed since it last acted, in a fixed order, and forgets the press
// (Escape's stays: it ends the loop).
// False when a full-screen switch failed.
bool handleHotKeys();

// The procedure of the intro's window class.
int32_t windowProc(PlatformWindow* window, const PlatformEvent* event);
