// The counter is the page's monotonic clock (performance.now) in microseconds. The page has
// one thread and nothing on it may block, so a sleep is a wait on that clock; nothing of the
// intro sleeps on the web page (the music is mixed from a timer), but the call stays honest.
#include "platform/clock.h"

#include <emscripten.h>

int64_t platformCounter() {
    return static_cast<int64_t>(emscripten_get_now() * 1000.0);
}

int64_t platformCounterFrequency() {
    return 1000000;
}

void platformSleepMs(uint32_t ms) {
    const double until = emscripten_get_now() + ms;
    while (emscripten_get_now() < until) {
    }
}
