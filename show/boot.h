// The mock boot screen of the Vexitron home computer: the boot text, the noise-bar layer
// (flickering bands of random colour, drawn from the shared random generator) and the boot
// layer (window frame of flat rectangles, title label, the current page text in the small
// font and the block cursor). drawFrame calls both while noiseBarOn and bootOn are set, under
// the orthographic projection with atlas A bound; the boot text is the first pageText.
//
// Units: window pixels (origin top-left, y down), multiples of the scale unit u.
// Main thread only.
#pragma once
#include <cstdint>

// The boot text: a carriage return and thirteen lines, 367 bytes without the terminator.
extern const char bootText[];

// Texture coordinates of the small-font cell of `code` (codes 32..127) in atlas A, four
// (s, t) pairs in the order of the glyph quads' corners. t lies above 1 and reaches the
// cell through the atlas's repeat wrapping. Shared with the debug read-out.
void smallFontTexCoords(int32_t code, float* coords);

void drawNoiseBarLayer();
void drawBootLayer();
