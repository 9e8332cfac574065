// Placeholder so the tree links; replaced by the real unit.
#include "show/frame.h"
Song* showSong = nullptr;
void drawFrame() {}
void startFlash() {}
void startBounce() {}
int32_t formatDebugText(char* buffer) { buffer[0] = 0; return 0; }
void drawDebugLayer() {}
