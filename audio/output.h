// Audio output: the looping wave ring on the device, the mixing thread that refills each
// block behind the play cursor, and the position log that the getters read.
//
// Units: frames at mixRate, bytes on the device, milliseconds of song time. songPlay and
// songStop run on the main thread; fillBlock on the mixing thread (or during songPlay's
// pre-mix).
#pragma once
#include <cstdint>

constexpr int32_t mixRate = 44100;
constexpr int32_t bufferMs = 1000;

#pragma pack(push, 1)
struct PositionLogEntry {
    uint8_t order;
    uint8_t row;
    int32_t timeMs;
};
#pragma pack(pop)
static_assert(sizeof(PositionLogEntry) == 6);

// Derived sizes; set by songPlay.
extern int32_t blockFrames;
extern int32_t ringFrames;
extern int32_t blockCount;
extern float inverseRate;
extern int32_t rampLength;
extern float inverseRampLength;

void fillBlock();
