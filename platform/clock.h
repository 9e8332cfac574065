// Monotonic high-resolution counter and sleeping.
//
// Units: counter ticks (platformCounterFrequency() per second), milliseconds for sleeps.
// Safe on any thread.
#pragma once
#include <cstdint>

int64_t platformCounter();
int64_t platformCounterFrequency();
// Sleeps at least `ms` milliseconds.
void platformSleepMs(uint32_t ms);
