// The loaded module: the Song record with its patterns, instruments and samples, and the
// stream wrappers through which the loader reads.
//
// Units: periods in linear-table units (64 per semitone, 4608 = 8363 Hz), volumes 0..64,
// panning 0..255, fadeout 16.16 (65536 = full), sample lengths and loops in samples once
// loaded. Records are built on the main thread by songLoad and only read afterwards, by both
// threads, until songFree.
#pragma once
#include <cstdint>

#include "player/player.h"

struct PatternCell {
    uint8_t note;        // 0 none, 1..96 C-0..B-7, 255 key off
    uint8_t instrument;  // 0 none, 1..128
    uint8_t volume;      // volume column byte as stored
    uint8_t effect;
    uint8_t param;
};

struct Pattern {
    int32_t rowCount;
    PatternCell* cells;  // rowCount x channelCount, row-major
};

struct EnvelopePoint {
    uint16_t tick;
    uint16_t value;
};

enum : uint8_t { LOOP_NONE = 1, LOOP_FORWARD = 2, LOOP_PINGPONG = 4 };

struct Sample {
    int16_t* data;  // length + 8 values (guard room), null when length is 0
    uint32_t length;
    int32_t loopStart;
    int32_t loopLength;
    uint8_t volume;
    int8_t finetune;
    int32_t panning;
    uint8_t bits;
    uint8_t loopType;  // LOOP_NONE, LOOP_FORWARD, LOOP_PINGPONG (0 only in emptySample)
    int8_t relativeNote;
};

struct Instrument {
    int32_t sampleCount;  // 0..16
    Sample* samples[16];  // slots at or above sampleCount point at emptySample
    uint8_t noteSamples[96];
    EnvelopePoint volumeEnvelope[12];
    EnvelopePoint panningEnvelope[12];
    uint8_t volumePoints;
    uint8_t panningPoints;
    uint8_t volumeSustain;
    uint8_t volumeLoopStart;
    uint8_t volumeLoopEnd;
    uint8_t panningSustain;
    uint8_t panningLoopStart;
    uint8_t panningLoopEnd;
    uint8_t volumeType;  // bit 0 on, bit 1 sustain, bit 2 loop
    uint8_t panningType;
    uint8_t vibratoType;
    uint8_t vibratoSweep;
    uint8_t vibratoDepth;
    uint8_t vibratoRate;
    uint16_t fadeout;  // the file's value doubled
};

extern Instrument emptyInstrument;
extern Sample emptySample;

typedef void (*TickHandler)(Song* song);

struct Song {
    Pattern* patterns;
    Instrument* instruments;
    int32_t samplesLeftInTick;
    int32_t samplesPerTick;
    int16_t songLength;
    int16_t restartPosition;
    int16_t channelCount;
    int32_t usedPatterns;
    int32_t patternCount;
    int16_t instrumentCount;
    uint16_t flags;  // bit 0: linear frequency table
    int16_t defaultSpeed;
    int16_t defaultBpm;
    uint8_t orders[256];
    uint8_t initialGlobalVolume;
    int32_t globalVolume;
    int32_t tick;
    int32_t speed;
    int32_t bpm;
    int32_t row;
    int32_t orderPosition;
    int32_t nextRow;
    int32_t nextOrder;
    int32_t timeMs;
    TickHandler tickHandler;
    SampleLoader sampleLoader;
};

// The stream wrappers over the registered callbacks; each accepts a null handle.
struct StreamHandle {
    void* stream;  // the application's stream
};

bool streamCallbacksComplete();
StreamHandle* streamOpen(const void* name);
void streamClose(StreamHandle* handle);
int32_t streamRead(void* destination, int32_t byteCount, StreamHandle* handle);
void streamSeek(StreamHandle* handle, int32_t offset, uint8_t origin);
int32_t streamTell(StreamHandle* handle);

// The Extended Module loader; installs songTick as the tick handler.
bool loadExtendedModule(Song* song, StreamHandle* stream);
