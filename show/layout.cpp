// Placeholder so the tree links; replaced by the real unit.
#include "show/layout.h"
ScreenLayout layout;
void computeScreenLayout(int32_t, int32_t) {}
