// The web page has only its main thread: threads would need shared memory, which browsers give
// only to cross-origin isolated pages, and the page must work from any static server. So a
// worker is the page's timer, calling the tick on the main thread between the frames.
#include "platform/thread.h"

#include <emscripten.h>

#include <new>

struct PlatformWorker {
    int interval;  // the page's timer id
};

namespace {

// 10 ms is the shortest interval browsers keep to; a worker asking for less gets that.
constexpr uint32_t shortestIntervalMs = 10;

// clang-format off
EM_JS(int, pageStartTicker, (PlatformWorkerTick tick, void* argument, int intervalMs), {
    return setInterval(function() {
        const started = performance.now();
        getWasmTableEntry(tick)(argument);
        qv.mixMs += performance.now() - started;
    }, intervalMs);
});
EM_JS(void, pageStopTicker, (int interval), { clearInterval(interval); });
// clang-format on

}  // namespace

// The name and the priority mean nothing to a page's timer.
PlatformWorker* platformWorkerStart(const char*, PlatformWorkerTick tick, void* argument, uint32_t intervalMs,
                                    bool) {
    auto* worker = new (std::nothrow) PlatformWorker;
    if (!worker) return nullptr;
    if (intervalMs < shortestIntervalMs) intervalMs = shortestIntervalMs;
    worker->interval = pageStartTicker(tick, argument, static_cast<int>(intervalMs));
    return worker;
}

void platformWorkerStop(PlatformWorker* worker) {
    if (!worker) return;
    // A tick runs on this same thread, so none is running now.
    pageStopTicker(worker->interval);
    delete worker;
}
