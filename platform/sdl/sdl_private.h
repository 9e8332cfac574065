// Shared between the SDL-backed units of platform/ only; nothing above platform/ includes it.
#pragma once
#include <SDL.h>

#include <cstdint>

// Decodes an embedded BMP resource of `kind` into a 24-bit surface (rows top-down), or null.
SDL_Surface* platformDecodeBmpResource(int32_t id, int32_t kind);

// Brings up SDL's video and event subsystems once for the process; false when there is no
// display to talk to.
bool platformVideoReady();

// The GL driver's load started by platformPreloadGl: waits for the helper thread (before SDL
// loads the GL library itself, and before any fork), and finishes it (once SDL has loaded the
// driver, or at shut-down), closing the helper's connection. Both do nothing when no load was
// started.
void platformWaitGlPreload();
void platformFinishGlPreload();

// The full-screen state of an X11 window of the desktop's size, asked of the window manager
// without waiting for it: marked on the new, still hidden window (false where the window is
// not on X11 or Xlib cannot be reached), and asked for again once the window is shown.
bool platformMarkX11Fullscreen(SDL_Window* window);
void platformAskX11Fullscreen(SDL_Window* window);
