// The frame driver: statistics, show clock, music start, the cue sheet that follows the
// song position, and the eleven layers in their fixed order; also the debug read-out.
//
// drawFrame is called by the main loop once per idle pass while the window is not
// minimised, with the display's GL context current. Units: timer seconds (float), show clock
// in radians, song time in milliseconds. Main thread only.
#pragma once
#include <cstdint>

struct Song;

// What the frame driver reads from the world outside the show: the display's frame timer
// and the player, kept in show.sources. The program uses the real ones; tests put a fake
// clock and song there.
struct FrameSources {
    float (*readTimer)();  // updates the frame timer and returns its seconds
    bool (*play)(Song* song);
    int32_t (*getOrder)(Song* song);
    int32_t (*getRow)(Song* song);
    int32_t (*getTime)(Song* song);
};

// The sources the program runs with: the display's timer (no time passes while there is
// none) and the player's calls.
extern const FrameSources realFrameSources;

void drawFrame();
// The bookkeeping half of drawFrame: timing and statistics, boot phase and music start, the
// cue sheet and the bounce fade. Draws nothing.
void advanceShow();
// The drawing half of drawFrame: the clear and the eleven layers.
void drawLayers();

void startFlash();
void startBounce();
// The Enter key: frame-rate statistics start again.
void resetFrameStatistics();
// The smallest and largest frame rate start again (a new display, and within
// resetFrameStatistics); the one place that says what they start from.
void resetFrameRateExtremes();

// Capacity of the debug read-out's text, terminator included.
constexpr int32_t debugTextCapacity = 512;
// The debug read-out: formats the text into `buffer` (debugTextCapacity bytes) and returns
// its length.
int32_t formatDebugText(char* buffer);
void drawDebugLayer();
