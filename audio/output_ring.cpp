// The offline half of the audio output: the rings and the block fill through the fill
// function. Nothing here talks to a device or starts a worker.
#include <cstring>

#include "audio/mixer.h"
#include "audio/output.h"
#include "platform/memory.h"

namespace {

constexpr int32_t bytesPerFrame = 4;

}  // namespace

void outputReset(AudioOutput* output, BlockFill fill, void* user) {
    outputRelease(output);
    output->fill = fill;
    output->fillUser = user;
    output->blocksFilled.store(0, std::memory_order_relaxed);
    // The device counts from 0 again when its loop starts.
    output->lastDevicePosition = 0;
    output->playedBytes = 0;
    output->positionFailing = false;
    output->replacementUnanswered = false;
}

bool outputAllocateRings(AudioOutput* output) {
    output->waveRing =
        static_cast<int16_t*>(platformAllocZeroed(static_cast<size_t>(ringFrames) * bytesPerFrame));
    output->floatRingBlock = platformAllocZeroed(static_cast<size_t>(ringFrames) * 2 * sizeof(float) + 256);
    if (!output->waveRing || !output->floatRingBlock) return false;
    auto address = reinterpret_cast<uintptr_t>(output->floatRingBlock);
    output->floatRing = reinterpret_cast<float*>((address + 15) & ~static_cast<uintptr_t>(15));
    return true;
}

void outputRelease(AudioOutput* output) {
    platformFree(output->floatRingBlock);
    output->floatRingBlock = nullptr;
    output->floatRing = nullptr;
    platformFree(output->waveRing);
    output->waveRing = nullptr;
    output->nextBlock = 0;
    output->heardBlock.store(0);
}

void outputFillBlock(AudioOutput* output) {
    const int32_t block = output->nextBlock;
    const int32_t start = block * blockFrames;
    float* span = output->floatRing + 2 * start;
    std::memset(span, 0, sizeof(float) * 2 * static_cast<size_t>(blockFrames));
    output->fill(output->fillUser, block, span, blockFrames);
    convertBlock(output->waveRing + 2 * start, span, blockFrames);
    output->nextBlock = block + 1 == blockCount ? 0 : block + 1;
    output->blocksFilled.fetch_add(1, std::memory_order_release);
}
