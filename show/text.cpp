// Placeholder so the tree links; replaced by the real unit.
#include "show/text.h"
TextState text;
const char* const pageTable[7] = {"\r", "\r", "\r", "\r", "\r", "\r", "\r"};
void layoutPage(uint8_t) {}
void drawTextLayer() {}
int32_t revealPosition(int32_t, int32_t j, int32_t) { return j; }
