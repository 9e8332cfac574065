// Placeholder so the tree links; replaced by the real unit.
#include "platform/clock.h"
#include <chrono>
#include <thread>
int64_t platformCounter() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
int64_t platformCounterFrequency() { return 1000000000; }
void platformSleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
