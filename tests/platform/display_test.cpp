// Opening and closing a real display: the step that failed is named and what was built is
// handed back to be closed; closing names every release that failed and still releases the
// rest; a framed window's client area is centred on the screen, as the window system shows
// it; full screen covers the screen without a cursor, and the cursor comes back with the
// close.
#include <gtest/gtest.h>

#include <string>

// After GoogleTest: Xlib defines None and Bool as macros, which are names in GoogleTest.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/faults.h"
#include "platform/window.h"

namespace {

std::string failing;  // comma-separated names of the steps that fail

// A handle left over from before, which every open must overwrite.
PlatformDisplay* const stale = reinterpret_cast<PlatformDisplay*>(uintptr_t{0x10});

bool failNamed(const char* step) {
    return (',' + failing + ',').find(',' + std::string(step) + ',') != std::string::npos;
}

struct DisplayOpening : ::testing::Test {
    int32_t screenWidth = 0, screenHeight = 0;

    void SetUp() override {
        ASSERT_TRUE(platformScreenSize(&screenWidth, &screenHeight)) << "needs a display";
        failing.clear();
        platformHooks = {failNamed, nullptr};
    }
    void TearDown() override {
        platformHooks = {nullptr, nullptr};
        EXPECT_EQ(platformOpenDisplayCount(), 0) << "a test left a display open";
    }
    static PlatformDisplayRequest request(int32_t width, int32_t height, uint8_t fullscreen) {
        return {"display test", width, height, fullscreen, 220, 32, 16};
    }
};

// Where the window system has the top-left pixel of the display's client area, and its size.
struct Placement {
    int x, y, width, height;
};

Placement placementOnScreen() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {-1, -1, 0, 0};
    Display* x = info.info.x11.display;
    XSync(x, False);
    XWindowAttributes attributes;
    XGetWindowAttributes(x, info.info.x11.window, &attributes);
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(x, info.info.x11.window, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child);
    return {rootX, rootY, attributes.width, attributes.height};
}

TEST_F(DisplayOpening, EachFailedStepIsNamedAndWhatWasBuiltIsClosed) {
    struct Case {
        const char* step;
        int32_t failed;
        bool built;  // something is handed back to be closed
    };
    const Case cases[] = {
        {"register", OPEN_FAILED_SYSTEM, false},
        {"window", OPEN_FAILED_WINDOW, true},
        {"surface", OPEN_FAILED_SURFACE, true},
        {"choose-format", OPEN_FAILED_CHOOSE_FORMAT, true},
        {"set-format", OPEN_FAILED_SET_FORMAT, true},
        {"context", OPEN_FAILED_CONTEXT, true},
        {"make-current", OPEN_FAILED_MAKE_CURRENT, true},
        {"mode", OPEN_OK, true},  // a window has no mode to refuse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        failing = c.step;
        const PlatformDisplayRequest windowed = request(64, 48, 0);
        PlatformDisplay* display = stale;
        EXPECT_EQ(platformOpenDisplay(&windowed, &display, nullptr), c.failed);
        EXPECT_EQ(display != nullptr, c.built);
        EXPECT_EQ(platformOpenDisplayCount(), c.built ? 1 : 0);
        failing.clear();
        EXPECT_EQ(platformCloseDisplay(display), 0u);
        EXPECT_EQ(platformOpenDisplayCount(), 0);
    }
    // Nothing was left behind: the next display opens and draws.
    const PlatformDisplayRequest windowed = request(64, 48, 0);
    PlatformDisplay* display = nullptr;
    PlatformOpenTimes times = {};
    ASSERT_EQ(platformOpenDisplay(&windowed, &display, &times), OPEN_OK);
    EXPECT_GT(times.window, 0);
    EXPECT_LE(times.window, times.context);
    EXPECT_LE(times.context, times.shown);
    int32_t width, height;
    platformDisplaySize(display, &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(platformCloseDisplay(display), 0u);
}

TEST_F(DisplayOpening, ARefusedModeBuildsNothing) {
    failing = "mode";
    const PlatformDisplayRequest full = request(screenWidth, screenHeight, 1);
    PlatformDisplay* display = nullptr;
    EXPECT_EQ(platformOpenDisplay(&full, &display, nullptr), OPEN_FAILED_MODE);
    EXPECT_EQ(display, nullptr);
    EXPECT_EQ(platformOpenDisplayCount(), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "the cursor went with a display never opened";
    // A size the screen has no mode for is refused the same way, without a fault.
    failing.clear();
    const PlatformDisplayRequest odd = request(screenWidth + 7, screenHeight, 1);
    EXPECT_EQ(platformOpenDisplay(&odd, &display, nullptr), OPEN_FAILED_MODE);
    EXPECT_EQ(display, nullptr);
}

TEST_F(DisplayOpening, EveryFailedReleaseIsNamedInItsBitAndTheRestIsStillReleased) {
    struct Case {
        const char* steps;
        uint32_t bits;
    };
    const Case cases[] = {
        {"release-current", CLOSE_FAILED_RELEASE_CURRENT},
        {"delete-context", CLOSE_FAILED_DELETE_CONTEXT},
        {"release-surface", CLOSE_FAILED_RELEASE_SURFACE},
        {"destroy-window", CLOSE_FAILED_DESTROY_WINDOW},
        {"unregister", CLOSE_FAILED_SYSTEM},
        {"release-current,delete-context,release-surface,destroy-window,unregister", 0x1f},
        {"destroy-window,unregister", CLOSE_FAILED_DESTROY_WINDOW | CLOSE_FAILED_SYSTEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        const PlatformDisplayRequest windowed = request(64, 48, 0);
        PlatformDisplay* display = nullptr;
        ASSERT_EQ(platformOpenDisplay(&windowed, &display, nullptr), OPEN_OK);
        failing = c.steps;
        EXPECT_EQ(platformCloseDisplay(display), c.bits);
        failing.clear();
        EXPECT_EQ(platformOpenDisplayCount(), 0);
        EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "the context is still current";
    }
    // A display that failed at the window holds less: only what the system held for it.
    failing = "window";
    const PlatformDisplayRequest windowed = request(64, 48, 0);
    PlatformDisplay* display = nullptr;
    ASSERT_EQ(platformOpenDisplay(&windowed, &display, nullptr), OPEN_FAILED_WINDOW);
    failing = "release-current,delete-context,release-surface,destroy-window,unregister";
    EXPECT_EQ(platformCloseDisplay(display), uint32_t{CLOSE_FAILED_SYSTEM});
    EXPECT_EQ(platformCloseDisplay(nullptr), 0u);
}

TEST_F(DisplayOpening, AFramedWindowHasItsClientAreaCentredOnTheScreen) {
    struct Case {
        int32_t width, height;
    };
    // The intro's window, an odd size (the centre rounds toward zero) and one of the screen's
    // size, as after a refused mode, which sits at the top-left corner.
    const Case cases[] = {{640, 480}, {101, 77}, {screenWidth, screenHeight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const PlatformDisplayRequest windowed = request(c.width, c.height, 0);
        PlatformDisplay* display = nullptr;
        ASSERT_EQ(platformOpenDisplay(&windowed, &display, nullptr), OPEN_OK);
        const Placement seen = placementOnScreen();
        EXPECT_EQ(seen.x, (screenWidth - c.width) / 2);
        EXPECT_EQ(seen.y, (screenHeight - c.height) / 2);
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.height, c.height);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
        EXPECT_EQ(platformCloseDisplay(display), 0u);
    }
}

TEST_F(DisplayOpening, FullScreenCoversTheScreenWithTheCursorHiddenUntilItCloses) {
    const PlatformDisplayRequest full = request(screenWidth, screenHeight, 1);
    PlatformDisplay* display = nullptr;
    ASSERT_EQ(platformOpenDisplay(&full, &display, nullptr), OPEN_OK);
    const Placement seen = placementOnScreen();
    EXPECT_EQ(seen.x, 0);
    EXPECT_EQ(seen.y, 0);
    EXPECT_EQ(seen.width, screenWidth);
    EXPECT_EQ(seen.height, screenHeight);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(platformCloseDisplay(display), 0u);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // A display that failed after the window still gives the cursor back when closed.
    failing = "context";
    ASSERT_EQ(platformOpenDisplay(&full, &display, nullptr), OPEN_FAILED_CONTEXT);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    platformCloseDisplay(display);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(DisplayOpening, OneDisplayAtATime) {
    const PlatformDisplayRequest windowed = request(64, 48, 0);
    PlatformDisplay* first = nullptr;
    ASSERT_EQ(platformOpenDisplay(&windowed, &first, nullptr), OPEN_OK);
    PlatformDisplay* second = nullptr;
    EXPECT_EQ(platformOpenDisplay(&windowed, &second, nullptr), OPEN_FAILED_SYSTEM);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(platformOpenDisplayCount(), 1);
    EXPECT_EQ(platformCloseDisplay(first), 0u);
}

}  // namespace
