// Workers on threads made with CreateThread (no thread library to ship beside the program),
// raised to THREAD_PRIORITY_TIME_CRITICAL when asked.
#include "platform/thread.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <new>

struct PlatformWorker {
    HANDLE handle;
    const char* name;
    PlatformWorkerTick tick;
    void* argument;
    uint32_t intervalMs;
    std::atomic<bool> stopRequested;
};

namespace {

void setName(const char* name) {
    // SetThreadDescription exists from Windows 10 on; looked up so the program still starts
    // on a system without it.
    typedef HRESULT(WINAPI * SetDescription)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto setDescription = kernel ? reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
                                       GetProcAddress(kernel, "SetThreadDescription")))
                                 : nullptr;
    if (!setDescription) return;
    wchar_t wide[16];
    int i = 0;
    for (; i < 15 && name[i]; ++i) wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
    wide[i] = 0;
    setDescription(GetCurrentThread(), wide);
}

DWORD WINAPI workerLoop(LPVOID parameter) {
    auto* worker = static_cast<PlatformWorker*>(parameter);
    setName(worker->name);
    while (!worker->stopRequested.load()) {
        worker->tick(worker->argument);
        Sleep(worker->intervalMs);
    }
    return 0;
}

}  // namespace

PlatformWorker* platformWorkerStart(const char* name, PlatformWorkerTick tick, void* argument,
                                    uint32_t intervalMs, bool timeCritical) {
    auto* worker = new (std::nothrow) PlatformWorker{nullptr, name, tick, argument, intervalMs, {false}};
    if (!worker) return nullptr;
    // Created suspended, so the priority holds from the thread's first instruction.
    worker->handle = CreateThread(nullptr, 0, workerLoop, worker, CREATE_SUSPENDED, nullptr);
    if (!worker->handle) {
        delete worker;
        return nullptr;
    }
    // A refusal is not an error: the thread runs at normal priority.
    if (timeCritical) SetThreadPriority(worker->handle, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(worker->handle);
    return worker;
}

void platformWorkerStop(PlatformWorker* worker) {
    if (!worker) return;
    worker->stopRequested.store(true);
    WaitForSingleObject(worker->handle, INFINITE);
    CloseHandle(worker->handle);
    delete worker;
}
