// Test hooks of the platform layer: a test build can make a named step of the platform fail
// and can watch (and answer) the message boxes the program shows.
//
// Both hooks are null in the shipped executable, which therefore never fails on purpose and
// never reads the environment for it. The step names are listed beside the calls that check
// them (platform/window.h, platform/memory.h). Main thread only.
#pragma once
#include <cstdint>

// True when the step `step` is to fail.
typedef bool (*PlatformFaultHook)(const char* step);
// Sees every message box before it is shown. Returns the answer to use in place of the
// user's (a PlatformAnswer), or -1 to show the box for real.
typedef int32_t (*PlatformMessageHook)(const char* text, const char* caption, int32_t style);

struct PlatformHooks {
    PlatformFaultHook fault;
    PlatformMessageHook message;
};

extern PlatformHooks platformHooks;

// Asks the installed fault hook about `step`; false when none is installed.
bool platformFault(const char* step);

// A fault hook for test builds of the executable: fails the steps named, comma-separated, in
// the environment variable QV_FAULT. It also prints every message box shown to standard error
// as "message box: <caption>: <text>", so a script can read what the box says.
bool platformFaultFromEnvironment(const char* step);
int32_t platformReportMessageToStderr(const char* text, const char* caption, int32_t style);
