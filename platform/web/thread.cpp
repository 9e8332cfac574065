// The web page has only its main thread: threads would need shared memory, which browsers give
// only to cross-origin isolated pages, and the page must work from any static server. So no
// thread starts; work that loops on a thread elsewhere runs from a timer of the page instead
// (platformTickerStart).
#include "platform/thread.h"

#include <emscripten.h>

struct PlatformTicker {
    int interval;  // the page's timer id
};

namespace {

typedef void (*TickProc)(void*);

// clang-format off
EM_JS(int, pageStartTicker, (TickProc tick, void* argument, int intervalMs), {
    return setInterval(function() {
        const started = performance.now();
        getWasmTableEntry(tick)(argument);
        qv.mixMs += performance.now() - started;
    }, intervalMs);
});
EM_JS(void, pageStopTicker, (int interval), { clearInterval(interval); });
// clang-format on

}  // namespace

PlatformThread* platformThreadStart(PlatformThreadProc, void*, bool) {
    return nullptr;
}

void platformThreadJoin(PlatformThread*) {}

void platformThreadSetName(const char*) {}

PlatformTicker* platformTickerStart(void (*tick)(void*), void* argument, uint32_t intervalMs) {
    auto* ticker = new PlatformTicker;
    ticker->interval = pageStartTicker(tick, argument, static_cast<int>(intervalMs));
    return ticker;
}

void platformTickerStop(PlatformTicker* ticker) {
    if (!ticker) return;
    pageStopTicker(ticker->interval);
    delete ticker;
}
