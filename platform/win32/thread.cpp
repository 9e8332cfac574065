// Threads made with CreateThread (no thread library to ship beside the program), raised to
// THREAD_PRIORITY_TIME_CRITICAL when asked.
#include "platform/thread.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <new>

struct PlatformThread {
    HANDLE handle;
    PlatformThreadProc proc;
    void* argument;
};

namespace {

DWORD WINAPI threadStart(LPVOID parameter) {
    auto* thread = static_cast<PlatformThread*>(parameter);
    return thread->proc(thread->argument);
}

}  // namespace

PlatformThread* platformThreadStart(PlatformThreadProc proc, void* argument, bool timeCritical) {
    auto* thread = new (std::nothrow) PlatformThread{nullptr, proc, argument};
    if (!thread) return nullptr;
    // Created suspended, so the priority holds from the thread's first instruction.
    thread->handle = CreateThread(nullptr, 0, threadStart, thread, CREATE_SUSPENDED, nullptr);
    if (!thread->handle) {
        delete thread;
        return nullptr;
    }
    // A refusal is not an error: the thread runs at normal priority.
    if (timeCritical) SetThreadPriority(thread->handle, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(thread->handle);
    return thread;
}

void platformThreadJoin(PlatformThread* thread) {
    if (!thread) return;
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    delete thread;
}

void platformThreadSetName(const char* name) {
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
