// Placeholder so the tree links; replaced by the real unit.
#include "shell/display.h"
const char* const introCaption = "Kovax 4127 - The quorvex intro";
uint8_t fullscreen = 1;
FrameTimer* displayTimer = nullptr;
bool createDisplay(const char*) { return false; }
void destroyDisplay() {}
