// The mock boot screen of the Vexitron home computer: the boot text, the noise-bar layer
// (flickering bands of random colour, drawn from the shared random generator) and the boot
// layer (window frame of flat rectangles, title label, the current page text in the small
// font and the block cursor). drawFrame calls both while noiseBarOn and bootOn are set, under
// the orthographic projection with atlas A bound; the boot text is the first pageText.
//
// Units: window pixels (origin top-left, y down), multiples of the scale unit u.
// Main thread only.
#pragma once

// The boot text: a carriage return and thirteen lines, 367 bytes without the terminator.
extern const char bootText[];

void drawNoiseBarLayer();
void drawBootLayer();
