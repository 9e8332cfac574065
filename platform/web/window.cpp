// The display services on a web page: the page's own dialog box, one canvas with a WebGL
// context (a new canvas for each display, in the page or in the browser's full screen), the
// keys and visibility changes the page queues, and one presented frame per animation frame.
//
// The program's main loop runs unchanged: the two calls that wait, the message box (for the
// user's answer) and platformPresent (for the next animation frame), suspend the program and
// hand the page back to the browser until then (the build's Asyncify). The page's side of
// every call is `qvPage` in page.js.
//
// Sizes: the canvas is drawn in device pixels at the size it is shown, so the picture is sharp
// on any screen. A window is shown at its size in CSS pixels (640 x 480), or scaled down with
// its aspect kept where the page has less room (a phone); full screen is the screen, or the
// page where the browser gives a canvas no full screen. The size the program draws at is the
// canvas's: platformDisplaySize tells it, and EVENT_RESIZED comes when it changes (a phone
// turned, the browser's window resized or zoomed). At one device pixel to a CSS pixel a window
// is exactly the 640 x 480 pixels asked for.
#include "platform/window.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/faults.h"
#include "platform/web/gl11.h"

struct PlatformDisplay {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context;
    bool fullscreen;
};

namespace {

PlatformDisplay theDisplay;
bool displayOpen = false;

// clang-format off
EM_ASYNC_JS(int, askOnPage, (const char* text, const char* caption, int style), {
    return await qvPage.ask(UTF8ToString(text), UTF8ToString(caption), style);
});

EM_ASYNC_JS(void, waitForAnimationFrame, (), {
    await qvPage.nextFrame();
});

EM_ASYNC_JS(void, waitOnPage, (int ms), {
    await new Promise((resolve) => setTimeout(resolve, ms));
});

EM_JS(int, pageScreenWidth, (), { return qvPage.screenSize()[0]; });
EM_JS(int, pageScreenHeight, (), { return qvPage.screenSize()[1]; });
EM_JS(int, pageOpenDisplay, (int width, int height, int fullscreen), {
    return qvPage.openDisplay(width, height, !!fullscreen) ? 1 : 0;
});
EM_JS(void, pageCloseDisplay, (), { qvPage.closeDisplay(); });
EM_JS(int, pageDisplayWidth, (), { return qvPage.displaySize()[0]; });
EM_JS(int, pageDisplayHeight, (), { return qvPage.displaySize()[1]; });
EM_JS(int, pageNextEvent, (), { return qvPage.nextEvent(); });
EM_JS(void, pageSetTitle, (const char* caption), { document.title = UTF8ToString(caption); });
EM_JS(void, pageEnded, (), { qvPage.ended(null); });
// clang-format on

}  // namespace

bool platformStartVideo(char* reason, int32_t reasonCapacity) {
    if (platformFault("video")) {
        if (reason && reasonCapacity > 0) std::snprintf(reason, reasonCapacity, "%s", "no page to draw on");
        return false;
    }
    return true;
}

void platformPreloadGl() {}

bool platformScreenSize(int32_t* width, int32_t* height) {
    *width = pageScreenWidth();
    *height = pageScreenHeight();
    return *width > 0 && *height > 0;
}

int32_t platformOpenDisplay(const PlatformDisplayRequest* request, PlatformDisplay** display,
                            PlatformOpenTimes* times) {
    *display = nullptr;
    if (platformFault("register") || displayOpen) return OPEN_FAILED_SYSTEM;
    if (request->fullscreen && platformFault("mode")) return OPEN_FAILED_MODE;
    if (platformFault("window") || !pageOpenDisplay(request->width, request->height, request->fullscreen))
        return OPEN_FAILED_WINDOW;
    theDisplay = {0, request->fullscreen != 0};
    displayOpen = true;
    *display = &theDisplay;
    pageSetTitle(request->caption);
    if (times) times->window = platformCounter();

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = request->depthBits > 0 ? EM_TRUE : EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    if (platformFault("context")) return OPEN_FAILED_CONTEXT;
    theDisplay.context = emscripten_webgl_create_context("#canvas", &attributes);
    if (theDisplay.context <= 0) return OPEN_FAILED_CONTEXT;
    if (platformFault("make-current") ||
        emscripten_webgl_make_context_current(theDisplay.context) != EMSCRIPTEN_RESULT_SUCCESS)
        return OPEN_FAILED_MAKE_CURRENT;
    // A new context has none of the GL objects the layer knew.
    glLayerForgetContext();
    if (times) times->context = times->shown = platformCounter();
    return OPEN_OK;
}

uint32_t platformCloseDisplay(PlatformDisplay* display) {
    if (!display) return 0;
    uint32_t failed = 0;
    if (display->context > 0) {
        if (platformFault("release-current")) failed |= CLOSE_FAILED_RELEASE_CURRENT;
        emscripten_webgl_make_context_current(0);
        if (platformFault("delete-context") ||
            emscripten_webgl_destroy_context(display->context) != EMSCRIPTEN_RESULT_SUCCESS)
            failed |= CLOSE_FAILED_DELETE_CONTEXT;
    }
    if (platformFault("destroy-window")) failed |= CLOSE_FAILED_DESTROY_WINDOW;
    pageCloseDisplay();
    *display = {};
    displayOpen = false;
    return failed;
}

void platformPresent(PlatformDisplay* display) {
    // The browser shows what was drawn once the page gets the thread back.
    if (display) waitForAnimationFrame();
}

bool platformPresentWaits(PlatformDisplay* display) {
    // One frame per animation frame: the browser paces the presents at the display's rate.
    return display != nullptr;
}

int32_t platformRefreshRate(PlatformDisplay*) {
    // A page is not told the display's rate; its animation frames follow it.
    return 0;
}

void platformDisplaySize(PlatformDisplay* display, int32_t* width, int32_t* height) {
    // The canvas's own size: the page changes it only as it hands over EVENT_RESIZED.
    *width = display ? pageDisplayWidth() : 0;
    *height = display ? pageDisplayHeight() : 0;
}

int32_t platformOpenDisplayCount() {
    return displayOpen ? 1 : 0;
}

bool platformNextEvent(PlatformEvent* event) {
    if (!displayOpen) return false;
    const int packed = pageNextEvent();
    if (packed == 0) return false;
    event->kind = packed >> 16;
    event->key = packed & 0xffff;
    return true;
}

bool platformWaitEvent(PlatformEvent* event, int32_t timeoutMs) {
    if (platformNextEvent(event)) return true;
    if (timeoutMs <= 0) return false;
    // The page gets the thread back meanwhile (a hidden tab slows the timer to about a second).
    waitOnPage(timeoutMs);
    return platformNextEvent(event);
}

void platformSetModalFrame(void (*)(void*), void*) {
    // A page never holds the program in a loop of the browser's.
}

int32_t platformMessageBox(const char* text, const char* caption, int32_t style) {
    if (platformHooks.message) {
        const int32_t answer = platformHooks.message(text, caption, style);
        if (answer >= 0) return answer;
    }
    return askOnPage(text, caption, style);
}

void platformShutdown() {
    if (displayOpen) platformCloseDisplay(&theDisplay);
    pageEnded();
}
