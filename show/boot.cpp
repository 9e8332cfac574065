// Placeholder so the tree links; replaced by the real unit.
#include "show/boot.h"
const char bootText[] = "\r@";
void drawNoiseBarLayer() {}
void drawBootLayer() {}
