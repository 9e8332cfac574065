#include "platform/headless/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

struct PlatformChild {
    pid_t pid;
    int input;  // write end of the child's standard input; -1 once closed
    // The writer thread and the one hand-over it works on (null when it has none).
    std::thread writer;
    std::mutex lock;
    std::condition_variable changed;
    const char* pending = nullptr;
    size_t pendingSize = 0;
    bool failed = false;   // a write failed: the child no longer reads
    bool closing = false;  // the writer is to end once nothing is pending
};

namespace {

bool writeAll(int fd, const char* p, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The writer thread: writes each hand-over whole, then clears it so the caller may reuse it.
void writeHandOvers(PlatformChild* child) {
    std::unique_lock<std::mutex> hold(child->lock);
    for (;;) {
        child->changed.wait(hold, [child] { return child->pending || child->closing; });
        if (!child->pending) return;
        const char* bytes = child->pending;
        const size_t size = child->pendingSize;
        hold.unlock();
        const bool ok = writeAll(child->input, bytes, size);
        hold.lock();
        if (!ok) child->failed = true;
        child->pending = nullptr;
        child->changed.notify_all();
    }
}

// Waits until the writer has nothing pending; false when a write has failed.
bool waitForWriter(PlatformChild* child, std::unique_lock<std::mutex>& hold) {
    child->changed.wait(hold, [child] { return !child->pending; });
    return !child->failed;
}

}  // namespace

PlatformChild* platformStartChild(const char* const* argv, bool* notFound, char* reason, size_t reasonSize) {
    *notFound = false;
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::snprintf(reason, reasonSize, "pipe: %s", std::strerror(errno));
        return nullptr;
    }
    // A large pipe lets the caller draw the next frame while the child still takes the last.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const int failed =
        posix_spawnp(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[0]);
    if (failed != 0) {
        close(fds[1]);
        *notFound = failed == ENOENT;
        std::snprintf(reason, reasonSize, "%s: %s", argv[0], std::strerror(failed));
        return nullptr;
    }
    auto* child = new PlatformChild;
    child->pid = pid;
    child->input = fds[1];
    return child;
}

bool platformQueueChildWrite(PlatformChild* child, const void* bytes, size_t size) {
    std::unique_lock<std::mutex> hold(child->lock);
    if (!waitForWriter(child, hold)) return false;
    if (!child->writer.joinable()) {
        try {
            child->writer = std::thread(writeHandOvers, child);
        } catch (...) {
            // No thread to be had: the bytes go on this one.
            hold.unlock();
            return writeAll(child->input, static_cast<const char*>(bytes), size);
        }
    }
    child->pending = static_cast<const char*>(bytes);
    child->pendingSize = size;
    child->changed.notify_all();
    return true;
}

bool platformWaitChildWrites(PlatformChild* child) {
    std::unique_lock<std::mutex> hold(child->lock);
    return waitForWriter(child, hold);
}

int32_t platformFinishChild(PlatformChild* child) {
    if (!child) return -1;
    if (child->writer.joinable()) {
        {
            std::lock_guard<std::mutex> hold(child->lock);
            child->closing = true;
            child->changed.notify_all();
        }
        child->writer.join();
    }
    if (child->input >= 0) close(child->input);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child->pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    delete child;
    if (waited < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
