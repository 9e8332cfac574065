// The performance counter is the monotonic clock in nanoseconds; sleeping uses the thread
// library's sleep, which waits at least as long as asked.
#include "platform/clock.h"

#include <chrono>
#include <thread>

int64_t platformCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t platformCounterFrequency() {
    return 1000000000;
}

void platformSleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
