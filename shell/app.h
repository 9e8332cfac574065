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
#include "shell/frame_pacer.h"
#include "shell/frame_stats.h"

// Exit codes.
constexpr int32_t exitAfterEscape = 27;
constexpr int32_t exitAfterClose = 0;
constexpr int32_t noWindowSystemExitCode = 1;

// The main loop's state: whether it draws, whether it ends and how, and the keys pressed
// since the hot keys last acted.
struct MainLoopState {
    int32_t active = 1;                 // 1 while the display is not minimised: frames are drawn only then
    uint8_t quit = 0;                   // ends the main loop
    int32_t exitCode = exitAfterClose;  // what the program returns once the loop has ended
    // 1 from a key-down of that code (or its auto-repeat) until the hot keys act on it; the
    // key-up does not clear it, so a tap between two idle passes is not lost.
    int32_t keyPressed[256] = {};
};

// The shell's state, one record: the main loop, the display (its handle, whether it is full
// screen, its frame pacer) and the frame-time statistics. The display is one per process by
// nature (the platform opens one at a time), and so is this record, `app`; a test starts it
// afresh with resetApp().
struct AppState {
    MainLoopState loop;
    // 1 while the display is (to be) full screen; set by the start question, flipped by Space,
    // cleared when the user falls back to a window after a refused mode change.
    uint8_t fullscreen = 1;
    PlatformDisplay* display = nullptr;  // the platform's display while one is open (shell/display.h)
    FramePacer pacer = {};               // when the display's next frame may start
    FrameStats frameStats = {};          // frame-time statistics, when asked for (shell/frame_stats.h)
};

extern AppState app;

// Starts the shell's record afresh, as the program starts (for tests).
void resetApp();

// Connects to the window system before anything is shown; when there is none, says so in one
// line on standard error with the system's reason and returns false.
bool reachWindowSystem();
// Asks the start question, creates the display and loads the song into show.song. False when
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
