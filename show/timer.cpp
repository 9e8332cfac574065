// The frame timer over the platform's performance counter.
#include "show/timer.h"

#include "platform/clock.h"
#include "show/helpers.h"

FrameTimer* createTimer() {
    // Zeroed, so nowCount and totalSeconds read 0 until the first updateTimer.
    FrameTimer* timer = static_cast<FrameTimer*>(allocZeroed(sizeof(FrameTimer)));
    if (!timer) return nullptr;
    timer->frequency = platformCounterFrequency();
    timer->frequencySeconds = static_cast<double>(timer->frequency);
    // Elapsed time counts from this reading, kept as a double like the frequency so updateTimer
    // subtracts and divides in floating point.
    timer->originCount = static_cast<double>(platformCounter());
    return timer;
}

void updateTimer(FrameTimer* timer) {
    if (!timer) return;
    timer->nowCount = static_cast<double>(platformCounter());
    timer->totalSeconds =
        static_cast<float>((timer->nowCount - timer->originCount) / timer->frequencySeconds);
}

void destroyTimer(FrameTimer* timer) {
    freeBlock(timer);
}
