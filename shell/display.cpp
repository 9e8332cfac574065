// Display creation and destruction, step by step, with the message of every step that can
// fail. The window manager draws a framed window's border outside its client area, so the
// window is asked for by its client size, which is the window size of the show, and placed
// so that this area is centred on the screen.
#include "shell/display.h"

#include "platform/window.h"
#include "shell/app.h"
#include "shell/frame_stats.h"
#include "shell/gl_state.h"
#include "shell/timer.h"
#include "show/layout.h"
#include "show/show_state.h"

const char* const introCaption = "Kovax 4127 - The quorvex intro";
uint8_t fullscreen = 1;
FrameTimer* displayTimer = nullptr;

namespace {

// The handles of the display, each null (0) when not held.
struct DisplayHandles {
    PlatformWindow* window;
    PlatformSurface* surface;
    PlatformGlContext* context;
    uint8_t classRegistered;
};

DisplayHandles display = {};

const PlatformPixelFormat pixelFormat = {1, 1, colourBits, depthBits};

void failCreation(const char* text, int32_t icon) {
    platformMessageBox(text, "ERROR", MESSAGE_OK | icon);
}

void reportShutdown(const char* text) {
    platformMessageBox(text, "SHUTDOWN ERROR", MESSAGE_OK | MESSAGE_ICON_INFORMATION);
}

// Cleans up, then tells the user; the caller returns false.
bool failAfterCleanUp(const char* text) {
    destroyDisplay();
    failCreation(text, MESSAGE_ICON_WARNING);
    return false;
}

}  // namespace

bool createDisplay(const char* caption) {
    int32_t screenWidth, screenHeight;
    platformScreenSize(&screenWidth, &screenHeight);
    show.windowWidth = fullscreen ? screenWidth : windowedWidth;
    show.windowHeight = fullscreen ? screenHeight : windowedHeight;
    show.fpsMin = 32768;
    show.fpsMax = 0;
    computeScreenLayout(show.windowWidth, show.windowHeight);

    if (!platformRegisterClass(windowClassName, iconResource, windowProc)) {
        failCreation("windows FAIL", MESSAGE_ICON_WARNING);
        return false;
    }
    display.classRegistered = 1;

    if (fullscreen && !platformChangeDisplayMode(show.windowWidth, show.windowHeight, colourBits)) {
        const int32_t answer = platformMessageBox("your video card sucks.\nuse windowed mode instead?",
                                                  "ERROR", MESSAGE_YES_NO | MESSAGE_ICON_WARNING);
        if (answer != ANSWER_YES) {
            failCreation("the cake is a lie", MESSAGE_ICON_ERROR);
            return false;
        }
        // A window of the screen's size: the layout computed above stays.
        fullscreen = 0;
    }
    if (fullscreen) platformShowCursor(false);

    const int32_t style = fullscreen ? WINDOW_FULLSCREEN : WINDOW_FRAMED;
    const int32_t x = (screenWidth - show.windowWidth) / 2;
    const int32_t y = (screenHeight - show.windowHeight) / 2;
    display.window =
        platformCreateWindow(windowClassName, caption, style, x, y, show.windowWidth, show.windowHeight);
    if (!display.window) return failAfterCleanUp("Window creation FAIL");
    frameStatsStartStep(START_WINDOW);

    display.surface = platformGetSurface(display.window);
    if (!display.surface) return failAfterCleanUp("Can't Create A GL Device Context.");

    const int32_t formatIndex = platformChoosePixelFormat(display.surface, &pixelFormat);
    if (formatIndex == 0) return failAfterCleanUp("Can't Find A Suitable PixelFormat.");
    if (!platformSetPixelFormat(display.surface, formatIndex))
        return failAfterCleanUp("Can't Set The PixelFormat.");

    display.context = platformCreateContext(display.surface);
    if (!display.context) return failAfterCleanUp("Can't Create A GL Rendering Context.");
    if (!platformMakeCurrent(display.surface, display.context))
        return failAfterCleanUp("Can't Activate The GL Rendering Context.");
    frameStatsStartStep(START_CONTEXT);

    platformShowWindow(display.window);
    frameStatsStartStep(START_SHOWN);
    setPerspective(show.windowWidth, show.windowHeight);
    if (!initGl()) return failAfterCleanUp("init FAIL");
    frameStatsStartStep(START_GL);
    return true;
}

void destroyDisplay() {
    if (fullscreen) {
        platformRestoreDisplayMode();
        platformShowCursor(true);
    }
    if (display.context) {
        if (!platformMakeCurrent(nullptr, nullptr)) reportShutdown("Release Of DC And RC Failed.");
        if (!platformDeleteContext(display.context)) reportShutdown("Release Rendering Context Failed.");
        display.context = nullptr;
    }
    if (display.surface) {
        if (!platformReleaseSurface(display.window, display.surface))
            reportShutdown("Release Device Context Failed.");
        display.surface = nullptr;
    }
    if (display.window) {
        if (!platformDestroyWindow(display.window)) reportShutdown("Could Not Release hWnd.");
        display.window = nullptr;
    }
    // Guarded like the handles above: a second call must not report the class that the
    // first one already unregistered.
    if (display.classRegistered) {
        if (!platformUnregisterClass(windowClassName)) reportShutdown("Could Not Unregister Class.");
        display.classRegistered = 0;
    }
    if (displayTimer) {
        destroyTimer(displayTimer);
        displayTimer = nullptr;
    }
}

void presentDisplay() {
    platformSwapBuffers(display.surface);
}

bool displayExists() {
    return display.window != nullptr;
}
