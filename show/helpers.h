// Small shared services of the show: zero-filled blocks, and the pseudo-random generator
// behind the tunnel's star field and the loading noise.
//
// Main thread only: the generator is used by the GL set-up and the frame driver.
#pragma once
#include <cstdint>

// A zero-filled block of `bytes` bytes (0 asks for 1), or null.
void* allocZeroed(uint32_t bytes);
// Releases a block from allocZeroed; null does nothing.
void freeBlock(void* block);

// Advances the generator's state (show.randomState, 0xD000D49D at start and never reseeded)
// one step and returns it as a signed value.
int32_t randomNext();
