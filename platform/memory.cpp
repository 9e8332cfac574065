// Placeholder so the tree links; replaced by the real unit.
#include "platform/memory.h"
#include <cstdlib>
void* platformAllocZeroed(std::size_t bytes) { return std::calloc(bytes ? bytes : 1, 1); }
void platformFree(void* block) { std::free(block); }
