// Small shared services of the intro: zero-filled blocks, the five resource-stream
// callbacks through which the module player reads the embedded module, and the
// pseudo-random generator behind the tunnel's star field and the loading noise.
//
// Main thread only: the streams are used while the song loads, the generator by the GL
// set-up and the frame driver.
#pragma once
#include <cstdint>

// A zero-filled block of `bytes` bytes (0 asks for 1), or null.
void* allocZeroed(uint32_t bytes);
// Releases a block from allocZeroed; null does nothing.
void freeBlock(void* block);

// One open read stream over a data resource. `position` never exceeds `size`.
struct ResourceStream {
    int32_t size;
    int32_t position;
    const uint8_t* data;  // the resource's bytes, owned by the executable
};

// The callbacks in the order the player takes them: open, close, read, seek, tell.
// `name` carries the integer resource identifier (such as 313) in a pointer.
void* resourceOpen(const void* name);
void resourceClose(void* stream);
int32_t resourceRead(void* destination, int32_t count, void* stream);
void resourceSeek(void* stream, int32_t offset, uint8_t origin);
int32_t resourceTell(void* stream);

// The generator's program-wide state; starts at 0xD000D49D and is never reseeded.
extern uint32_t randomState;
// Advances randomState one step and returns it as a signed value.
int32_t randomNext();
