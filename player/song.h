// The loaded module: the Song record with its patterns, instruments and samples, and the
// stream wrappers through which the loader reads.
//
// Units: periods in linear-table units (64 per semitone, 4608 = 8363 Hz), volumes 0..64,
// panning 0..255, fadeout 16.16 (65536 = full), sample lengths and loops in samples once
// loaded. Records are built on the main thread by songLoad and only read afterwards, by both
// threads, until songFree; the playback fields at the end of Song belong to the thread that
// fills the song's blocks.
#pragma once
#include <cstdint>

#include "audio/output.h"
#include "audio/voice.h"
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

// A sample is what the mixer plays (its view: data with length + 8 values of guard room,
// length, loop and loop type, LOOP_* of audio/voice.h, 0 only in emptySample) and what the
// player keeps beside it.
struct Sample : SampleView {
    uint8_t volume;
    int8_t finetune;
    int32_t panning;
    uint8_t bits;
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

enum : uint8_t {
    CHANGE_PITCH = 1,
    CHANGE_VOLUME = 2,
    CHANGE_PANNING = 4,
    CHANGE_TRIGGER = 8,
};

// One column of the patterns as the sequencer plays it; `voice` is the voice it drives in its
// song's pool.
struct Channel {
    uint8_t note;  // 0-based
    uint8_t changes;
    Voice* voice;
    int32_t period;
    int32_t volume;
    int32_t panning;
    int32_t periodOffset;
    int32_t envelopeTick;
    int32_t envelopePoint;
    int32_t envelopeValue;
    int32_t envelopeVolume;
    int32_t envelopeSlope;
    uint8_t envelopeDone;
    int32_t fadeoutVolume;
    uint8_t keyOff;
    uint8_t instrument;  // 0-based
    uint8_t realNote;
    int32_t basePeriod;
    uint8_t portaDownSpeed;
    uint8_t portaUpSpeed;
    uint8_t volumeSlideSpeed;
    int32_t portaTarget;
    uint8_t portaSpeed;
    int8_t vibratoPosition;
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
};

constexpr int32_t channelCapacity = 32;

// What the block fill logs of each block and the getters read back of the block heard.
#pragma pack(push, 1)
struct PositionLogEntry {
    uint8_t order;
    uint8_t row;
    int32_t timeMs;
};
#pragma pack(pop)
static_assert(sizeof(PositionLogEntry) == 6);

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
    // Playback: the song with its channels and voices is one player record, so two songs can
    // play or render at once, each on its own thread. Written by the reset to the start
    // (playbackReset) and then only by the thread that fills the song's blocks.
    Channel channels[channelCapacity];  // channel c plays column c; the first channelCount are used
    VoicePool voices;                   // channel c's voice is slot c or its shadow c + 32
    // blockCount entries, one per block of the output's ring; null when nothing is set up. The
    // block fill writes an entry; the getters read the one of the block heard.
    PositionLogEntry* positionLog;
    AudioOutput output;  // the rings this song is mixed into, and the device when it plays
    // Ends device playback before the song is freed: songPlay puts songStop here; null while
    // the song has not played on a device.
    bool (*stopPlayback)(Song* song);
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

// The one reset of a song to its start, the part of songPlay before the device: voice pool,
// the song's playback fields and tempo, its channels, a fresh position log and an output
// record that fills from this song (whatever an earlier reset left is released first). The
// offline renderer, the tests and the fuzzer call it in place of songPlay. False for a null
// song or no memory.
bool playbackReset(Song* song);
// Releases the rings and the position log: what is left of an offline playback. The device
// must no longer read the wave ring.
void playbackRelease(Song* song);
// Mixes the song's next block (output.nextBlock): ticks the sequencer, mixes the voices, logs
// the position and converts the block into the wave ring. After playbackReset and
// outputAllocateRings(&song->output).
void fillBlock(Song* song);
// The block fill the song's output calls: `user` is the song.
void fillSongBlock(void* user, int32_t block, float* span, int32_t frames);
