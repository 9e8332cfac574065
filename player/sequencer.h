// The row and tick sequencer and its effect and envelope helpers: pattern data becomes
// channel state one tick at a time, and every channel is carried into its voice.
//
// Units: periods 64 per semitone (smaller is higher), volumes 0..64, panning 0..255,
// envelope values and fadeout 16.16. Works on the song's own channels and voices. Runs only
// inside the song's block fill: on the mixing thread, or on the caller of songPlay during its
// pre-mix (or of an offline render); never on two threads at once for one song.
#pragma once
#include <cstdint>

#include "player/song.h"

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

// Carries the channel's changes into its voice (in the song's voice pool); may move the
// channel to the voice's shadow slot. Last for every channel on every tick.
void updateVoice(Channel* channel, const Sample* sample, Song* song);
// Stores the tempo and sets the song's samplesPerTick at the mix rate.
void setTempo(Song* song, int32_t bpm);
