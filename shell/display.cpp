// Display creation and destruction: the platform opens and closes the display and names the
// step that failed; this unit turns each step into the message the user reads. The window
// is asked for by its client size, which is the window size of the show.
#include "shell/display.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/clock.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/frame_pacer.h"
#include "shell/frame_stats.h"
#include "show/frame.h"
#include "show/gl_state.h"
#include "show/layout.h"
#include "show/show_state.h"
#include "show/text.h"
#include "show/timer.h"

const char* const introCaption = "Kovax 4127 - The quorvex intro";

namespace {

// The frame-rate benchmarks' switch: QV_UNPACED set (to anything but "0") draws as many
// frames as the machine allows, presenting without waiting for the display.
bool unpacedByEnvironment() {
    const char* value = std::getenv("QV_UNPACED");
    return value && *value && std::strcmp(value, "0") != 0;
}

// Takes the display's real drawing size into the show and lays the screen out for it. True
// when it changed.
bool takeDisplaySize() {
    int32_t width, height;
    platformDisplaySize(app.display, &width, &height);
    if (width <= 0 || height <= 0 || (width == show.windowWidth && height == show.windowHeight)) return false;
    show.windowWidth = width;
    show.windowHeight = height;
    computeScreenLayout(width, height);
    return true;
}

// What the user is told when opening failed at a step, indexed by PlatformOpenStep.
const char* const openFailureText[] = {
    nullptr,
    "windows FAIL",
    nullptr,  // the refused mode has its own question
    "Window creation FAIL",
    "Can't Create A GL Device Context.",
    "Can't Find A Suitable PixelFormat.",
    "Can't Set The PixelFormat.",
    "Can't Create A GL Rendering Context.",
    "Can't Activate The GL Rendering Context.",
};

// What the user is told for each failed release, in the order of the PlatformCloseFailure bits.
const char* const closeFailureText[] = {
    "Release Of DC And RC Failed.", "Release Rendering Context Failed.", "Release Device Context Failed.",
    "Could Not Release hWnd.",      "Could Not Unregister Class.",
};

const char* openFailureMessage(int32_t step) {
    const bool known =
        step > 0 && step < static_cast<int32_t>(std::size(openFailureText)) && openFailureText[step];
    return known ? openFailureText[step] : "Window creation FAIL";
}

void failCreation(const char* text, int32_t icon) {
    platformMessageBox(text, "ERROR", MESSAGE_OK | icon);
}

// Cleans up what was built, then tells the user; the caller returns false.
bool failAfterCleanUp(const char* text) {
    destroyDisplay();
    failCreation(text, MESSAGE_ICON_WARNING);
    return false;
}

// The refused full-screen mode: the user may take a window of the same size instead. True
// when the user does, with app.fullscreen cleared.
bool acceptWindowInstead() {
    const int32_t answer = platformMessageBox("your video card sucks.\nuse windowed mode instead?", "ERROR",
                                              MESSAGE_YES_NO | MESSAGE_ICON_WARNING);
    if (answer != ANSWER_YES) {
        failCreation("the cake is a lie", MESSAGE_ICON_ERROR);
        return false;
    }
    // A window of the screen's size: the layout computed for it stays.
    app.fullscreen = 0;
    return true;
}

}  // namespace

bool createDisplay(const char* caption, uint8_t placeGlyphs) {
    int32_t screenWidth, screenHeight;
    platformScreenSize(&screenWidth, &screenHeight);
    show.windowWidth = app.fullscreen ? screenWidth : windowedWidth;
    show.windowHeight = app.fullscreen ? screenHeight : windowedHeight;
    // A new display starts its own extremes; the sum and count of the statistics go on.
    resetFrameRateExtremes();
    computeScreenLayout(show.windowWidth, show.windowHeight);

    const uint8_t unpaced = unpacedByEnvironment() ? 1 : 0;
    PlatformDisplayRequest request = {caption,      show.windowWidth, show.windowHeight, app.fullscreen,
                                      iconResource, colourBits,       depthBits,         unpaced};
    PlatformOpenTimes times;
    int32_t failed = platformOpenDisplay(&request, &app.display, &times);
    if (failed == OPEN_FAILED_MODE) {
        // Nothing was built.
        if (!acceptWindowInstead()) return false;
        request.fullscreen = 0;
        failed = platformOpenDisplay(&request, &app.display, &times);
    }
    if (failed != OPEN_OK) return failAfterCleanUp(openFailureMessage(failed));
    frameStatsStartStepAt(START_WINDOW, times.window);
    frameStatsStartStepAt(START_CONTEXT, times.context);
    frameStatsStartStepAt(START_SHOWN, times.shown);
    // A window scaled with its monitor draws at more pixels than were asked for.
    takeDisplaySize();
    app.pacer = makeFramePacer(platformCounterFrequency(), platformRefreshRate(app.display),
                               platformPresentWaits(app.display), unpaced);

    setPerspective(show.windowWidth, show.windowHeight);
    if (!initGl(placeGlyphs)) return failAfterCleanUp("init FAIL");
    frameStatsStartStep(START_GL);
    return true;
}

void destroyDisplay() {
    const uint32_t failed = platformCloseDisplay(app.display);
    app.display = nullptr;
    // One message for each release that failed, in the order they were tried.
    for (uint32_t bit = 0; bit < std::size(closeFailureText); ++bit)
        if (failed & (1u << bit))
            platformMessageBox(closeFailureText[bit], "SHUTDOWN ERROR",
                               MESSAGE_OK | MESSAGE_ICON_INFORMATION);
    if (show.timer) {
        destroyTimer(show.timer);
        show.timer = nullptr;
    }
}

void presentDisplay() {
    platformPresent(app.display);
    framePacerPresented(&app.pacer, platformCounter());
}

int32_t msUntilNextFrame() {
    return static_cast<int32_t>(framePacerTimeLeft(app.pacer, platformCounter()) * 1000 /
                                platformCounterFrequency());
}

int32_t framePeriodMs() {
    return framePacerPeriodMs(app.pacer, platformCounterFrequency());
}

void resizeDisplay() {
    if (!app.display || !takeDisplaySize()) return;
    setPerspective(show.windowWidth, show.windowHeight);
    relayoutPage();
}

PlatformDisplay* currentDisplay() {
    return app.display;
}
