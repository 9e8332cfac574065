// Zero-filled blocks from the system's global heap: fixed memory, zeroed by the system.
#include "platform/memory.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/faults.h"

void* platformAllocZeroed(std::size_t bytes) {
    if (platformFault("memory")) return nullptr;
    // A request for nothing still yields a block of its own, so success is never a null.
    return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes ? bytes : 1);
}

void platformFree(void* block) {
    if (block) GlobalFree(block);
}
