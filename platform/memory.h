// Zero-filled memory blocks from the system heap.
//
// Owns nothing; every block is released by whoever took it. Safe on any thread.
#pragma once
#include <cstddef>

// A zero-filled block of `bytes` bytes (at least 1), or null when the system has no memory.
void* platformAllocZeroed(std::size_t bytes);
// Releases a block from platformAllocZeroed; null does nothing.
void platformFree(void* block);
