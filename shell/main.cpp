// Placeholder so the tree links; replaced by the real unit.
#include "shell/display.h"
int main() { return createDisplay(introCaption) ? 0 : 1; }
