// The row and tick sequencer and its effect and envelope helpers: pattern data becomes
// channel state one tick at a time, and every channel is carried into its voice.
//
// Units: periods 64 per semitone (smaller is higher), volumes 0..64, panning 0..255,
// envelope values and fadeout 16.16. Runs only inside the block fill of the audio output: on
// the mixing thread, or on the caller of songPlay during its pre-mix; never on two at once.
#pragma once
#include <cstdint>

#include "player/song.h"

struct Voice;

enum : uint8_t {
    CHANGE_PITCH = 1,
    CHANGE_VOLUME = 2,
    CHANGE_PANNING = 4,
    CHANGE_TRIGGER = 8,
};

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
extern Channel channels[channelCapacity];

void songTick(Song* song);
void rowUpdate(Song* song);
void tickUpdate(Song* song);

// Effect and envelope helpers, one channel at a time.
void tonePortaStep(Channel* channel);
void applyVibrato(Channel* channel);
// One tick of the channel's volume envelope with the instrument's volume-envelope definition.
void envelopeStep(Channel* channel, const Instrument* instrument);
void volumeColumnRow(Channel* channel, uint8_t value);
void volumeColumnTick(Channel* channel, uint8_t value);
void resetChannelInstrument(Channel* channel, const Sample* sample);
