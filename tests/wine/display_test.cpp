// The Windows display backend on a real (Wine) desktop. The display contract's cases, shared
// with the SDL backend (tests/platform/display_contract.cpp), run here through the probe
// below; the rest is what only this backend has: the framed window's styles, its client area
// scaled with the monitor's DPI and resized once on a move to a monitor of another scaling;
// full screen over the monitor without a mode change, which losing the focus leaves alone;
// the swap interval asked for; the wait that sleeps while minimised; frames drawn while the
// system's modal loops (moving the window, its menu) hold the thread; the system's messages
// as events (keys, F10, Alt, Alt+F4, close, minimise), none delivered after the close; and the
// monitor kept on while the display is seen.
//
// QV_TEST_DPI names the DPI the Wine prefix was given (LogPixels; 96 when unset), which the
// scaled-window test checks its sizes against.
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>
// GL's header on Windows needs the declarations of windows.h.
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/faults.h"
#include "platform/window.h"
#include "tests/platform/display_contract.h"

// Events compare and print by their fields (in the namespace of the type, for the lookup).
static bool operator==(const PlatformEvent& a, const PlatformEvent& b) {
    return a.kind == b.kind && a.key == b.key;
}

static void PrintTo(const PlatformEvent& event, std::ostream* out) {
    *out << "{kind " << event.kind << ", key " << event.key << "}";
}

namespace {

using Events = std::vector<PlatformEvent>;

template <typename Function>
Function userCall(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

// The program is per-monitor DPI aware through its manifest (version 2, or version 1 where the
// system knows no other, as Wine 8); this test program has no manifest and says so itself,
// before any window exists. True when the process is per-monitor aware.
const bool dpiAware = [] {
    const auto set = userCall<BOOL(WINAPI*)(HANDLE)>("SetProcessDpiAwarenessContext");
    const auto context = userCall<HANDLE(WINAPI*)()>("GetThreadDpiAwarenessContext");
    const auto awareness = userCall<int(WINAPI*)(HANDLE)>("GetAwarenessFromDpiAwarenessContext");
    if (!set || !context || !awareness) return false;
    if (!set(reinterpret_cast<HANDLE>(-4))) set(reinterpret_cast<HANDLE>(-3));  // v2, else v1
    return awareness(context()) == 2;  // DPI_AWARENESS_PER_MONITOR_AWARE
}();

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
        return {"display test", width, height, static_cast<uint8_t>(fullscreen ? 1 : 0), 220, 32, 16, 0};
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

}  // namespace

// What the display contract's cases (tests/platform/display_contract.cpp) see through the
// Windows API.
namespace display_probe {

Placement clientArea() {
    HWND window = displayWindow();
    RECT client;
    if (!window || !GetClientRect(window, &client)) return {-1, -1, 0, 0};
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    const RECT screen = monitorRect(window);
    return {origin.x - screen.left, origin.y - screen.top, client.right, client.bottom};
}

bool windowExists() {
    return displayWindow() != nullptr;
}

bool cursorShowing() {
    return ::cursorShowing();
}

bool contextCurrent() {
    return wglGetCurrentContext() != nullptr;
}

void settle() {
    // What showing the window brought is delivered through the display's messages.
    if (platformOpenDisplayCount() > 0) DisplayTest::events(200);
}

}  // namespace display_probe

namespace {

TEST_F(DisplayTest, AFramedWindowHasACaptionAndASystemMenuButNoSizingFrameOnTheScreensMonitor) {
    int32_t screenWidth, screenHeight;
    ASSERT_TRUE(platformScreenSize(&screenWidth, &screenHeight));
    const struct { int32_t width, height; } sizes[] = {{640, 480}, {screenWidth, screenHeight}, {300, 200}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        ASSERT_NO_FATAL_FAILURE(open(size.width, size.height, false));
        HWND window = displayWindow();
        // The monitor the window is on is the one whose size the program was told.
        const RECT screen = monitorRect(window);
        EXPECT_EQ(screen.right - screen.left, screenWidth);
        EXPECT_EQ(screen.bottom - screen.top, screenHeight);

        const LONG style = GetWindowLongA(window, GWL_STYLE);
        EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
        EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
        EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(close(), 0u);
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

// Mode changes seen by the thread's windows: the system tells every top-level window.
int32_t modeChanges = 0;

LRESULT CALLBACK countModeChanges(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lParam)->message == WM_DISPLAYCHANGE)
        ++modeChanges;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

DEVMODEA currentMode() {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

TEST_F(DisplayTest, FullScreenCoversTheMonitorWithoutAModeChangeAndKeepsItWhenTheFocusGoes) {
    // A window of the thread's own hears of a mode change made before the display's exists.
    HWND listener = CreateWindowExA(0, "STATIC", "listener", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, countModeChanges, nullptr, GetCurrentThreadId());
    modeChanges = 0;
    const DEVMODEA before = currentMode();
    ASSERT_NO_FATAL_FAILURE(openFullScreen());
    HWND window = displayWindow();
    const RECT screen = monitorRect(window);
    RECT outer;
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_TRUE(EqualRect(&outer, &screen));
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & (WS_POPUP | WS_CAPTION), WS_POPUP);
    EXPECT_FALSE(cursorShowing());

    // Another window takes the focus, as Alt+Tab or a click on another monitor gives it: the
    // display stays where it is, and so does the mode.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    SetActiveWindow(other);
    EXPECT_EQ(events(500), Events());
    EXPECT_FALSE(IsIconic(window));
    SetForegroundWindow(window);
    EXPECT_EQ(events(300), Events());
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_TRUE(EqualRect(&outer, &screen));
    EXPECT_FALSE(cursorShowing());
    DestroyWindow(other);

    EXPECT_EQ(close(), 0u);
    EXPECT_TRUE(cursorShowing());
    events(100);
    UnhookWindowsHookEx(hook);
    DestroyWindow(listener);
    EXPECT_EQ(modeChanges, 0);
    const DEVMODEA after = currentMode();
    EXPECT_EQ(after.dmPelsWidth, before.dmPelsWidth);
    EXPECT_EQ(after.dmPelsHeight, before.dmPelsHeight);
    EXPECT_EQ(after.dmBitsPerPel, before.dmBitsPerPel);
    EXPECT_EQ(after.dmDisplayFrequency, before.dmDisplayFrequency);
}

TEST_F(DisplayTest, PresentingWaitsForTheRefreshUnlessUnpaced) {
    typedef int(WINAPI * GetInterval)();
    const struct {
        uint8_t unpaced;
        int interval;
        bool waits;
    } cases[] = {{0, 1, true}, {1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "unpaced " << int(c.unpaced));
        PlatformDisplayRequest wanted = request(640, 480, false);
        wanted.unpaced = c.unpaced;
        ASSERT_EQ(platformOpenDisplay(&wanted, &display, nullptr), OPEN_OK);
        const auto interval = reinterpret_cast<GetInterval>(
            reinterpret_cast<void (*)()>(wglGetProcAddress("wglGetSwapIntervalEXT")));
        ASSERT_NE(interval, nullptr);
        EXPECT_EQ(interval(), c.interval);
        EXPECT_EQ(platformPresentWaits(display), c.waits);
        EXPECT_EQ(close(), 0u);
    }
}

// Processor time of this process so far, in 100 ns units.
uint64_t processorTime() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto value = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return value(kernel) + value(user);
}

TEST_F(DisplayTest, WaitingForAnEventWhileMinimisedSleeps) {
    ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
    ShowWindow(displayWindow(), SW_MINIMIZE);
    ASSERT_TRUE(awaitEvent(EVENT_MINIMISED));
    // As the main loop waits while nothing is seen: a period at a time, nothing drawn. No
    // event comes, so each wait lasts its whole time (a lower bound, which a slow machine only
    // passes more easily), and it is spent asleep, not in a loop of messages.
    constexpr int32_t waits = 40, periodMs = 16;
    const DWORD start = GetTickCount();
    const uint64_t processorBefore = processorTime();
    int32_t woken = 0;
    for (int32_t i = 0; i < waits; ++i) {
        PlatformEvent event;
        if (platformWaitEvent(&event, periodMs)) ++woken;
    }
    const DWORD wallMs = GetTickCount() - start;
    const uint64_t processorMs = (processorTime() - processorBefore) / 10000;
    EXPECT_EQ(woken, 0);
    // GetTickCount counts in steps of up to 16 ms.
    EXPECT_GE(wallMs + 16, static_cast<DWORD>(waits * periodMs));
    EXPECT_LT(processorMs * 4, wallMs) << processorMs << " ms of processor in " << wallMs << " ms";
}

// Frames drawn by the modal-frame callback, and what ends the modal loop once enough came.
struct ModalFrames {
    PlatformDisplay* display;
    int32_t frames;
    void (*end)(HWND window);
};

void drawModalFrame(void* user) {
    ModalFrames* modal = static_cast<ModalFrames*>(user);
    glClearColor(0.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    platformPresent(modal->display);
    if (++modal->frames == 5) modal->end(displayWindow());
}

void CALLBACK endAnyModalLoop(HWND, UINT, UINT_PTR, DWORD) {
    EndMenu();
    PostMessageA(displayWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST_F(DisplayTest, FramesGoOnWhileTheSystemHoldsTheThreadInAModalLoop) {
    ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
    HWND window = displayWindow();
    RECT caption;
    GetWindowRect(window, &caption);
    const struct {
        const char* what;
        WPARAM command;
        LPARAM lParam;
        void (*end)(HWND window);
    } loops[] = {
        // Moving from the keyboard: Return ends it where it is.
        {"the caption dragged", SC_MOVE, 0, [](HWND w) { PostMessageA(w, WM_KEYDOWN, VK_RETURN, 0); }},
        {"the system menu open", SC_MOUSEMENU | HTSYSMENU, MAKELPARAM(caption.left + 8, caption.top + 8),
         [](HWND) { EndMenu(); }},
    };
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.what);
        ModalFrames modal = {display, 0, loop.end};
        platformSetModalFrame(drawModalFrame, &modal);
        // A loop that never ends would hold the test: ended after 20 s whatever came.
        const UINT_PTR guard = SetTimer(nullptr, 0, 20000, endAnyModalLoop);
        PostMessageA(window, WM_SYSCOMMAND, loop.command, loop.lParam);
        events(300);  // the loop runs inside, until the fifth frame ends it
        KillTimer(nullptr, guard);
        EXPECT_EQ(modal.frames, 5);
        // Afterwards the main loop draws again; the timer is gone.
        events(200);
        EXPECT_EQ(modal.frames, 5);
        platformSetModalFrame(nullptr, nullptr);
    }
}

// Client sizes of a 640 x 480 window at the scalings of today's monitors.
struct Scaling {
    UINT dpi;
    int32_t width, height;
};
constexpr Scaling scalings[] = {{96, 640, 480}, {144, 960, 720}, {192, 1280, 960}};

const Scaling* scalingAt(UINT dpi) {
    for (const Scaling& s : scalings)
        if (s.dpi == dpi) return &s;
    return nullptr;
}

TEST_F(DisplayTest, AFramedWindowIsScaledWithItsMonitorAndFullScreenKeepsTheMonitorsPixels) {
    ASSERT_TRUE(dpiAware);
    const char* named = std::getenv("QV_TEST_DPI");
    const UINT dpi = named ? static_cast<UINT>(std::atoi(named)) : 96;
    const Scaling* scaling = scalingAt(dpi);
    ASSERT_NE(scaling, nullptr) << "no sizes for " << dpi << " DPI";
    ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
    HWND window = displayWindow();
    const auto dpiForWindow = userCall<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    ASSERT_NE(dpiForWindow, nullptr);
    ASSERT_EQ(dpiForWindow(window), dpi) << "the prefix's scaling";
    int32_t width, height;
    platformDisplaySize(display, &width, &height);
    EXPECT_EQ(width, scaling->width);
    EXPECT_EQ(height, scaling->height);
    const RECT screen = monitorRect(window);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(origin.x, screen.left + (screen.right - screen.left - width) / 2);
    EXPECT_EQ(origin.y, screen.top + (screen.bottom - screen.top - height) / 2);
    EXPECT_EQ(close(), 0u);

    // A window of the screen's size (offered when a full-screen mode is refused) and full
    // screen are in the monitor's pixels already.
    int32_t screenWidth, screenHeight;
    ASSERT_TRUE(platformScreenSize(&screenWidth, &screenHeight));
    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen ? "full screen" : "a window of the screen's size");
        ASSERT_NO_FATAL_FAILURE(open(screenWidth, screenHeight, fullscreen));
        platformDisplaySize(display, &width, &height);
        EXPECT_EQ(width, screenWidth);
        EXPECT_EQ(height, screenHeight);
        EXPECT_EQ(close(), 0u);
    }
}

// Window sizes the thread's windows were given (WM_WINDOWPOSCHANGED with a size).
int32_t resizes = 0;

LRESULT CALLBACK countResizes(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_WINDOWPOSCHANGED &&
        !(reinterpret_cast<const WINDOWPOS*>(sent->lParam)->flags & SWP_NOSIZE))
        ++resizes;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DisplayTest, AMoveToAMonitorOfAnotherScalingResizesOnce) {
    // Wine has one scaling for all monitors: the messages of such a move are sent here as the
    // system sends them, the question of the size first, then the change with the rectangle
    // the answer gives, at the window's place.
    ASSERT_TRUE(dpiAware);
    const auto adjust = userCall<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    ASSERT_NE(adjust, nullptr);
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, countResizes, nullptr, GetCurrentThreadId());
    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen ? "full screen" : "a window");
        if (fullscreen)
            ASSERT_NO_FATAL_FAILURE(openFullScreen());
        else
            ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
        HWND window = displayWindow();
        int32_t startWidth, startHeight;
        platformDisplaySize(display, &startWidth, &startHeight);
        for (UINT dpi : {192u, 144u, 96u}) {
            SCOPED_TRACE(testing::Message() << "to " << dpi << " DPI");
            const Scaling* scaling = scalingAt(dpi);
            RECT outer;
            GetWindowRect(window, &outer);
            SIZE asked = {outer.right - outer.left, outer.bottom - outer.top};
            const bool answered =
                SendMessageA(window, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&asked));
            EXPECT_EQ(answered, !fullscreen);
            if (answered) {
                // The client area the new scaling needs, inside that scaling's frame.
                RECT frame = {0, 0, 0, 0};
                adjust(&frame, GetWindowLongA(window, GWL_STYLE), FALSE, GetWindowLongA(window, GWL_EXSTYLE),
                       dpi);
                EXPECT_EQ(asked.cx - (frame.right - frame.left), scaling->width);
                EXPECT_EQ(asked.cy - (frame.bottom - frame.top), scaling->height);
            }
            RECT suggested = {outer.left, outer.top, outer.left + asked.cx, outer.top + asked.cy};
            resizes = 0;
            SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
            const Events seen = events(200);
            int32_t width, height;
            platformDisplaySize(display, &width, &height);
            if (fullscreen) {
                EXPECT_EQ(width, startWidth);
                EXPECT_EQ(height, startHeight);
                EXPECT_EQ(resizes, 0);
                EXPECT_EQ(seen, Events());
            } else {
                EXPECT_EQ(width, scaling->width);
                EXPECT_EQ(height, scaling->height);
                EXPECT_EQ(resizes, 1);
                EXPECT_EQ(seen, Events(1, {EVENT_RESIZED, 0}));
                GetWindowRect(window, &outer);
                EXPECT_EQ(outer.left, suggested.left);
                EXPECT_EQ(outer.top, suggested.top);
            }
        }
        EXPECT_EQ(close(), 0u);
    }
    UnhookWindowsHookEx(hook);
}

// The execution state returns the one it replaces, so setting the expected state reads it.
bool displayKeptOn(bool expected) {
    const EXECUTION_STATE wanted = expected ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED : ES_CONTINUOUS;
    return (SetThreadExecutionState(wanted) & ES_DISPLAY_REQUIRED) != 0;
}

TEST_F(DisplayTest, TheMonitorStaysOnOnlyWhileTheDisplayIsSeen) {
    EXPECT_FALSE(displayKeptOn(false));
    ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
    HWND window = displayWindow();
    const struct {
        const char* what;
        int showCommand;  // 0: close the display
        bool keptOn;
    } steps[] = {
        {"open", -1, true},
        {"minimised", SW_MINIMIZE, false},
        {"restored", SW_RESTORE, true},
        {"closed", 0, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.showCommand > 0) ShowWindow(window, step.showCommand);
        if (step.showCommand == 0) close();
        events(200);
        EXPECT_EQ(displayKeptOn(step.keptOn), step.keptOn);
    }
}

TEST_F(DisplayTest, EventsOfAClosedDisplayAreNeverDelivered) {
    ASSERT_NO_FATAL_FAILURE(open(640, 480, false));
    HWND window = displayWindow();
    SendMessageA(window, WM_KEYDOWN, VK_F2, 0);  // taken into the queue at once
    PostMessageA(window, WM_KEYDOWN, VK_F3, 0);  // still waiting in the system's
    close();
    EXPECT_EQ(events(200), Events());
}

}  // namespace
