// Placeholder so the tree links; replaced by the real unit.
#include "shell/timer.h"
#include "shell/helpers.h"
FrameTimer* createTimer() { return static_cast<FrameTimer*>(allocZeroed(sizeof(FrameTimer))); }
void updateTimer(FrameTimer*) {}
void destroyTimer(FrameTimer* timer) { freeBlock(timer); }
