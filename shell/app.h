// The program's life on the main thread: the start question, the display and the song at
// start, the message loop with its window procedure and hot keys, and the shut-down.
//
// The exit code is the parameter word of the last event taken off the queue: a key event
// carries its virtual-key code, the quit event its exit code and every other event 0. So
// Escape ends the program with 27 (its key-down is the last event before the idle pass that
// sees it) and closing the window with 0 (the quit event that the close posts).
//
// Main thread only.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct AppState {
    int32_t active;        // 1 while the window is not minimised: frames are drawn only then
    uint8_t quit;          // ends the main loop
    int32_t keyDown[256];  // 1 while the key of that virtual-key code is down
    PlatformEvent lastMessage;
};

extern AppState app;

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
// Acts on every hot key that is down, in a fixed order, and releases it (Escape excepted).
// False when a full-screen switch failed.
bool handleHotKeys();

// The procedure of the intro's window class.
int32_t windowProc(PlatformWindow* window, const PlatformEvent* event);
