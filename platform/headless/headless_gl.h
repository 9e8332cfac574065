// An OpenGL context with no window and no window system: Mesa's EGL on its surfaceless
// platform, drawing into a pbuffer of a fixed size with a colour and a depth buffer. The
// context is the same kind the intro's window gets (a compatibility profile, so every
// fixed-function call of the show works), and the pbuffer is its default framebuffer, so
// the show draws and reads back exactly as it does in a window.
//
// Only offline tools link this unit (the capture tool); the intro never does. Units: pixels.
// The thread that opens the context owns it and makes every GL call.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlatformHeadlessGl;

// Opens the context with a width x height pbuffer and makes it current. Null on failure,
// with the step that failed and EGL's error code in `reason` (`reasonSize` bytes).
PlatformHeadlessGl* platformOpenHeadlessGl(int32_t width, int32_t height, char* reason, size_t reasonSize);
// Releases the context, its pbuffer and the EGL display; safe with null.
void platformCloseHeadlessGl(PlatformHeadlessGl* gl);
