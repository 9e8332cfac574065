// The hot keys through the window procedure and the idle pass, on a real display: a quick
// tap (key-down and key-up both before the next idle pass) acts once, auto-repeats act again,
// Escape tapped ends the loop, and F2's wireframe survives the display re-creation of Space,
// judged by the picture drawn before and after.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/faults.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/display.h"
#include "show/frame.h"
#include "show/show_state.h"

namespace {

void keyEvent(int32_t kind, int32_t key) {
    PlatformEvent event = {};
    event.kind = kind;
    event.param = key;
    windowProc(nullptr, &event);
}

void tap(int32_t key) {
    keyEvent(EVENT_KEY_DOWN, key);
    keyEvent(EVENT_KEY_UP, key);
}

// Boxes are answered No (or OK) at once, so nothing waits for a person.
int32_t answerNo(const char*, const char* caption, int32_t style) {
    ADD_FAILURE() << "unexpected box '" << caption << "'";
    return (style & 0x0F) == MESSAGE_YES_NO ? ANSWER_NO : ANSWER_OK;
}

struct HotKeys : ::testing::Test {
    void SetUp() override {
        platformHooks = {nullptr, answerNo};
        show = initialShowState();
        app = AppState{1, 0, {}, {}};
        fullscreen = 0;
        ASSERT_TRUE(createDisplay(introCaption)) << "needs a display";
    }
    void TearDown() override {
        destroyDisplay();
        fullscreen = 0;
        platformHooks = {nullptr, nullptr};
    }
};

// What each hot key changes, read back from the show state.
struct Toggle {
    int32_t key;
    const char* name;
    int32_t (*read)();
};

const Toggle toggles[] = {
    {KEY_F1, "F1 debug read-out", [] { return int32_t{show.debugOn}; }},
    {KEY_F2, "F2 wireframe", [] { return int32_t{show.textured}; }},
    {KEY_F3, "F3 scanline filter", [] { return int32_t{show.screenFilterOn}; }},
    {KEY_F4, "F4 letterbox group", [] { return int32_t{show.letterboxOn}; }},
    {KEY_RETURN, "Return statistics", [] { return static_cast<int32_t>(show.fpsMin); }},
};

TEST_F(HotKeys, ATapBetweenTwoIdlePassesActsOnce) {
    for (const Toggle& toggle : toggles) {
        show.fpsMin = 5.0f;
        const int32_t before = toggle.read();
        tap(toggle.key);
        ASSERT_TRUE(handleHotKeys());
        const int32_t after = toggle.read();
        EXPECT_NE(after, before) << toggle.name << ": the tap was lost";
        // The press is used up: the next idle pass does nothing more.
        ASSERT_TRUE(handleHotKeys());
        EXPECT_EQ(toggle.read(), after) << toggle.name << ": one tap acted twice";
    }
}

TEST_F(HotKeys, AutoRepeatActsOncePerIdlePass) {
    keyEvent(EVENT_KEY_DOWN, KEY_F1);
    keyEvent(EVENT_KEY_DOWN, KEY_F1);  // repeated before the pass: still one press
    ASSERT_TRUE(handleHotKeys());
    EXPECT_EQ(show.debugOn, 1);
    keyEvent(EVENT_KEY_DOWN, KEY_F1);  // a repeat after the pass acts again
    ASSERT_TRUE(handleHotKeys());
    EXPECT_EQ(show.debugOn, 0);
    keyEvent(EVENT_KEY_UP, KEY_F1);
    ASSERT_TRUE(handleHotKeys());
    EXPECT_EQ(show.debugOn, 0);
}

TEST_F(HotKeys, EscapeTappedEndsTheLoopWithoutAnotherFrame) {
    // Whatever the window system still has queued (the window being shown) is taken first;
    // no frame is drawn after the tap, since none would be shown before the program ends.
    tap(KEY_ESCAPE);
    const int32_t framesBefore = show.frameCount;
    for (int32_t pass = 0; pass < 1000 && !app.quit; ++pass) ASSERT_TRUE(runMessagePass());
    EXPECT_EQ(app.quit, 1);
    EXPECT_EQ(show.frameCount, framesBefore) << "a frame was drawn after Escape";
}

// The back buffer of the 640 x 480 window.
std::vector<uint8_t> drawPicture() {
    std::vector<uint8_t> pixels(640 * 480 * 3);
    drawLayers();
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(HotKeys, WireframeSurvivesTheSwitchToFullScreenAndBack) {
    // The boot screen: textured glyphs and the title label over plain quads.
    const std::vector<uint8_t> textured = drawPicture();
    tap(KEY_F2);
    ASSERT_TRUE(handleHotKeys());
    const std::vector<uint8_t> wireframe = drawPicture();
    ASSERT_NE(wireframe, textured) << "F2 changed nothing on the boot screen";

    tap(KEY_SPACE);
    ASSERT_TRUE(handleHotKeys());
    EXPECT_EQ(fullscreen, 1);
    tap(KEY_SPACE);
    ASSERT_TRUE(handleHotKeys());
    ASSERT_EQ(fullscreen, 0);
    ASSERT_EQ(show.windowWidth, 640);
    EXPECT_EQ(show.textured, 0);
    EXPECT_TRUE(drawPicture() == wireframe) << "the new display does not draw outlines as the show believes";

    tap(KEY_F2);
    ASSERT_TRUE(handleHotKeys());
    EXPECT_TRUE(drawPicture() == textured) << "F2 after the switch does not bring the textured picture back";
}

}  // namespace
