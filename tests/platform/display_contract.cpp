// What every desktop backend's display services promise, checked through a real window
// system (compiled into each backend's display test, which supplies the probe): every failing
// step of opening is named and leaves nothing behind that the next display would trip over;
// every failing release is named in its bit and the rest is still released; a full-screen
// mode the screen does not have is refused without building anything; a framed window has its
// client area, of the size asked for, centred on the screen; full screen covers the screen
// with the cursor hidden until the display closes; and there is one display at a time.
#include "tests/platform/display_contract.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/faults.h"
#include "platform/window.h"

const char* displayTestCaption() {
    // The clock's reading when first asked: two processes never start in the same nanosecond.
    static const std::string caption =
        "display test " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    return caption.c_str();
}

namespace {

namespace probe = display_probe;

std::string failing;  // comma-separated names of the steps that fail

bool failNamed(const char* step) {
    return (',' + failing + ',').find(',' + std::string(step) + ',') != std::string::npos;
}

// A handle left over from before, which every open must overwrite.
PlatformDisplay* const stale = reinterpret_cast<PlatformDisplay*>(uintptr_t{0x10});

struct DisplayContract : ::testing::Test {
    int32_t screenWidth = 0, screenHeight = 0;
    PlatformDisplay* display = nullptr;

    void SetUp() override {
        ASSERT_TRUE(platformScreenSize(&screenWidth, &screenHeight)) << "needs a display";
        failing.clear();
        platformHooks = {failNamed, nullptr};
    }
    void TearDown() override {
        failing.clear();
        // What a failed assertion left open, so that the next case starts from nothing.
        if (display) platformCloseDisplay(display);
        platformHooks = {nullptr, nullptr};
        EXPECT_EQ(platformOpenDisplayCount(), 0) << "a case left a display open";
    }
    static PlatformDisplayRequest request(int32_t width, int32_t height, bool fullscreen) {
        return {displayTestCaption(), width, height, static_cast<uint8_t>(fullscreen ? 1 : 0), 220, 32, 16, 0};
    }
    void open(int32_t width, int32_t height, bool fullscreen) {
        const PlatformDisplayRequest wanted = request(width, height, fullscreen);
        ASSERT_EQ(platformOpenDisplay(&wanted, &display, nullptr), OPEN_OK);
        probe::settle();
    }
    uint32_t close() {
        const uint32_t failed = platformCloseDisplay(display);
        display = nullptr;
        probe::settle();
        return failed;
    }
    // Nothing of a closed display is left: no display counted, no window, no current
    // context, and the cursor shows.
    static void expectNothingLeft() {
        EXPECT_EQ(platformOpenDisplayCount(), 0);
        EXPECT_FALSE(probe::windowExists()) << "a window is left";
        EXPECT_FALSE(probe::contextCurrent()) << "the context is still current";
        EXPECT_TRUE(probe::cursorShowing()) << "the cursor stays hidden";
    }
    // The next display opens, draws at its size and closes: nothing held stands in its way.
    void expectTheNextDisplayOpens() {
        const PlatformDisplayRequest windowed = request(320, 240, false);
        PlatformOpenTimes times = {};
        ASSERT_EQ(platformOpenDisplay(&windowed, &display, &times), OPEN_OK);
        probe::settle();
        EXPECT_GT(times.window, 0);
        EXPECT_LE(times.window, times.context);
        EXPECT_LE(times.context, times.shown);
        int32_t width = 0, height = 0;
        platformDisplaySize(display, &width, &height);
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 240);
        EXPECT_EQ(close(), 0u);
    }
};

TEST_F(DisplayContract, EachFailingStepOfOpeningIsNamedAndLeavesNothingBehind) {
    struct Step {
        const char* name;
        int32_t failed;  // as a window; full screen fails at "mode" too, which a window has not
        bool afterWindow;
    };
    const Step steps[] = {
        {"register", OPEN_FAILED_SYSTEM, false},
        {"mode", OPEN_OK, false},
        {"window", OPEN_FAILED_WINDOW, false},
        {"surface", OPEN_FAILED_SURFACE, true},
        {"choose-format", OPEN_FAILED_CHOOSE_FORMAT, true},
        {"set-format", OPEN_FAILED_SET_FORMAT, true},
        {"context", OPEN_FAILED_CONTEXT, true},
        {"make-current", OPEN_FAILED_MAKE_CURRENT, true},
    };
    for (bool fullscreen : {false, true}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << step.name << (fullscreen ? ", full screen" : ", a window"));
            const bool modeRefused = fullscreen && std::string(step.name) == "mode";
            const int32_t expected = modeRefused ? OPEN_FAILED_MODE : step.failed;
            // A refused mode or system builds nothing; every later step hands back what it built.
            const bool built = expected != OPEN_FAILED_SYSTEM && expected != OPEN_FAILED_MODE;
            failing = step.name;
            const PlatformDisplayRequest wanted =
                fullscreen ? request(screenWidth, screenHeight, true) : request(320, 240, false);
            display = stale;
            EXPECT_EQ(platformOpenDisplay(&wanted, &display, nullptr), expected);
            EXPECT_EQ(display != nullptr, built);
            EXPECT_EQ(platformOpenDisplayCount(), built ? 1 : 0);
            probe::settle();
            // A full-screen display that failed after its window holds the hidden cursor until
            // it is closed.
            if (fullscreen && step.afterWindow) {
                EXPECT_FALSE(probe::cursorShowing());
            }
            failing.clear();
            EXPECT_EQ(close(), 0u);
            expectNothingLeft();
            ASSERT_NO_FATAL_FAILURE(expectTheNextDisplayOpens());
        }
    }
}

TEST_F(DisplayContract, AFullScreenModeTheScreenDoesNotHaveIsRefusedBuildingNothing) {
    const struct {
        const char* what;
        int32_t width, height;
        const char* failing;
    } cases[] = {
        {"the screen's mode, refused", screenWidth, screenHeight, "mode"},
        // The screen has one mode here, its own size: any other size is one it does not have.
        {"a size a few pixels wider", screenWidth + 7, screenHeight, ""},
        {"800 x 600", 800, 600, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        failing = c.failing;
        const PlatformDisplayRequest full = request(c.width, c.height, true);
        display = stale;
        EXPECT_EQ(platformOpenDisplay(&full, &display, nullptr), OPEN_FAILED_MODE);
        EXPECT_EQ(display, nullptr);
        failing.clear();
        probe::settle();
        expectNothingLeft();
        // The caller may open a window at once, as the program does after a refused mode.
        ASSERT_NO_FATAL_FAILURE(expectTheNextDisplayOpens());
    }
}

TEST_F(DisplayContract, EveryFailingReleaseIsNamedInItsBitAndTheRestIsStillReleased) {
    const struct {
        const char* steps;
        uint32_t bits;
    } cases[] = {
        {"release-current", CLOSE_FAILED_RELEASE_CURRENT},
        {"delete-context", CLOSE_FAILED_DELETE_CONTEXT},
        {"release-surface", CLOSE_FAILED_RELEASE_SURFACE},
        {"destroy-window", CLOSE_FAILED_DESTROY_WINDOW},
        {"unregister", CLOSE_FAILED_SYSTEM},
        {"release-current,delete-context,release-surface,destroy-window,unregister", 0x1f},
        {"destroy-window,unregister", CLOSE_FAILED_DESTROY_WINDOW | CLOSE_FAILED_SYSTEM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        ASSERT_NO_FATAL_FAILURE(open(320, 240, false));
        failing = c.steps;
        EXPECT_EQ(close(), c.bits);
        failing.clear();
        expectNothingLeft();
    }
    // A display that failed at the window holds less: only what the system held for it.
    failing = "window";
    const PlatformDisplayRequest windowed = request(320, 240, false);
    ASSERT_EQ(platformOpenDisplay(&windowed, &display, nullptr), OPEN_FAILED_WINDOW);
    failing = "release-current,delete-context,release-surface,destroy-window,unregister";
    EXPECT_EQ(close(), uint32_t{CLOSE_FAILED_SYSTEM});
    EXPECT_EQ(platformCloseDisplay(nullptr), 0u);
    failing.clear();
    expectNothingLeft();
    ASSERT_NO_FATAL_FAILURE(expectTheNextDisplayOpens());
}

TEST_F(DisplayContract, AFramedWindowHasTheClientAreaAskedForCentredOnTheScreen) {
    // The intro's window, smaller ones of even and odd sizes (the centre rounds toward zero)
    // and one of the screen's size, as offered after a refused mode, which sits at the
    // top-left corner. (Windows gives a framed window a smallest width, a little over 100
    // pixels of client area: the sizes stay above it.)
    const struct {
        int32_t width, height;
    } sizes[] = {{640, 480}, {300, 200}, {301, 201}, {screenWidth, screenHeight}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        ASSERT_NO_FATAL_FAILURE(open(size.width, size.height, false));
        EXPECT_TRUE(probe::windowExists());
        const probe::Placement seen = probe::clientArea();
        EXPECT_EQ(seen.x, (screenWidth - size.width) / 2);
        EXPECT_EQ(seen.y, (screenHeight - size.height) / 2);
        EXPECT_EQ(seen.width, size.width);
        EXPECT_EQ(seen.height, size.height);
        int32_t width = 0, height = 0;
        platformDisplaySize(display, &width, &height);
        EXPECT_EQ(width, size.width);
        EXPECT_EQ(height, size.height);
        EXPECT_TRUE(probe::cursorShowing());
        EXPECT_TRUE(probe::contextCurrent());
        EXPECT_EQ(platformOpenDisplayCount(), 1);
        EXPECT_EQ(close(), 0u);
        expectNothingLeft();
    }
}

TEST_F(DisplayContract, FullScreenCoversTheScreenWithTheCursorHiddenUntilItCloses) {
    ASSERT_NO_FATAL_FAILURE(open(screenWidth, screenHeight, true));
    const probe::Placement seen = probe::clientArea();
    EXPECT_EQ(seen.x, 0);
    EXPECT_EQ(seen.y, 0);
    EXPECT_EQ(seen.width, screenWidth);
    EXPECT_EQ(seen.height, screenHeight);
    int32_t width = 0, height = 0;
    platformDisplaySize(display, &width, &height);
    EXPECT_EQ(width, screenWidth);
    EXPECT_EQ(height, screenHeight);
    EXPECT_FALSE(probe::cursorShowing());
    EXPECT_EQ(close(), 0u);
    expectNothingLeft();
}

TEST_F(DisplayContract, OneDisplayAtATime) {
    ASSERT_NO_FATAL_FAILURE(open(320, 240, false));
    PlatformDisplay* second = stale;
    const PlatformDisplayRequest windowed = request(320, 240, false);
    EXPECT_EQ(platformOpenDisplay(&windowed, &second, nullptr), OPEN_FAILED_SYSTEM);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(platformOpenDisplayCount(), 1);
    // The first is untouched by the refusal: still at its size, its context current.
    int32_t width = 0, height = 0;
    platformDisplaySize(display, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_TRUE(probe::contextCurrent());
    EXPECT_EQ(close(), 0u);
    expectNothingLeft();
}

}  // namespace
