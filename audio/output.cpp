// Placeholder so the tree links; replaced by the real unit.
#include "audio/output.h"
#include "player/player.h"
int32_t blockFrames, ringFrames, blockCount, rampLength;
float inverseRate, inverseRampLength;
void fillBlock() {}
bool songPlay(Song*) { return false; }
bool songStop(Song* song) { return song != nullptr; }
int32_t songGetOrder(Song*) { return 0; }
int32_t songGetRow(Song*) { return 0; }
int32_t songGetTime(Song*) { return 0; }
