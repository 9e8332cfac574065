// Offline rendering of a module through the player's own path: the module's bytes are read
// through the stream callbacks (songLoad), the song is reset exactly as songPlay resets it,
// and blocks are mixed by fillBlock on the caller's thread and read out of the song's own
// wave ring. No device and no mixing thread are involved.
//
// Units: frames of 16-bit stereo at mixRate (44100 Hz). Loading registers the stream
// callbacks: one thread at a time. Renders of different songs may run on several threads at
// once; not of a song that plays on the device.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Song;

// Registers stream callbacks over `size` bytes at `data` (kept, not copied) and loads them
// as a song; null when the player cannot load it.
Song* loadModuleBytes(const uint8_t* data, size_t size);

struct RenderLimit {
    uint64_t frames;  // stop after this many frames (0: no limit by time)
    int32_t passes;   // stop where the song has gone back this many times (0: no limit)
};

// Receives each rendered piece: `frames` interleaved stereo frames at `pcm`, and the frames
// rendered so far including these.
typedef void (*RenderSink)(const int16_t* pcm, int32_t frames, uint64_t framesDone, void* context);

// Renders `song` from its start until the limit; returns the frames rendered (0 when the
// output could not be set up). A pass ends at the tick where the order position goes back
// (to the restart position); the render stops exactly there. With passes and no frame limit
// the render still ends after an hour, for songs that never go back.
uint64_t renderSong(Song* song, RenderLimit limit, RenderSink sink, void* context);

// Convenience for tests: the whole render as interleaved samples.
std::vector<int16_t> renderToMemory(Song* song, RenderLimit limit);

// The 44-byte header of a 16-bit stereo PCM WAV file at mixRate holding `frames` frames.
void wavHeader(uint8_t header[44], uint64_t frames);
