// The module player's public calls: what the show and the shell include.
//
// A song is loaded from a module read through five stream callbacks that the application
// registers once; it plays through the wave-out device on a mixing thread of its own; the
// getters report the position of the music being heard. Every call accepts a null song.
// setStreamCallbacks, songLoad, songFree, songPlay, songStop and the getters run on the main
// thread.
#pragma once
#include <cstdint>

struct Song;

// Stream callbacks. Note the argument orders: read takes the stream last, seek and tell first.
typedef void* (*StreamOpenCallback)(const void* name);
typedef void (*StreamCloseCallback)(void* stream);
typedef int32_t (*StreamReadCallback)(void* destination, int32_t byteCount, void* stream);
typedef void (*StreamSeekCallback)(void* stream, int32_t offset, uint8_t origin);
typedef int32_t (*StreamTellCallback)(void* stream);

// Optional supplier of sample data in place of the file's: writes `byteCount` bytes of plain
// (not delta-coded) 8- or 16-bit values into the zero-filled `buffer`.
typedef void (*SampleLoader)(void* buffer, int32_t byteCount, int32_t bits, int32_t instrumentIndex,
                             int32_t sampleIndex);

// All five non-null replace the registered set; any null clears all five.
void setStreamCallbacks(StreamOpenCallback open, StreamCloseCallback close, StreamReadCallback read,
                        StreamSeekCallback seek, StreamTellCallback tell);

// Loads the module `name` (passed unchanged to the open callback); null on failure.
Song* songLoad(const void* name, SampleLoader sampleLoader);
// Stops playback if needed and releases the song; false for null.
bool songFree(Song* song);

// Stops whatever plays, resets the song to its start and starts output; false on a null
// song, missing stream callbacks, or no device.
bool songPlay(Song* song);
// Ends playback and releases the device and buffers; false only for a null song.
bool songStop(Song* song);

// Position of the block being heard: order position, row (0..255) and song time in ms.
// 0 for a null song and while nothing plays.
int32_t songGetOrder(Song* song);
int32_t songGetRow(Song* song);
int32_t songGetTime(Song* song);
