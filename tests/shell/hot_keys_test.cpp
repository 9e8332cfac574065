// The hot keys through the event handler and the idle pass, on a real display: a quick tap
// (key-down and key-up both before the next idle pass) acts once, auto-repeats act again,
// Escape tapped ends the loop, and F2's wireframe survives the display re-creation of Space,
// judged by the picture drawn before and after. And the main loop itself, fed through the
// window system's own queue: the exit code says how it ended, Escape with Space in one pass
// switches and then ends, Alt+F4 closes, and a minimised display draws nothing while the keys
// still act. And the loop never spins: with nothing pacing the presents (Xvfb has no vertical
// blank) it paces itself to the display's rate, and minimised it waits for events.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/faults.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/display.h"
#include "show/frame.h"
#include "show/layout.h"
#include "show/show_state.h"
#include "show/text.h"

namespace {

void keyEvent(int32_t kind, int32_t key) {
    PlatformEvent event = {};
    event.kind = kind;
    event.key = key;
    handleEvent(event);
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
        resetShow();
        resetApp();
        app.fullscreen = 0;
        ASSERT_TRUE(createDisplay(introCaption, 0)) << "needs a display";
    }
    void TearDown() override {
        destroyDisplay();
        app.fullscreen = 0;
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
    for (int32_t pass = 0; pass < 1000 && !app.loop.quit; ++pass) ASSERT_TRUE(runMessagePass());
    EXPECT_EQ(app.loop.quit, 1);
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
    EXPECT_EQ(app.fullscreen, 1);
    tap(KEY_SPACE);
    ASSERT_TRUE(handleHotKeys());
    ASSERT_EQ(app.fullscreen, 0);
    ASSERT_EQ(show.windowWidth, 640);
    EXPECT_EQ(show.textured, 0);
    EXPECT_TRUE(drawPicture() == wireframe) << "the new display does not draw outlines as the show believes";

    tap(KEY_F2);
    ASSERT_TRUE(handleHotKeys());
    EXPECT_TRUE(drawPicture() == textured) << "F2 after the switch does not bring the textured picture back";
}

// Events as the window system queues them for the display's window.
Uint32 displayWindowId() {
    return SDL_GetWindowID(SDL_GL_GetCurrentWindow());
}

void pushKey(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e = {};
    e.type = type;
    e.key.windowID = displayWindowId();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushTap(SDL_Keycode key) {
    pushKey(SDL_KEYDOWN, key);
    pushKey(SDL_KEYUP, key);
}

void pushWindowEvent(Uint8 what) {
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = displayWindowId();
    e.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// A mouse moving over the window: nothing the program acts on, and no part of an exit code.
void pushMouseMove() {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = displayWindowId();
    e.motion.x = 5;
    e.motion.xrel = 5;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// The main loop, as the program runs it, until it ends (a test that never ends it fails).
int32_t runLoop() {
    int32_t passes = 0;
    while (!app.loop.quit && passes < 5000) {
        if (!runMessagePass()) return -1;
        ++passes;
    }
    EXPECT_EQ(app.loop.quit, 1) << "the loop did not end";
    return runIntro();  // returns the exit code at once once the loop has ended
}

TEST_F(HotKeys, TheExitCodeSaysHowTheLoopEnded) {
    struct Case {
        const char* name;
        void (*push)();
        int32_t exitCode;
    };
    const Case cases[] = {
        {"Escape tapped, the mouse moved after it",
         [] {
             pushTap(SDLK_ESCAPE);
             pushMouseMove();
         },
         27},
        {"close box after a key",
         [] {
             pushKey(SDL_KEYDOWN, SDLK_F3);
             pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
         },
         0},
        {"Alt+F4",
         [] {
             pushKey(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT);
             pushKey(SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
             pushKey(SDL_KEYUP, SDLK_F4, KMOD_LALT);
         },
         0},
        {"the system's request to end",
         [] {
             SDL_Event quit = {};
             quit.type = SDL_QUIT;
             SDL_PushEvent(&quit);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.loop = MainLoopState{};
        const uint8_t letterbox = show.letterboxOn;
        const uint8_t filter = show.screenFilterOn;
        c.push();
        EXPECT_EQ(runLoop(), c.exitCode);
        // Alt+F4 is no F4 for the hot keys; the F3 before the close never reached an idle pass.
        EXPECT_EQ(show.letterboxOn, letterbox);
        EXPECT_EQ(show.screenFilterOn, filter);
    }
}

TEST_F(HotKeys, EscapeWithSpaceInOnePassSwitchesAndThenEnds) {
    const Uint32 before = displayWindowId();
    pushTap(SDLK_ESCAPE);
    pushTap(SDLK_SPACE);
    EXPECT_EQ(runLoop(), 27);
    EXPECT_EQ(app.fullscreen, 1);
    EXPECT_NE(currentDisplay(), nullptr);
    EXPECT_NE(displayWindowId(), before) << "the display was not made again";
}

TEST_F(HotKeys, MinimisedDrawsNothingWhileTheKeysStillAct) {
    // Runs the loop until the queue is empty and one idle pass more has run.
    auto settle = [] {
        for (int32_t pass = 0; pass < 1000; ++pass) {
            PlatformEvent event;
            if (!platformNextEvent(&event)) break;
            handleEvent(event);
        }
        ASSERT_TRUE(runMessagePass());
    };
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushTap(SDLK_F1);
    settle();
    EXPECT_EQ(app.loop.active, 0);
    const int32_t frames = show.frameCount;
    EXPECT_EQ(show.debugOn, 1) << "F1 did not act while minimised";
    settle();
    EXPECT_EQ(show.frameCount, frames) << "a frame was drawn while minimised";

    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    settle();
    EXPECT_EQ(app.loop.active, 1);
    EXPECT_EQ(show.frameCount, frames + 1);

    // And Escape still ends a minimised intro.
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushTap(SDLK_ESCAPE);
    EXPECT_EQ(runLoop(), 27);
}

// Wall time is only a lower bound here, which a slow machine lengthens and never shortens: a
// loop that spins would take a few milliseconds for all these passes.
TEST_F(HotKeys, TheLoopWaitsForTheDisplayInsteadOfSpinning) {
    using Clock = std::chrono::steady_clock;
    const auto msSince = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const int32_t period = framePeriodMs();
    ASSERT_GE(period, 1);

    // 31 frames start at least 30 periods apart from the first (a wait may end up to a
    // millisecond early; the deadlines do not drift).
    ASSERT_TRUE(runMessagePass());
    const int32_t first = show.frameCount;
    const auto drawing = Clock::now();
    while (show.frameCount < first + 30) ASSERT_TRUE(runMessagePass());
    EXPECT_GE(msSince(drawing), 30.0 * period - 2.0) << "frames came quicker than the display's rate";

    // Minimised: each pass waits up to a period for an event; the window system's own events
    // may end some waits early, never most of them.
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    for (int32_t pass = 0; pass < 10 && app.loop.active; ++pass) ASSERT_TRUE(runMessagePass());
    ASSERT_EQ(app.loop.active, 0);
    const auto minimised = Clock::now();
    for (int32_t pass = 0; pass < 20; ++pass) ASSERT_TRUE(runMessagePass());
    EXPECT_GE(msSince(minimised), 10.0 * period) << "a minimised loop spun";
    EXPECT_EQ(show.frameCount, first + 30) << "a frame was drawn while minimised";
}

// A display that changes size under the show (a monitor of another scaling, a rotation): the
// show takes the new size, lays itself out and draws at it, and the page on the screen moves
// with the layout without being typed again.
TEST_F(HotKeys, AResizedDisplayIsLaidOutAnewWithThePageKeptTyping) {
    show.pageText = pageTable[1];
    layoutPage(1);
    show.text.layoutClock = show.showClock - 3.0f;  // typed for a while
    const float layoutClock = show.text.layoutClock;
    const GlyphRecord before = show.text.glyphRecords[3];
    show.text.glyphRecords[3].startClock = layoutClock + 0.5f;

    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 800, 600);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (show.windowWidth != 800 && std::chrono::steady_clock::now() < end) ASSERT_TRUE(runMessagePass());
    ASSERT_EQ(show.windowWidth, 800) << "no resized event reached the show";
    EXPECT_EQ(show.windowHeight, 600);

    const ScreenLayout taken = show.layout;
    computeScreenLayout(800, 600);
    const ScreenLayout& expected = show.layout;
    EXPECT_EQ(taken.contentCentreX, expected.contentCentreX);
    EXPECT_EQ(taken.contentCentreY, expected.contentCentreY);
    EXPECT_EQ(taken.textOriginX, expected.textOriginX);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);

    EXPECT_EQ(show.text.layoutClock, layoutClock) << "the page started typing again";
    EXPECT_EQ(show.text.glyphRecords[3].startClock, layoutClock + 0.5f);
    EXPECT_EQ(show.text.glyphRecords[3].code, before.code);
    EXPECT_NE(show.text.glyphRecords[3].x, before.x) << "the glyph did not move with the layout";
}

}  // namespace
