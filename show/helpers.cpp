// Zero-filled blocks and the random generator.
#include "show/helpers.h"

#include "platform/memory.h"
#include "show/show_state.h"

void* allocZeroed(uint32_t bytes) {
    return platformAllocZeroed(bytes);
}

void freeBlock(void* block) {
    platformFree(block);
}

int32_t randomNext() {
    // One step with the carry-in held at 0, which keeps the sequence reproducible.
    const uint32_t s = show.randomState;
    const uint32_t carryIn = 0;
    // Rotate right by 11 through a 33-bit register whose top bit is the carry: bit 10 falls
    // out as the new carry.
    const uint32_t d = (s >> 11) | (carryIn << 21) | ((s & 0x3FFu) << 22);
    const uint32_t carry = (s >> 10) & 1u;
    uint32_t e = s + 17u + carry;
    // Only the low half is mixed with the rotated value.
    e = (e & 0xFFFF0000u) | ((e ^ d) & 0x0000FFFFu);
    show.randomState = (e * d) ^ d;
    return static_cast<int32_t>(show.randomState);
}
