// The five resource-stream callbacks through which the module player reads the embedded
// module.
//
// Main thread only: the streams are used while the song loads.
#pragma once
#include <cstdint>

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
