// Workers on std::thread. The time-critical request lowers the thread's nice value as far as
// the system lets it (the highest priority of the normal scheduling class, as on the
// system this program first ran on); a real-time class is not asked for.
#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <thread>

#include "platform/clock.h"

struct PlatformWorker {
    std::thread thread;
    std::atomic<bool> stopRequested{false};
};

namespace {

void raisePriority() {
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    // A refusal (no privilege) leaves the thread at normal priority, which is not an error.
    for (int nice = -20; nice < 0; nice += 5)
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return;
}

void setName(const char* name) {
    char shortName[16];
    std::snprintf(shortName, sizeof shortName, "%s", name);
    pthread_setname_np(pthread_self(), shortName);
}

}  // namespace

PlatformWorker* platformWorkerStart(const char* name, PlatformWorkerTick tick, void* argument,
                                    uint32_t intervalMs, bool timeCritical) {
    auto* worker = new (std::nothrow) PlatformWorker;
    if (!worker) return nullptr;
    try {
        worker->thread = std::thread([worker, name, tick, argument, intervalMs, timeCritical] {
            if (timeCritical) raisePriority();
            setName(name);  // so that its share of the processor can be found
            while (!worker->stopRequested.load()) {
                tick(argument);
                platformSleepMs(intervalMs);
            }
        });
    } catch (...) {
        // The system could not make a thread; callers see null, as the interface says.
        delete worker;
        return nullptr;
    }
    return worker;
}

void platformWorkerStop(PlatformWorker* worker) {
    if (!worker) return;
    // The join returns as soon as the thread has seen the request (within one interval) and
    // left its loop, after the tick it was in.
    worker->stopRequested.store(true);
    if (worker->thread.joinable()) worker->thread.join();
    delete worker;
}
