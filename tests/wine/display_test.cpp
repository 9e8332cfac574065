// The Windows display backend on a real (Wine) desktop: the framed window's client area and
// place, full screen over the monitor and what losing the focus does to it, the system's
// messages as events (keys, F10, Alt, Alt+F4, close, minimise), the monitor kept on while a
// display is open, and every failing step of opening and closing leaving nothing behind.
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/faults.h"
#include "platform/window.h"

// Events compare and print by their fields (in the namespace of the type, for the lookup).
static bool operator==(const PlatformEvent& a, const PlatformEvent& b) {
    return a.kind == b.kind && a.key == b.key;
}

static void PrintTo(const PlatformEvent& event, std::ostream* out) {
    *out << "{kind " << event.kind << ", key " << event.key << "}";
}

namespace {

using Events = std::vector<PlatformEvent>;

const char* failingStep = nullptr;

bool failNamedStep(const char* step) {
    return failingStep && std::strcmp(step, failingStep) == 0;
}

HWND displayWindow() {
    return FindWindowA("kovax4127", nullptr);
}

RECT monitorRect(HWND window) {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcMonitor;
}

bool cursorShowing() {
    CURSORINFO info = {};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING);
}

// Set when the system starts a menu's modal loop on the thread (the hook sees the window
// told so); the timer ends such a loop, which would otherwise hold the test.
bool menuEntered = false;

LRESULT CALLBACK watchMessages(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && (sent->message == WM_ENTERMENULOOP || sent->message == WM_INITMENU))
        menuEntered = true;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK endAnyMenu(HWND, UINT, UINT_PTR, DWORD) {
    EndMenu();
}

struct DisplayTest : ::testing::Test {
    PlatformDisplay* display = nullptr;

    void SetUp() override {
        platformHooks = {failNamedStep, nullptr};
        failingStep = nullptr;
    }
    void TearDown() override {
        failingStep = nullptr;
        platformCloseDisplay(display);
        platformHooks = {};
    }

    static PlatformDisplayRequest request(int32_t width, int32_t height, bool fullscreen) {
        return {"display test", width, height, static_cast<uint8_t>(fullscreen ? 1 : 0), 220, 32, 16};
    }
    void open(int32_t width, int32_t height, bool fullscreen) {
        const PlatformDisplayRequest wanted = request(width, height, fullscreen);
        ASSERT_EQ(platformOpenDisplay(&wanted, &display, nullptr), OPEN_OK);
        ASSERT_NE(displayWindow(), nullptr);
        events(200);  // what showing the window brought
    }
    void openFullScreen() {
        int32_t width, height;
        ASSERT_TRUE(platformScreenSize(&width, &height));
        open(width, height, true);
    }
    uint32_t close() {
        const uint32_t failed = platformCloseDisplay(display);
        display = nullptr;
        return failed;
    }
    // The events that come within `ms` milliseconds.
    static std::vector<PlatformEvent> events(DWORD ms) {
        std::vector<PlatformEvent> seen;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            PlatformEvent event;
            if (platformNextEvent(&event))
                seen.push_back(event);
            else
                Sleep(5);
        }
        return seen;
    }
    // Waits up to five seconds for an event of `kind`; the events before it are dropped.
    static bool awaitEvent(int32_t kind) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 5000) {
            PlatformEvent event;
            if (!platformNextEvent(&event))
                Sleep(5);
            else if (event.kind == kind)
                return true;
        }
        return false;
    }
};

TEST_F(DisplayTest, FramedWindowHasTheClientAreaAskedForCentredOnItsMonitor) {
    int32_t screenWidth, screenHeight;
    ASSERT_TRUE(platformScreenSize(&screenWidth, &screenHeight));
    const struct { int32_t width, height; } sizes[] = {{640, 480}, {screenWidth, screenHeight}, {300, 200}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        ASSERT_NO_FATAL_FAILURE(open(size.width, size.height, false));
        HWND window = displayWindow();
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right, size.width);
        EXPECT_EQ(client.bottom, size.height);
        int32_t width, height;
        platformDisplaySize(display, &width, &height);
        EXPECT_EQ(width, size.width);
        EXPECT_EQ(height, size.height);

        const RECT screen = monitorRect(window);
        EXPECT_EQ(screen.right - screen.left, screenWidth);
        EXPECT_EQ(screen.bottom - screen.top, screenHeight);
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        EXPECT_EQ(origin.x, screen.left + (screenWidth - size.width) / 2);
        EXPECT_EQ(origin.y, screen.top + (screenHeight - size.height) / 2);

        const LONG style = GetWindowLongA(window, GWL_STYLE);
        EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
        EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
        EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_TRUE(cursorShowing());
        EXPECT_EQ(platformOpenDisplayCount(), 1);
        EXPECT_EQ(close(), 0u);
        EXPECT_EQ(platformOpenDisplayCount(), 0);
        EXPECT_EQ(displayWindow(), nullptr);
    }
}

TEST_F(DisplayTest, SystemMessagesArriveAsTheEventsOfTheInterface) {
    ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
    HWND window = displayWindow();
    constexpr LPARAM alt = 1 << 29;  // the context code: Alt is down
    const PlatformEvent none = {0, 0};
    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const struct {
        const char* what;
        Posted posted[3];
        PlatformEvent expected;
    } cases[] = {
        {"a key down", {{WM_KEYDOWN, VK_F1, 0}}, {EVENT_KEY_DOWN, KEY_F1}},
        {"a key up", {{WM_KEYUP, VK_SPACE, 0}}, {EVENT_KEY_UP, KEY_SPACE}},
        {"F10, a system key without Alt", {{WM_SYSKEYDOWN, VK_F10, 0}}, {EVENT_KEY_DOWN, VK_F10}},
        {"Alt tapped", {{WM_SYSKEYDOWN, VK_MENU, alt}, {WM_SYSKEYUP, VK_MENU, alt}}, none},
        // Released, Alt comes without its context code; under Ctrl (AltGr) as a plain key.
        {"Alt released", {{WM_SYSKEYUP, VK_MENU, 0}}, none},
        {"Alt with Ctrl", {{WM_KEYDOWN, VK_MENU, 0}, {WM_KEYUP, VK_MENU, 0}}, none},
        // The system menu, which Wine opens where Windows opens the menu for a tapped Alt.
        {"Alt+Space",
         {{WM_SYSKEYDOWN, VK_MENU, alt}, {WM_SYSKEYDOWN, VK_SPACE, alt}, {WM_SYSKEYUP, VK_SPACE, alt}},
         none},
        {"the keyboard menu command", {{WM_SYSCOMMAND, SC_KEYMENU, ' '}}, none},
        {"Alt+F4", {{WM_SYSKEYDOWN, VK_F4, alt}, {WM_SYSKEYUP, VK_F4, alt}}, {EVENT_CLOSE, 0}},
        {"the close box", {{WM_CLOSE, 0, 0}}, {EVENT_CLOSE, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        menuEntered = false;
        HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, watchMessages, nullptr, GetCurrentThreadId());
        const UINT_PTR timer = SetTimer(nullptr, 0, 300, endAnyMenu);
        for (const Posted& p : c.posted)
            if (p.message) PostMessageA(window, p.message, p.wParam, p.lParam);
        // A key that follows reaches the program, not a menu.
        PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);
        std::vector<PlatformEvent> seen = events(600);
        KillTimer(nullptr, timer);
        UnhookWindowsHookEx(hook);
        EXPECT_FALSE(menuEntered);
        Events expected;
        if (c.expected.kind) expected.push_back(c.expected);
        expected.push_back({EVENT_KEY_DOWN, KEY_RETURN});
        // The system posts its close command behind the key already waiting.
        const auto byKind = [](const PlatformEvent& a, const PlatformEvent& b) { return a.kind < b.kind; };
        std::sort(seen.begin(), seen.end(), byKind);
        std::sort(expected.begin(), expected.end(), byKind);
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(IsWindow(window)) << "only the program closes its display";
    }
}

TEST_F(DisplayTest, MinimisingAndRestoringAreEventsOnce) {
    ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
    HWND window = displayWindow();
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(events(300), Events(1, {EVENT_MINIMISED, 0}));
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(events(200), Events());
    ShowWindow(window, SW_RESTORE);
    EXPECT_EQ(events(300), Events(1, {EVENT_RESTORED, 0}));
}

TEST_F(DisplayTest, FullScreenCoversTheMonitorAndStepsAsideWhenTheFocusGoes) {
    ASSERT_NO_FATAL_FAILURE(openFullScreen());
    HWND window = displayWindow();
    const RECT screen = monitorRect(window);
    RECT outer;
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_TRUE(EqualRect(&outer, &screen));
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & (WS_POPUP | WS_CAPTION), WS_POPUP);
    EXPECT_FALSE(cursorShowing());

    // Another window takes the focus, as Alt+Tab gives it: the display is minimised.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    SetActiveWindow(other);
    EXPECT_TRUE(awaitEvent(EVENT_MINIMISED));
    EXPECT_TRUE(IsIconic(window));

    // Back to it: restored over the whole monitor again.
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    EXPECT_TRUE(awaitEvent(EVENT_RESTORED));
    events(200);
    EXPECT_FALSE(IsIconic(window));
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_TRUE(EqualRect(&outer, &screen));
    DestroyWindow(other);

    EXPECT_EQ(close(), 0u);
    EXPECT_TRUE(cursorShowing());
}

TEST_F(DisplayTest, TheMonitorStaysOnWhileADisplayIsOpen) {
    // The call returns the state it replaces, so setting the expected state reads it.
    ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
    EXPECT_EQ(
        SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED) & (ES_CONTINUOUS | ES_DISPLAY_REQUIRED),
        static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_DISPLAY_REQUIRED));
    close();
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS) & ES_DISPLAY_REQUIRED, 0u);
}

TEST_F(DisplayTest, EventsOfAClosedDisplayAreNeverDelivered) {
    ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
    HWND window = displayWindow();
    SendMessageA(window, WM_KEYDOWN, VK_F2, 0);  // taken into the queue at once
    PostMessageA(window, WM_KEYDOWN, VK_F3, 0);  // still waiting in the system's
    close();
    EXPECT_EQ(events(200), Events());
}

TEST_F(DisplayTest, EachFailingStepOfOpeningLeavesNothingBehind) {
    const struct {
        const char* step;
        int32_t result;
        bool built;  // a display comes back to be closed
    } steps[] = {
        {"register", OPEN_FAILED_SYSTEM, false},
        {"mode", OPEN_FAILED_MODE, false},
        {"window", OPEN_FAILED_WINDOW, true},
        {"surface", OPEN_FAILED_SURFACE, true},
        {"choose-format", OPEN_FAILED_CHOOSE_FORMAT, true},
        {"set-format", OPEN_FAILED_SET_FORMAT, true},
        {"context", OPEN_FAILED_CONTEXT, true},
        {"make-current", OPEN_FAILED_MAKE_CURRENT, true},
    };
    int32_t width, height;
    ASSERT_TRUE(platformScreenSize(&width, &height));
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        failingStep = s.step;
        const PlatformDisplayRequest wanted = request(width, height, true);
        EXPECT_EQ(platformOpenDisplay(&wanted, &display, nullptr), s.result);
        EXPECT_EQ(display != nullptr, s.built);
        failingStep = nullptr;
        EXPECT_EQ(close(), 0u);
        EXPECT_EQ(platformOpenDisplayCount(), 0);
        EXPECT_EQ(displayWindow(), nullptr);
        EXPECT_TRUE(cursorShowing());
        // Nothing held stands in the way of the next display.
        ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
        EXPECT_EQ(close(), 0u);
    }
}

TEST_F(DisplayTest, EachFailingReleaseIsReportedAndTheRestStillReleased) {
    const struct {
        const char* step;
        uint32_t bit;
    } steps[] = {
        {"release-current", CLOSE_FAILED_RELEASE_CURRENT},
        {"delete-context", CLOSE_FAILED_DELETE_CONTEXT},
        {"release-surface", CLOSE_FAILED_RELEASE_SURFACE},
        {"destroy-window", CLOSE_FAILED_DESTROY_WINDOW},
        {"unregister", CLOSE_FAILED_SYSTEM},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
        failingStep = s.step;
        EXPECT_EQ(close(), s.bit);
        failingStep = nullptr;
        EXPECT_EQ(platformOpenDisplayCount(), 0);
        EXPECT_EQ(displayWindow(), nullptr);
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
}

}  // namespace
