// Start-up, main loop, hot keys and shut-down.
#include "shell/app.h"

#include <cstdio>

#include "player/player.h"
#include "shell/display.h"
#include "shell/frame_stats.h"
#include "show/gl_state.h"
#include "shell/resource_stream.h"
#include "show/frame.h"
#include "show/show_state.h"

AppState app;

void resetApp() {
    app = AppState{};
}

namespace {

constexpr intptr_t moduleResource = 313;

bool askFullscreen() {
    // The time a person takes to answer is not the program's start-up time; the GL driver
    // loads meanwhile.
    platformPreloadGl();
    frameStatsQuestionAsked();
    const int32_t answer =
        platformMessageBox("fullscreen mode?", introCaption, MESSAGE_YES_NO | MESSAGE_ICON_QUESTION);
    frameStatsQuestionAnswered();
    return answer == ANSWER_YES;
}

void loadSong() {
    setStreamCallbacks(resourceOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
    // Kept as it comes: a null song plays nothing and the show runs silent.
    show.song = songLoad(reinterpret_cast<const void*>(moduleResource), nullptr);
}

// Space: the whole display is built again for the other mode; the new timer starts at zero,
// while the music, the cues and the layer switches go on.
bool switchFullscreen() {
    destroyDisplay();
    app.fullscreen = !app.fullscreen;
    // The current page is laid out again for the new size, its glyphs placed.
    return createDisplay(introCaption, 1);
}

void toggleWireframe() {
    show.textured = !show.textured;
    applyDrawingMode();
}

// True (and forgotten) when the key was pressed since the hot keys last acted on it.
bool takeKey(int32_t key) {
    if (!app.loop.keyPressed[key]) return false;
    app.loop.keyPressed[key] = 0;
    return true;
}

void endLoop(int32_t exitCode) {
    app.loop.quit = 1;
    app.loop.exitCode = exitCode;
}

void drawAndPresent() {
    drawFrame();
    presentDisplay();
    frameStatsSwapped();
}

// A frame drawn while the window system holds the thread in a loop of its own (the caption
// dragged): the picture and the cues go on; keys wait for the main loop.
void drawModalFrame(void*) {
    if (app.loop.active && currentDisplay()) drawAndPresent();
}

}  // namespace

void handleEvent(const PlatformEvent& event) {
    switch (event.kind) {
        case EVENT_KEY_DOWN:
            // Every key-down (auto-repeats too) is one press for the hot keys.
            if (event.key >= 0 && event.key < 256) app.loop.keyPressed[event.key] = 1;
            break;
        case EVENT_KEY_UP:
            // Leaves the press standing: a quick tap, whose key-up arrives before the next idle
            // pass looks at the keys, must still act. The hot keys forget a press once acted on.
            break;
        case EVENT_CLOSE:
            endLoop(exitAfterClose);
            break;
        case EVENT_MINIMISED:
            app.loop.active = 0;
            break;
        case EVENT_RESTORED:
            app.loop.active = 1;
            break;
        case EVENT_RESIZED:
            resizeDisplay();
            break;
        default:
            break;
    }
}

bool handleHotKeys() {
    if (takeKey(KEY_SPACE) && !switchFullscreen()) return false;
    if (takeKey(KEY_F1)) show.debugOn = !show.debugOn;
    if (takeKey(KEY_F2)) toggleWireframe();
    if (takeKey(KEY_F3)) show.screenFilterOn = !show.screenFilterOn;
    if (takeKey(KEY_F4)) {
        // Each is inverted on its own: the cue sheet may have switched some of them off.
        show.shadeStripOn = !show.shadeStripOn;
        show.letterboxOn = !show.letterboxOn;
        show.tagOn = !show.tagOn;
        show.textOn = !show.textOn;
    }
    if (takeKey(KEY_RETURN)) resetFrameStatistics();
    return true;
}

bool runMessagePass() {
    PlatformEvent event;
    // Until the next frame is due (nothing paces the presents but the loop) or while nothing
    // is seen (minimised), the pass waits for an event instead of spinning: no core is burnt
    // on frames the display never shows. Minimised, it still comes round once a period, so
    // the hot keys act as before; the music plays on its own thread meanwhile.
    const int32_t waitMs = app.loop.active ? msUntilNextFrame() : framePeriodMs();
    if (waitMs > 0 ? platformWaitEvent(&event, waitMs) : platformNextEvent(&event)) {
        handleEvent(event);
        return true;  // hot keys wait for the next idle pass
    }
    // Escape's press stays: the loop ends after this pass, once the other keys are handled.
    // The frame of that pass would never be shown, so it is not drawn: the user would only
    // wait for it at exit.
    if (app.loop.keyPressed[KEY_ESCAPE]) {
        endLoop(exitAfterEscape);
    } else if (app.loop.active) {
        drawAndPresent();
    }
    return handleHotKeys();
}

bool reachWindowSystem() {
    char reason[256];
    if (platformStartVideo(reason, sizeof reason)) return true;
    std::fprintf(stderr, "%s: cannot open a window: %s\n", introCaption, reason);
    return false;
}

bool startIntro() {
    app.loop.quit = 0;
    app.loop.exitCode = exitAfterClose;
    frameStatsStartStep(START_VIDEO);
    app.fullscreen = askFullscreen() ? 1 : 0;
    // At the start the boot text is only measured: no page is shown yet.
    if (!createDisplay(introCaption, 0)) return false;
    loadSong();
    platformSetModalFrame(drawModalFrame, nullptr);
    return true;
}

int32_t runIntro() {
    while (!app.loop.quit)
        if (!runMessagePass()) return exitAfterClose;
    return app.loop.exitCode;
}

void shutDownIntro() {
    platformSetModalFrame(nullptr, nullptr);
    // The music stops (and its thread ends) before the display goes.
    songFree(show.song);
    show.song = nullptr;
    destroyDisplay();
    platformShutdown();
}
