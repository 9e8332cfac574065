// Placeholder so the tree links; replaced by the real unit.
#include "player/sequencer.h"
Channel channels[channelCapacity];
void songTick(Song*) {}
void rowUpdate(Song*) {}
void tickUpdate(Song*) {}
