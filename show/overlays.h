// Overlays of the show proper: shade strips, letterbox with logo, member tags, flash, emblem
// and the scanline screen filter.
//
// Units: window pixels, show-clock radians. Main thread only.
#pragma once
#include <cstdint>

struct TagState {
    int32_t tagIndex;  // 0..4
    uint8_t tagArmed;
};

extern TagState tags;
extern const char* const tagTable[5];

void drawShadeStripLayer();
void drawLetterboxLayer();
void drawTagLayer();
void drawFlashLayer();
void drawEmblemLayer();
void drawScreenFilterLayer();
