// Placeholder so the tree links; replaced by the real unit.
#include "shell/helpers.h"
#include "platform/memory.h"
void* allocZeroed(uint32_t bytes) { return platformAllocZeroed(bytes); }
void freeBlock(void* block) { platformFree(block); }
uint32_t randomState = 0xD000D49D;
int32_t randomNext() { return 0; }
void* resourceOpen(const void*) { return nullptr; }
void resourceClose(void*) {}
int32_t resourceRead(void*, int32_t, void*) { return 0; }
void resourceSeek(void*, int32_t, uint8_t) {}
int32_t resourceTell(void*) { return 0; }
