// The mock boot screen: the noise bands behind it and the boot layer (window frame, label,
// boot text in the small font, block cursor).
//
// Units: window pixels. Main thread only.
#pragma once

// The boot text: a carriage return and thirteen lines, 367 bytes without the terminator.
extern const char bootText[];

void drawNoiseBarLayer();
void drawBootLayer();
