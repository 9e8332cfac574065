// Placeholder so the tree links; replaced by the real unit.
#include "show/overlays.h"
TagState tags;
const char* const tagTable[5] = {" JOV", "WRN2", "LUNO", " QBX", " FWK"};
void drawShadeStripLayer() {}
void drawLetterboxLayer() {}
void drawTagLayer() {}
void drawFlashLayer() {}
void drawEmblemLayer() {}
void drawScreenFilterLayer() {}
