// Threads with an optional time-critical priority.
//
// A thread is started by the caller's thread and joined by it; joining releases the handle.
#pragma once
#include <cstdint>

struct PlatformThread;
typedef uint32_t (*PlatformThreadProc)(void* argument);

// Starts `proc(argument)` on a new thread; null when no thread could be made. With
// `timeCritical` the thread asks for the highest priority the system grants (a refusal is
// not an error: the thread runs at normal priority).
PlatformThread* platformThreadStart(PlatformThreadProc proc, void* argument, bool timeCritical);
// Waits until the thread has returned, then releases the handle. Null does nothing.
void platformThreadJoin(PlatformThread* thread);
// Names the calling thread for tools that list threads (at most 15 characters are kept).
void platformThreadSetName(const char* name);

#ifdef __EMSCRIPTEN__
// The web page runs no threads of its own (platformThreadStart gives null there): a loop that
// would poll on a thread is a tick called every `intervalMs` on the main thread by the page's
// timer instead. Browsers slow such timers down in a hidden tab (to about once a second).
struct PlatformTicker;
PlatformTicker* platformTickerStart(void (*tick)(void* argument), void* argument, uint32_t intervalMs);
// Stops the ticks; null does nothing.
void platformTickerStop(PlatformTicker* ticker);
#endif
