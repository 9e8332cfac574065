// createDisplay and destroyDisplay through a real display: every failed step of the platform
// shows its message with its caption and icon after the clean-up and leaves nothing behind,
// and every failed release of the close is reported, in order.
#include "shell/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/window.h"
#include "shell/app.h"
#include "show/gl_state.h"
#include "show/show_state.h"

namespace {

// One message box as the hook saw it, with the count of open displays at that moment, so a test
// can tell whether the box came before or after the clean-up.
struct Shown {
    std::string text;
    std::string caption;
    int32_t style;
    int32_t openDisplays;  // displays open while the box was up
};

// State shared by the plain-function hooks and the tests, so SetUp must reset it.
std::vector<Shown> shown;
std::vector<int32_t> answers;  // given to the boxes in turn; OK (or No) once used up
std::string failingSteps;      // comma-separated

// Wrapping both the list and the name in commas matches whole entries only, so a step fails just
// when it is listed, never as part of another name.
bool failStep(const char* step) {
    return (',' + failingSteps + ',').find(',' + std::string(step) + ',') != std::string::npos;
}

// Records each box, then answers from the queue; once the queue is empty, a yes/no box (type in
// the low four bits of the style) gets No and any other gets OK.
int32_t answerBox(const char* text, const char* caption, int32_t style) {
    shown.push_back({text, caption, style, platformOpenDisplayCount()});
    if (!answers.empty()) {
        const int32_t answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    return (style & 0x0F) == MESSAGE_YES_NO ? ANSWER_NO : ANSWER_OK;
}

struct DisplayTest : ::testing::Test {
    void SetUp() override {
        // Hooks go in before any reset or display call, so every platform step and box of the test
        // passes through them.
        platformHooks = {failStep, answerBox};
        shown.clear();
        answers.clear();
        failingSteps.clear();
        resetShow();
        resetApp();
        app.fullscreen = 0;
        int32_t width, height;
        // A real display is needed; without a screen size the test stops here.
        ASSERT_TRUE(platformScreenSize(&width, &height)) << "needs a display";
    }
    void TearDown() override {
        // Faults are cleared before the closing destroyDisplay, so the tear-down adds no boxes and
        // leaves no display open for the next test.
        failingSteps.clear();
        destroyDisplay();
        platformHooks = {nullptr, nullptr};
    }
};

TEST_F(DisplayTest, WindowedDisplayIs640By480WithATimer) {
    // Values creation must overwrite: the frame-rate bounds restart at 32768 and 0 whatever they
    // held.
    show.fpsMin = 5;
    show.fpsMax = 99;
    ASSERT_TRUE(createDisplay(introCaption, 0));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(show.windowWidth, 640);
    EXPECT_EQ(show.windowHeight, 480);
    EXPECT_EQ(show.fpsMin, 32768.0f);
    EXPECT_EQ(show.fpsMax, 0.0f);
    EXPECT_NE(show.timer, nullptr);
    EXPECT_EQ(platformOpenDisplayCount(), 1);
}

TEST_F(DisplayTest, FullScreenTakesTheDesktopSize) {
    app.fullscreen = 1;
    int32_t width, height;
    // The window must match the desktop size the platform reports.
    platformScreenSize(&width, &height);
    ASSERT_TRUE(createDisplay(introCaption, 0));
    EXPECT_EQ(show.windowWidth, width);
    EXPECT_EQ(show.windowHeight, height);
    EXPECT_EQ(app.fullscreen, 1);
}

TEST_F(DisplayTest, EachCreationFailureCleansUpThenShowsItsMessage) {
    struct Case {
        const char* step;
        const char* message;
    };
    const Case cases[] = {
        {"register", "windows FAIL"},
        {"window", "Window creation FAIL"},
        {"surface", "Can't Create A GL Device Context."},
        {"choose-format", "Can't Find A Suitable PixelFormat."},
        {"set-format", "Can't Set The PixelFormat."},
        {"context", "Can't Create A GL Rendering Context."},
        {"make-current", "Can't Activate The GL Rendering Context."},
        {"memory", "init FAIL"},  // no memory for the frame timer: the GL set-up fails
    };
    // Each case fails one creation step; its single box must come with no display open and no
    // timer, and a clean create and destroy afterwards must show nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        shown.clear();
        failingSteps = c.step;
        EXPECT_FALSE(createDisplay(introCaption, 0));
        failingSteps.clear();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.message);
        EXPECT_EQ(shown[0].caption, "ERROR");
        EXPECT_EQ(shown[0].style, MESSAGE_OK | MESSAGE_ICON_WARNING);
        EXPECT_EQ(shown[0].openDisplays, 0) << "the clean-up runs before the message";
        EXPECT_EQ(platformOpenDisplayCount(), 0);
        EXPECT_EQ(show.timer, nullptr);
        // Nothing is left registered either: the next creation succeeds quietly.
        shown.clear();
        EXPECT_TRUE(createDisplay(introCaption, 0));
        EXPECT_TRUE(shown.empty());
        destroyDisplay();
        EXPECT_TRUE(shown.empty());
    }
}

TEST_F(DisplayTest, RefusedModeAndNoEndsWithTheCakeMessage) {
    app.fullscreen = 1;
    failingSteps = "mode";
    // With the mode refused, No to the offer of windowed mode gives a second box with the error
    // icon and leaves no display.
    answers = {ANSWER_NO};
    EXPECT_FALSE(createDisplay(introCaption, 0));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "your video card sucks.\nuse windowed mode instead?");
    EXPECT_EQ(shown[0].caption, "ERROR");
    EXPECT_EQ(shown[0].style, MESSAGE_YES_NO | MESSAGE_ICON_WARNING);
    EXPECT_EQ(shown[1].text, "the cake is a lie");
    EXPECT_EQ(shown[1].caption, "ERROR");
    EXPECT_EQ(shown[1].style, MESSAGE_OK | MESSAGE_ICON_ERROR);
    EXPECT_EQ(platformOpenDisplayCount(), 0);
}

TEST_F(DisplayTest, RefusedModeAndYesGivesAScreenSizedWindow) {
    int32_t width, height;
    platformScreenSize(&width, &height);
    app.fullscreen = 1;
    failingSteps = "mode";
    // Yes drops full screen but keeps the desktop size for the window, and only the question box
    // is shown.
    answers = {ANSWER_YES};
    ASSERT_TRUE(createDisplay(introCaption, 0));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(app.fullscreen, 0);
    EXPECT_EQ(show.windowWidth, width);
    EXPECT_EQ(show.windowHeight, height);
    EXPECT_EQ(platformOpenDisplayCount(), 1);
}

TEST_F(DisplayTest, EachShutdownFailureIsReportedInOrderAndTheRestStillRuns) {
    struct Case {
        const char* steps;
        std::vector<std::string> messages;
    };
    // The last case lists every step in shuffled order, yet the boxes follow release order:
    // current context, context, surface, window, class; every step still runs after an earlier one
    // fails.
    const Case cases[] = {
        {"release-current", {"Release Of DC And RC Failed."}},
        {"delete-context", {"Release Rendering Context Failed."}},
        {"release-surface", {"Release Device Context Failed."}},
        {"destroy-window", {"Could Not Release hWnd."}},
        {"unregister", {"Could Not Unregister Class."}},
        {"unregister,release-surface,release-current,destroy-window,delete-context",
         {"Release Of DC And RC Failed.", "Release Rendering Context Failed.",
          "Release Device Context Failed.", "Could Not Release hWnd.", "Could Not Unregister Class."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        ASSERT_TRUE(createDisplay(introCaption, 0));
        shown.clear();
        failingSteps = c.steps;
        destroyDisplay();
        failingSteps.clear();
        ASSERT_EQ(shown.size(), c.messages.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].text, c.messages[i]);
            EXPECT_EQ(shown[i].caption, "SHUTDOWN ERROR");
            EXPECT_EQ(shown[i].style, MESSAGE_OK | MESSAGE_ICON_INFORMATION);
            EXPECT_EQ(shown[i].openDisplays, 0) << "the boxes come once all is released";
        }
        // Even after failed releases the timer and current display are cleared.
        EXPECT_EQ(show.timer, nullptr);
        EXPECT_EQ(currentDisplay(), nullptr);
        // Everything was forgotten: a second call reports nothing.
        shown.clear();
        destroyDisplay();
        EXPECT_TRUE(shown.empty());
    }
}

TEST_F(DisplayTest, DestroyingTwiceReleasesNothingTwice) {
    // A second destroy must release and report nothing, and creation must still succeed
    // afterwards.
    ASSERT_TRUE(createDisplay(introCaption, 0));
    destroyDisplay();
    destroyDisplay();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(platformOpenDisplayCount(), 0);
    // And the display can be built again afterwards, as a full-screen switch does.
    ASSERT_TRUE(createDisplay(introCaption, 0));
    EXPECT_TRUE(shown.empty());
}

}  // namespace
