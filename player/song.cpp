// Placeholder so the tree links; replaced by the real unit.
#include "player/song.h"
Instrument emptyInstrument;
Sample emptySample;
void setStreamCallbacks(StreamOpenCallback, StreamCloseCallback, StreamReadCallback, StreamSeekCallback,
                        StreamTellCallback) {}
bool streamCallbacksComplete() { return false; }
StreamHandle* streamOpen(const void*) { return nullptr; }
void streamClose(StreamHandle*) {}
int32_t streamRead(void*, int32_t, StreamHandle*) { return 0; }
void streamSeek(StreamHandle*, int32_t, uint8_t) {}
int32_t streamTell(StreamHandle*) { return 0; }
Song* songLoad(const void*, SampleLoader) { return nullptr; }
bool songFree(Song* song) { return song != nullptr; }
