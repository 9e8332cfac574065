// Periodic workers: a tick called every interval until stopped, by whatever drives such work
// on the system. On the desktop a thread of its own (time-critical when asked) calls the tick,
// sleeps the interval and calls it again; the page has no threads, so its timer calls the tick
// on the main thread between frames (browsers slow such timers down in a hidden tab, to about
// once a second, and keep no interval shorter than some milliseconds).
//
// A worker is started and stopped by the same thread. Stopping waits until the tick that may
// be running has returned; no tick starts afterwards, and the handle is released.
#pragma once
#include <cstdint>

struct PlatformWorker;
typedef void (*PlatformWorkerTick)(void* argument);

// Starts calling `tick(argument)` every `intervalMs` (a thread calls it at once, a page's
// timer after the first interval); null when
// nothing could be started. `name` (at most 15 characters are kept) names the thread for
// tools that list threads. With `timeCritical` the worker asks for the highest priority the
// system grants; a refusal is not an error (it runs at normal priority).
PlatformWorker* platformWorkerStart(const char* name, PlatformWorkerTick tick, void* argument,
                                    uint32_t intervalMs, bool timeCritical);
// Stops the ticks and waits for the running one, then releases the handle. Null does nothing.
void platformWorkerStop(PlatformWorker* worker);
