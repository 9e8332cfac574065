// createDisplay and destroyDisplay through a real window: every failure shows its message
// with its caption and icon after the clean-up, and leaves nothing behind.
#include "shell/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/window.h"
#include "show/show_state.h"

namespace {

struct Shown {
    std::string text;
    std::string caption;
    int32_t style;
    int32_t liveWindows;  // windows alive while the box was up
};

std::vector<Shown> shown;
std::vector<int32_t> answers;  // given to the boxes in turn; OK (or No) once used up
std::string failingStep;

bool failStep(const char* step) {
    return failingStep == step;
}

int32_t answerBox(const char* text, const char* caption, int32_t style) {
    shown.push_back({text, caption, style, platformLiveWindowCount()});
    if (!answers.empty()) {
        const int32_t answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    return (style & 0x0F) == MESSAGE_YES_NO ? ANSWER_NO : ANSWER_OK;
}

struct DisplayTest : ::testing::Test {
    void SetUp() override {
        platformHooks = {failStep, answerBox};
        shown.clear();
        answers.clear();
        failingStep.clear();
        show = initialShowState();
        fullscreen = 0;
        int32_t width, height;
        ASSERT_TRUE(platformScreenSize(&width, &height)) << "needs a display";
    }
    void TearDown() override {
        failingStep.clear();
        destroyDisplay();
        platformHooks = {nullptr, nullptr};
    }
};

TEST_F(DisplayTest, WindowedDisplayIs640By480WithATimer) {
    show.fpsMin = 5;
    show.fpsMax = 99;
    ASSERT_TRUE(createDisplay(introCaption));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(show.windowWidth, 640);
    EXPECT_EQ(show.windowHeight, 480);
    EXPECT_EQ(show.fpsMin, 32768.0f);
    EXPECT_EQ(show.fpsMax, 0.0f);
    EXPECT_NE(displayTimer, nullptr);
    EXPECT_EQ(platformLiveWindowCount(), 1);
}

TEST_F(DisplayTest, FullScreenTakesTheDesktopSize) {
    fullscreen = 1;
    int32_t width, height;
    platformScreenSize(&width, &height);
    ASSERT_TRUE(createDisplay(introCaption));
    EXPECT_EQ(show.windowWidth, width);
    EXPECT_EQ(show.windowHeight, height);
    EXPECT_EQ(fullscreen, 1);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        shown.clear();
        failingStep = c.step;
        EXPECT_FALSE(createDisplay(introCaption));
        failingStep.clear();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.message);
        EXPECT_EQ(shown[0].caption, "ERROR");
        EXPECT_EQ(shown[0].style, MESSAGE_OK | MESSAGE_ICON_WARNING);
        EXPECT_EQ(shown[0].liveWindows, 0) << "the clean-up runs before the message";
        EXPECT_EQ(platformLiveWindowCount(), 0);
        EXPECT_EQ(displayTimer, nullptr);
        // Nothing is left registered either: the next creation succeeds quietly.
        shown.clear();
        EXPECT_TRUE(createDisplay(introCaption));
        EXPECT_TRUE(shown.empty());
        destroyDisplay();
        EXPECT_TRUE(shown.empty());
    }
}

TEST_F(DisplayTest, RefusedModeAndNoEndsWithTheCakeMessage) {
    fullscreen = 1;
    failingStep = "mode";
    answers = {ANSWER_NO};
    EXPECT_FALSE(createDisplay(introCaption));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "your video card sucks.\nuse windowed mode instead?");
    EXPECT_EQ(shown[0].caption, "ERROR");
    EXPECT_EQ(shown[0].style, MESSAGE_YES_NO | MESSAGE_ICON_WARNING);
    EXPECT_EQ(shown[1].text, "the cake is a lie");
    EXPECT_EQ(shown[1].caption, "ERROR");
    EXPECT_EQ(shown[1].style, MESSAGE_OK | MESSAGE_ICON_ERROR);
    EXPECT_EQ(platformLiveWindowCount(), 0);
}

TEST_F(DisplayTest, RefusedModeAndYesGivesAScreenSizedWindow) {
    int32_t width, height;
    platformScreenSize(&width, &height);
    fullscreen = 1;
    failingStep = "mode";
    answers = {ANSWER_YES};
    ASSERT_TRUE(createDisplay(introCaption));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(fullscreen, 0);
    EXPECT_EQ(show.windowWidth, width);
    EXPECT_EQ(show.windowHeight, height);
    EXPECT_EQ(platformLiveWindowCount(), 1);
}

TEST_F(DisplayTest, EachShutdownFailureIsReportedAndTheRestStillRuns) {
    const char* cases[][2] = {
        {"release-current", "Release Of DC And RC Failed."},
        {"delete-context", "Release Rendering Context Failed."},
        {"release-surface", "Release Device Context Failed."},
        {"destroy-window", "Could Not Release hWnd."},
        {"unregister", "Could Not Unregister Class."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        ASSERT_TRUE(createDisplay(introCaption));
        shown.clear();
        failingStep = c[0];
        destroyDisplay();
        failingStep.clear();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c[1]);
        EXPECT_EQ(shown[0].caption, "SHUTDOWN ERROR");
        EXPECT_EQ(shown[0].style, MESSAGE_OK | MESSAGE_ICON_INFORMATION);
        EXPECT_EQ(platformLiveWindowCount(), 0);
        EXPECT_EQ(displayTimer, nullptr);
        EXPECT_FALSE(displayExists());
        // Everything was forgotten: a second call reports nothing.
        shown.clear();
        destroyDisplay();
        EXPECT_TRUE(shown.empty());
    }
    // The class whose release failed is still registered, as it would be for real.
    EXPECT_TRUE(platformUnregisterClass(windowClassName));
}

TEST_F(DisplayTest, DestroyingTwiceReleasesNothingTwice) {
    ASSERT_TRUE(createDisplay(introCaption));
    destroyDisplay();
    destroyDisplay();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(platformLiveWindowCount(), 0);
    // And the display can be built again afterwards, as a full-screen switch does.
    ASSERT_TRUE(createDisplay(introCaption));
    EXPECT_TRUE(shown.empty());
}

}  // namespace
