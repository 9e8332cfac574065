// The intro's entry: start, run, shut down.
#include <cstdio>
#include <cstring>

#include "qv_version.h"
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

namespace {

// What the program says of itself on standard output. A write that fails (a full disk, a
// closed pipe) is a failure, not a 0 that says it was told.
int answerOnStdout(const char* text) {
    const bool written = std::fputs(text, stdout) >= 0;
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // --version and --help answer before anything starts: no window, no sound, no question.
    // Any other argument is ignored, as it always was.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) return answerOnStdout("quorvex " QV_VERSION "\n");
        if (!std::strcmp(argv[i], "--help"))
            return answerOnStdout(
                "usage: quorvex [--help | --version]\n"
                "Plays the Quorvex intro: a tracker tune and a timed show drawn with OpenGL in step\n"
                "with it. It asks \"fullscreen mode?\" at the start and runs until Escape or the\n"
                "window is closed.\n"
                "\n"
                "  Escape  end (exit status 27; closing the window ends with 0)\n"
                "  Space   switch between full screen and a 640x480 window\n"
                "  F1      debug read-out: window size, frame rates, music position\n"
                "  F2      wireframe on/off\n"
                "  F3      scanline filter on/off\n"
                "  F4      shade strips, letterbox, tags and text, each inverted\n"
                "  Enter   reset the frame-rate statistics\n"
                "\n"
                "  --help     show this text\n"
                "  --version  show the version\n"
                "\n"
                "Without a window system it ends at once with exit status 1.\n");
    }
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
