// The event queue of a real window: SDL's key and window events become the events and
// virtual-key codes the window procedure expects, Alt keys stay with the system, and
// Alt+F4 closes like the close box.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/window.h"

namespace {

std::vector<PlatformEvent> received;

int32_t recordingProc(PlatformWindow* window, const PlatformEvent* event) {
    received.push_back(*event);
    if (event->kind == EVENT_SYSTEM_KEY_DOWN || event->kind == EVENT_SYSTEM_KEY_UP)
        return platformDefaultEventProc(window, event);
    return 0;
}

struct EventsTest : ::testing::Test {
    PlatformWindow* window = nullptr;
    Uint32 sdlId = 0;

    void SetUp() override {
        received.clear();
        ASSERT_TRUE(platformRegisterClass("eventstest", 220, recordingProc));
        window = platformCreateWindow("eventstest", "events", WINDOW_FRAMED, 10, 10, 64, 48);
        ASSERT_NE(window, nullptr);
        platformShowWindow(window);
        sdlId = SDL_GetWindowID(SDL_GetKeyboardFocus() ? SDL_GetKeyboardFocus() : lastSdlWindow());
        drain();
        received.clear();
    }
    void TearDown() override {
        if (window) platformDestroyWindow(window);
        platformUnregisterClass("eventstest");
        drain();
    }
    static SDL_Window* lastSdlWindow() {
        SDL_Window* last = nullptr;
        for (Uint32 id = 1; id < 64; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) last = w;
        return last;
    }
    static void drain() {
        PlatformEvent event;
        while (platformPollEvent(&event)) platformDispatchEvent(&event);
    }
    void pushKey(Uint32 type, SDL_Keycode key, Uint16 mod, Uint8 repeat = 0) {
        SDL_Event e = {};
        e.type = type;
        e.key.windowID = sdlId;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void pushWindowEvent(Uint8 what) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = sdlId;
        e.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
};

TEST_F(EventsTest, KeysArriveWithTheirVirtualKeyCodes) {
    struct Case {
        Uint32 type;
        SDL_Keycode key;
        Uint8 repeat;
        int32_t kind;
        int32_t code;
    };
    const Case cases[] = {
        {SDL_KEYDOWN, SDLK_ESCAPE, 0, EVENT_KEY_DOWN, 27},
        {SDL_KEYDOWN, SDLK_SPACE, 0, EVENT_KEY_DOWN, 32},
        {SDL_KEYDOWN, SDLK_RETURN, 0, EVENT_KEY_DOWN, 13},
        {SDL_KEYDOWN, SDLK_KP_ENTER, 0, EVENT_KEY_DOWN, 13},
        {SDL_KEYDOWN, SDLK_F1, 0, EVENT_KEY_DOWN, 112},
        {SDL_KEYDOWN, SDLK_F1, 1, EVENT_KEY_DOWN, 112},
        {SDL_KEYUP, SDLK_F1, 0, EVENT_KEY_UP, 112},
        {SDL_KEYDOWN, SDLK_F4, 0, EVENT_KEY_DOWN, 115},
        {SDL_KEYDOWN, SDLK_a, 0, EVENT_KEY_DOWN, 'A'},
        {SDL_KEYDOWN, SDLK_7, 0, EVENT_KEY_DOWN, '7'},
        {SDL_KEYDOWN, SDLK_CAPSLOCK, 0, EVENT_KEY_DOWN, 0},
    };
    for (const Case& c : cases) pushKey(c.type, c.key, KMOD_NONE, c.repeat);
    drain();
    ASSERT_EQ(received.size(), std::size(cases));
    for (size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].kind, cases[i].kind);
        EXPECT_EQ(received[i].param, cases[i].code);
        EXPECT_EQ(received[i].window, window);
    }
}

TEST_F(EventsTest, AltKeysGoToTheSystemAndAltF4Closes) {
    pushKey(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT);
    pushKey(SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
    pushKey(SDL_KEYUP, SDLK_F4, KMOD_LALT);
    pushKey(SDL_KEYUP, SDLK_LALT, KMOD_NONE);
    pushKey(SDL_KEYDOWN, SDLK_F1, KMOD_RALT);
    drain();
    std::vector<int32_t> kinds;
    for (const PlatformEvent& e : received) kinds.push_back(e.kind);
    // The close posted by Alt+F4 comes right after the key that asked for it.
    EXPECT_EQ(kinds, (std::vector<int32_t>{EVENT_SYSTEM_KEY_DOWN, EVENT_SYSTEM_KEY_DOWN, EVENT_CLOSE,
                                           EVENT_SYSTEM_KEY_UP, EVENT_SYSTEM_KEY_UP, EVENT_SYSTEM_KEY_DOWN}));
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(received[1].param, 115);
    EXPECT_EQ(received[2].param, 0);
    EXPECT_EQ(received[2].window, window);
    for (const PlatformEvent& e : received) EXPECT_NE(e.kind, EVENT_KEY_DOWN);
}

TEST_F(EventsTest, WindowEventsBecomeActivationAndClose) {
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    pushWindowEvent(SDL_WINDOWEVENT_MOVED);  // of no use to the program: not passed on
    drain();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].kind, EVENT_ACTIVATE);
    EXPECT_EQ(received[0].minimised, 1);
    EXPECT_EQ(received[1].kind, EVENT_ACTIVATE);
    EXPECT_EQ(received[1].minimised, 0);
    EXPECT_EQ(received[2].kind, EVENT_CLOSE);
    for (const PlatformEvent& e : received) EXPECT_EQ(e.param, 0);
}

TEST_F(EventsTest, PostedQuitCarriesItsExitCodeAndPollingNeverWaits) {
    platformPostQuit(7);
    PlatformEvent event;
    ASSERT_TRUE(platformPollEvent(&event));
    EXPECT_EQ(event.kind, EVENT_QUIT);
    EXPECT_EQ(event.param, 7);
    EXPECT_EQ(event.window, nullptr);
    EXPECT_EQ(platformDispatchEvent(&event), 0);
    drain();
    EXPECT_FALSE(platformPollEvent(&event));  // an empty queue returns at once
}

TEST_F(EventsTest, ACloseStillQueuedForADestroyedWindowIsNotDelivered) {
    pushKey(SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
    PlatformEvent event;
    ASSERT_TRUE(platformPollEvent(&event));
    platformDispatchEvent(&event);  // posts the close
    ASSERT_TRUE(platformDestroyWindow(window));
    window = nullptr;
    received.clear();
    drain();
    EXPECT_TRUE(received.empty());
}

TEST(WindowClasses, ANameIsRegisteredOnceAndUnregisteredOnce) {
    EXPECT_TRUE(platformRegisterClass("once", 220, recordingProc));
    EXPECT_FALSE(platformRegisterClass("once", 220, recordingProc));
    EXPECT_EQ(platformCreateWindow("unknown", "x", WINDOW_FRAMED, 0, 0, 32, 32), nullptr);
    EXPECT_TRUE(platformUnregisterClass("once"));
    EXPECT_FALSE(platformUnregisterClass("once"));
}

}  // namespace
