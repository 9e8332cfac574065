// The events of a real display: SDL's key and window events become the events and key codes
// the program acts on, Alt keys stay with the system while Alt+F4 closes like the close box,
// and nothing queued for a display that was closed is ever delivered.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/window.h"

namespace {

PlatformDisplay* openSmallDisplay() {
    const PlatformDisplayRequest request = {"events", 64, 48, 0, 220, 32, 16, 0};
    PlatformDisplay* display = nullptr;
    EXPECT_EQ(platformOpenDisplay(&request, &display, nullptr), OPEN_OK);
    return display;
}

// Everything waiting now, in order.
std::vector<PlatformEvent> takeAll() {
    std::vector<PlatformEvent> taken;
    PlatformEvent event;
    while (platformNextEvent(&event)) taken.push_back(event);
    return taken;
}

std::vector<int32_t> kindsOf(const std::vector<PlatformEvent>& events) {
    std::vector<int32_t> kinds;
    for (const PlatformEvent& e : events) kinds.push_back(e.kind);
    return kinds;
}

void pushKey(Uint32 windowId, Uint32 type, SDL_Keycode key, Uint16 mod, Uint8 repeat = 0) {
    SDL_Event e = {};
    e.type = type;
    e.key.windowID = windowId;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushWindowEvent(Uint32 windowId, Uint8 what) {
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

struct EventsTest : ::testing::Test {
    PlatformDisplay* display = nullptr;
    Uint32 sdlId = 0;

    void SetUp() override {
        display = openSmallDisplay();
        ASSERT_NE(display, nullptr) << "needs a display";
        // The display's context is current: its window is the one SDL draws into.
        sdlId = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        ASSERT_NE(sdlId, 0u);
        takeAll();  // what the window system said about the window being shown
    }
    void TearDown() override { platformCloseDisplay(display); }
};

TEST_F(EventsTest, KeysArriveWithTheirCodes) {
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
        {SDL_KEYDOWN, SDLK_F1, 1, EVENT_KEY_DOWN, 112},  // an auto-repeat is a key-down again
        {SDL_KEYUP, SDLK_F1, 0, EVENT_KEY_UP, 112},
        {SDL_KEYDOWN, SDLK_F4, 0, EVENT_KEY_DOWN, 115},
        {SDL_KEYDOWN, SDLK_a, 0, EVENT_KEY_DOWN, 'A'},
        {SDL_KEYDOWN, SDLK_7, 0, EVENT_KEY_DOWN, '7'},
        {SDL_KEYDOWN, SDLK_CAPSLOCK, 0, EVENT_KEY_DOWN, 0},
    };
    for (const Case& c : cases) pushKey(sdlId, c.type, c.key, KMOD_NONE, c.repeat);
    const std::vector<PlatformEvent> received = takeAll();
    ASSERT_EQ(received.size(), std::size(cases));
    for (size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].kind, cases[i].kind);
        EXPECT_EQ(received[i].key, cases[i].code);
    }
}

TEST_F(EventsTest, KeysWithoutAWindowAreTheDisplays) {
    // A minimised window holds no keyboard focus: keys sent to it come with no window id,
    // and the hot keys must still act on them. A key of another window is not ours.
    pushKey(0, SDL_KEYDOWN, SDLK_F1, KMOD_NONE);
    pushKey(0, SDL_KEYUP, SDLK_F1, KMOD_NONE);
    pushKey(sdlId + 1000, SDL_KEYDOWN, SDLK_F2, KMOD_NONE);
    pushKey(0, SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
    const std::vector<PlatformEvent> received = takeAll();
    ASSERT_EQ(kindsOf(received), (std::vector<int32_t>{EVENT_KEY_DOWN, EVENT_KEY_UP, EVENT_CLOSE}));
    EXPECT_EQ(received[0].key, KEY_F1);
    EXPECT_EQ(received[1].key, KEY_F1);
}

TEST_F(EventsTest, AltKeysStayWithTheSystemAndAltF4Closes) {
    pushKey(sdlId, SDL_KEYDOWN, SDLK_LALT, KMOD_LALT);
    pushKey(sdlId, SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
    pushKey(sdlId, SDL_KEYUP, SDLK_F4, KMOD_LALT);
    pushKey(sdlId, SDL_KEYUP, SDLK_LALT, KMOD_NONE);
    pushKey(sdlId, SDL_KEYDOWN, SDLK_F1, KMOD_RALT);
    pushKey(sdlId, SDL_KEYDOWN, SDLK_RALT, KMOD_RALT);
    pushKey(sdlId, SDL_KEYDOWN, SDLK_F2, KMOD_NONE);  // Alt let go: an ordinary key again
    const std::vector<PlatformEvent> received = takeAll();
    ASSERT_EQ(kindsOf(received), (std::vector<int32_t>{EVENT_CLOSE, EVENT_KEY_DOWN}));
    EXPECT_EQ(received[0].key, 0);
    EXPECT_EQ(received[1].key, KEY_F2);
}

TEST_F(EventsTest, WindowEventsBecomeMinimisedRestoredAndClose) {
    pushWindowEvent(sdlId, SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(sdlId, SDL_WINDOWEVENT_FOCUS_LOST);  // of no use to the program: not passed on
    pushWindowEvent(sdlId, SDL_WINDOWEVENT_RESTORED);
    pushWindowEvent(sdlId, SDL_WINDOWEVENT_MOVED);
    pushWindowEvent(sdlId, SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;  // a termination signal, as SDL reports it
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    const std::vector<PlatformEvent> received = takeAll();
    EXPECT_EQ(kindsOf(received),
              (std::vector<int32_t>{EVENT_MINIMISED, EVENT_RESTORED, EVENT_CLOSE, EVENT_CLOSE}));
    for (const PlatformEvent& e : received) EXPECT_EQ(e.key, 0);
    // An empty queue answers at once.
    PlatformEvent event;
    EXPECT_FALSE(platformNextEvent(&event));
}

TEST_F(EventsTest, NothingQueuedForAClosedDisplayIsDelivered) {
    pushKey(sdlId, SDL_KEYDOWN, SDLK_F1, KMOD_NONE);
    pushWindowEvent(sdlId, SDL_WINDOWEVENT_CLOSE);
    pushKey(sdlId, SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
    EXPECT_EQ(platformCloseDisplay(display), 0u);
    display = nullptr;
    PlatformEvent event;
    EXPECT_FALSE(platformNextEvent(&event)) << "an event came with no display open";

    // The next display (a full-screen switch) sees only its own.
    display = openSmallDisplay();
    ASSERT_NE(display, nullptr);
    const Uint32 newId = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    ASSERT_NE(newId, sdlId);
    pushKey(newId, SDL_KEYDOWN, SDLK_F2, KMOD_NONE);
    std::vector<PlatformEvent> received = takeAll();
    ASSERT_FALSE(received.empty());
    // What the window system says of the new window being shown may come first; the old
    // window's key and closes never do.
    EXPECT_EQ(received.back().kind, EVENT_KEY_DOWN);
    EXPECT_EQ(received.back().key, KEY_F2);
    for (const PlatformEvent& e : received) {
        EXPECT_NE(e.kind, EVENT_CLOSE);
        EXPECT_NE(e.key, KEY_F1);
    }
}

}  // namespace
