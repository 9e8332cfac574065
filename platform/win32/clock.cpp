// The system's performance counter, and Sleep.
#include "platform/clock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Returns the raw tick count; only differences between two readings mean anything, turned into
// seconds with platformCounterFrequency.
int64_t platformCounter() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

// Ticks per second of platformCounter: at 10,000,000 per second, a difference of 30,000 ticks is 3
// ms.
int64_t platformCounterFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

void platformSleepMs(uint32_t ms) {
    Sleep(ms);
}
