/*
 * Answers fault queries through whichever hook is installed, and supplies a test hook that fails
 * any step named in the comma-separated QV_FAULT list. A message hook prints each box to standard
 * error and declines to answer it.
 */
#include "platform/faults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

PlatformHooks platformHooks = {nullptr, nullptr};

bool platformFault(const char* step) {
    return platformHooks.fault && platformHooks.fault(step);
}

bool platformFaultFromEnvironment(const char* step) {
    const char* list = std::getenv("QV_FAULT");
    if (!list) return false;
    const std::size_t length = std::strlen(step);
    for (const char* p = list; *p;) {
        const char* end = std::strchr(p, ',');
        // An item ends at the next comma or at the end of the list. Comparing lengths first keeps
        // "mem" from matching the step "memory".
        const std::size_t itemLength = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (itemLength == length && std::strncmp(p, step, length) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

int32_t platformReportMessageToStderr(const char* text, const char* caption, int32_t) {
    std::fprintf(stderr, "message box: %s: %s\n", caption, text);
    std::fflush(stderr);
    // -1 means the box is still shown for real.
    return -1;
}
