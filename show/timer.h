// The frame timer: real time for the show from the performance counter.
//
// One exists while a display exists: initGl creates it, destroyDisplay destroys it, and
// drawFrame updates it once per frame and reads totalSeconds. Units: counter ticks, seconds.
// Main thread only.
#pragma once
#include <cstdint>

struct FrameTimer {
    int64_t frequency;        // counter ticks per second
    double frequencySeconds;  // frequency as a double
    double originCount;       // counter reading at creation
    double nowCount;          // counter reading at the last update
    float totalSeconds;       // seconds from creation to the last update; 0 before it
};

// A new timer starting now, or null when no memory could be had.
FrameTimer* createTimer();
// Reads the counter and refreshes totalSeconds; null does nothing.
void updateTimer(FrameTimer* timer);
// Releases the timer; null does nothing.
void destroyTimer(FrameTimer* timer);
