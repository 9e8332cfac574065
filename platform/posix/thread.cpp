// Threads on std::thread. The time-critical request lowers the thread's nice value as far as
// the system lets it (the highest priority of the normal scheduling class, as on the
// system this program first ran on); a real-time class is not asked for.
#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

struct PlatformThread {
    std::thread thread;
};

namespace {

void raisePriority() {
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    // A refusal (no privilege) leaves the thread at normal priority, which is not an error.
    for (int nice = -20; nice < 0; nice += 5)
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return;
}

}  // namespace

PlatformThread* platformThreadStart(PlatformThreadProc proc, void* argument, bool timeCritical) {
    auto* handle = new PlatformThread;
    try {
        handle->thread = std::thread([proc, argument, timeCritical] {
            if (timeCritical) raisePriority();
            proc(argument);
        });
    } catch (...) {
        // The system could not make a thread; callers see null, as the interface says.
        delete handle;
        return nullptr;
    }
    return handle;
}

void platformThreadJoin(PlatformThread* thread) {
    if (!thread) return;
    if (thread->thread.joinable()) thread->thread.join();
    delete thread;
}

void platformThreadSetName(const char* name) {
    char shortName[16];
    std::snprintf(shortName, sizeof shortName, "%s", name);
    pthread_setname_np(pthread_self(), shortName);
}
