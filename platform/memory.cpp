// Zero-filled blocks from the C heap, which stands in for the system's global heap here.
#include "platform/memory.h"

#include <cstdlib>

#include "platform/faults.h"

void* platformAllocZeroed(std::size_t bytes) {
    if (platformFault("memory")) return nullptr;
    // A request for nothing still yields a block of its own, so success is never a null.
    return std::calloc(bytes ? bytes : 1, 1);
}

void platformFree(void* block) {
    std::free(block);
}
