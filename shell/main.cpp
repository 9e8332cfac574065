// The intro's entry: start, run, shut down.
#include "shell/app.h"
#include "shell/frame_stats.h"
#include "shell/probe.h"
#ifdef QV_FAULTS
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/faults.h"
#include "show/frame.h"
#include "show/show_state.h"

namespace {

// Test build only, with QV_REPORT_ROWS set: every row the cue sheet took is reported once the
// frame that acted on it is on the screen, as "row drawn <monotonic ns> <order> <row>" on
// standard error, so that a script can hold it against the time the row was heard. The order
// is the heard one of that frame, read with the row.
FrameSources showSources;
int32_t reportedRow = -1, heardOrder = -1;

int32_t readRowAndOrder(Song* song) {
    heardOrder = showSources.getOrder(song);
    return showSources.getRow(song);
}

float readTimerAndReportRows() {
    // The frame before this one has been swapped by now.
    if (show.songRow != reportedRow) {
        reportedRow = show.songRow;
        long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
        std::fprintf(stderr, "row drawn %lld %d %d\n", ns, heardOrder, show.songRow);
    }
    return showSources.readTimer();
}

}  // namespace
#endif

int main() {
#ifdef QV_FAULTS
    // Test build only: steps named in QV_FAULT fail, and every message box is echoed.
    platformHooks = {platformFaultFromEnvironment, platformReportMessageToStderr};
    if (std::getenv("QV_REPORT_ROWS")) {
        showSources = show.sources;
        show.sources.readTimer = readTimerAndReportRows;
        show.sources.getRow = readRowAndOrder;
    }
#endif
    frameStatsStart();
    publishProbe();
    int32_t exitCode = 0;
    if (!reachWindowSystem())
        exitCode = noWindowSystemExitCode;
    else if (startIntro())
        exitCode = runIntro();
    shutDownIntro();
    frameStatsReport();
    return exitCode;
}
