// Test support for the player: modules held in memory and read through the real stream
// callbacks, a song set to its start as songPlay sets it (without a device), and small
// module descriptions to build on.
#pragma once
#include <cstdint>
#include <vector>

#include "player/sequencer.h"
#include "player/song.h"
#include "tools/xmwriter/xmwriter.h"

// Registers stream callbacks that read the std::vector<uint8_t> whose address is the name.
void useMemoryStreams();
// Loads the bytes through songLoad; null when the loader refuses them.
Song* loadBytes(const std::vector<uint8_t>& bytes, SampleLoader sampleLoader = nullptr);
// The song, its tempo, the voices and the channel table at the start of playback: the output's
// own reset, as songPlay and the offline renderer use it (without a device).
void startSong(Song* song);
// One tick of the song through its tick handler.
void tick(Song* song);

// One instrument with one 8-bit sample of `length` values (a ramp), all notes on it.
XmInstrument simpleInstrument(uint32_t length = 64);
// A module of the given channels with the patterns and one simple instrument.
XmModule simpleModule(int32_t channels, std::vector<XmPattern> patterns);
