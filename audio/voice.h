// Voices: the mixer's view of a sounding note, and the update that carries a channel's
// changes into its voice (with the shadow-slot swap that lets a replaced note fade out).
//
// Owns the voice pool: 256 records, of which the mixer hears slots 0..63; channel i plays in
// slot i or its shadow i + 32. updateVoice is called by the sequencer once per channel and
// tick; setTempo by the output's reset; the output resets the pool.
//
// Units: positions and steps 32.32 fixed point, frequencies in Hz, volumes and target gains
// 0..255, current gains 8.8 on that scale, ramp steps in gain/255 per frame. Runs inside the
// block fill: on the mixing thread, or on the caller of songPlay during its pre-mix.
#pragma once
#include <cstdint>

struct Sample;
struct Channel;
struct Song;

struct Voice {
    int32_t slot;
    int32_t volume;
    int32_t panning;
    const Sample* sample;  // null: idle
    int32_t leftTarget;
    int32_t rightTarget;
    int32_t positionInt;
    uint32_t positionFrac;
    uint32_t stepFrac;
    int32_t stepInt;
    int32_t direction;  // 1 forward, 2 backward
    // Mixer state.
    int32_t leftSeen;
    int32_t rightSeen;
    uint32_t leftGain;
    uint32_t rightGain;
    float leftRampStep;
    float rightRampStep;
    int32_t rampFrames;
};

constexpr int32_t voicePoolSize = 256;
constexpr int32_t mixedVoices = 64;
extern Voice voicePool[voicePoolSize];

void updateVoice(Channel* channel, const Sample* sample, Song* song);
void setTempo(Song* song, int32_t bpm);
