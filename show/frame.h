// The frame driver: statistics, show clock, music start, the cue sheet that follows the
// song position, and the eleven layers in their fixed order; also the debug read-out.
//
// drawFrame is called by the main loop once per idle pass while the window is not
// minimised, with the display's GL context current. Main thread only.
#pragma once
#include <cstdint>

struct Song;

// The song the show plays (null when it did not load); set by the program entry.
extern Song* showSong;

void drawFrame();
void startFlash();
void startBounce();

// The debug read-out: formats the text into `buffer` (512 bytes) and returns its length.
int32_t formatDebugText(char* buffer);
void drawDebugLayer();
