// Start-up, message loop, hot keys and shut-down.
#include "shell/app.h"

#include <cstdio>

#include "player/player.h"
#include "shell/display.h"
#include "shell/frame_stats.h"
#include "shell/gl_state.h"
#include "shell/helpers.h"
#include "show/frame.h"
#include "show/show_state.h"
#include "show/text.h"

AppState app = {1, 0, {}, {}};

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
    showSong = songLoad(reinterpret_cast<const void*>(moduleResource), nullptr);
}

// Space: the whole display is built again for the other mode; the new timer starts at zero,
// while the music, the cues and the layer switches go on.
bool switchFullscreen() {
    destroyDisplay();
    fullscreen = !fullscreen;
    if (!createDisplay(introCaption)) return false;
    layoutPage(1);
    return true;
}

void toggleWireframe() {
    show.textured = !show.textured;
    applyDrawingMode();
}

// True (and forgotten) when the key was pressed since the hot keys last acted on it.
bool takeKey(int32_t key) {
    if (!app.keyPressed[key]) return false;
    app.keyPressed[key] = 0;
    return true;
}

}  // namespace

int32_t windowProc(PlatformWindow* window, const PlatformEvent* event) {
    switch (event->kind) {
        case EVENT_ACTIVATE:
            app.active = event->minimised ? 0 : 1;
            return 0;
        case EVENT_CLOSE:
            platformPostQuit(0);
            return 0;
        case EVENT_KEY_DOWN:
            // Every key-down (auto-repeats too) is one press for the hot keys.
            if (event->param >= 0 && event->param < 256) app.keyPressed[event->param] = 1;
            return 0;
        case EVENT_KEY_UP:
            // Leaves the press standing: a quick tap, whose key-up arrives before the next idle
            // pass looks at the keys, must still act. The hot keys forget a press once acted on.
            return 0;
        default:
            return platformDefaultEventProc(window, event);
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
    if (platformPollEvent(&event)) {
        app.lastMessage = event;
        if (event.kind == EVENT_QUIT)
            app.quit = 1;
        else
            platformDispatchEvent(&event);
        return true;  // hot keys wait for the next idle pass
    }
    // Escape's press stays: the loop ends after this pass, once the other keys are handled.
    // The frame of that pass would never be shown, so it is not drawn: the user would only
    // wait for it at exit.
    if (app.active && !app.keyPressed[KEY_ESCAPE]) drawFrame();
    if (app.keyPressed[KEY_ESCAPE])
        app.quit = 1;
    else {
        presentDisplay();
        frameStatsSwapped();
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
    app.quit = 0;
    frameStatsStartStep(START_VIDEO);
    fullscreen = askFullscreen() ? 1 : 0;
    if (!createDisplay(introCaption)) return false;
    loadSong();
    return true;
}

int32_t runIntro() {
    while (!app.quit)
        if (!runMessagePass()) return 0;
    return app.lastMessage.param;
}

void shutDownIntro() {
    // The music stops (and its thread ends) before the display goes.
    songFree(showSong);
    showSong = nullptr;
    destroyDisplay();
    platformShutdown();
}
