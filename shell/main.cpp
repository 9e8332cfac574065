// The intro's entry: start, run, shut down.
#include "shell/app.h"
#include "shell/frame_stats.h"
#ifdef QV_FAULTS
#include "platform/faults.h"
#endif

int main() {
#ifdef QV_FAULTS
    // Test build only: steps named in QV_FAULT fail, and every message box is echoed.
    platformHooks = {platformFaultFromEnvironment, platformReportMessageToStderr};
#endif
    frameStatsStart();
    int32_t exitCode = 0;
    if (startIntro()) exitCode = runIntro();
    shutDownIntro();
    frameStatsReport();
    return exitCode;
}
