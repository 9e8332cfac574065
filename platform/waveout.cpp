// Placeholder so the tree links; replaced by the real unit.
#include "platform/waveout.h"
PlatformWaveOut* platformWaveOpen(int32_t, int32_t) { return nullptr; }
bool platformWaveStartLoop(PlatformWaveOut*, const void*, uint32_t) { return false; }
uint32_t platformWavePosition(PlatformWaveOut*) { return 0; }
void platformWaveReset(PlatformWaveOut*) {}
void platformWaveClose(PlatformWaveOut*) {}
