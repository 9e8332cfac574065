// Overlays of the show proper, each one layer that drawFrame calls while its switch is set:
// shade strips, letterbox with logo, member tags (its rotation kept in show.tags), flash, emblem with
// its hop, and the scanline screen filter. All geometry comes from the screen layout; the
// textured ones draw from atlas A, which drawFrame binds before them.
//
// Units: window pixels (origin top-left, y down), show-clock radians for time. Main thread only.
#pragma once
#include <cstdint>

// The tag rotation, the show state's `tags`.
struct TagState {
    int32_t tagIndex;  // 0..4, the tag shown
    uint8_t tagArmed;  // set while a tag is lit; the next dark phase moves on to the next tag
};

extern const char* const tagTable[5];

void drawShadeStripLayer();
void drawLetterboxLayer();
void drawTagLayer();
// Clears show.flashOn itself once the flash has run out.
void drawFlashLayer();
void drawEmblemLayer();
void drawScreenFilterLayer();
