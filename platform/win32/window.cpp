// The display services on the Windows API itself: a window class and window procedure of this
// backend's own, which turn the system's messages into the interface's events in a small queue;
// the display mode, WGL, message boxes and the monitors.
//
// How the system's behaviour maps onto the interface:
// - A framed window has a title bar and a system menu but no sizing frame and no minimise or
//   maximise box; it is centred on its monitor. Its client area is the size asked for at 96 DPI
//   (100 %) scaled with the monitor's DPI (1280 x 960 for 640 x 480 at 192 DPI), so that the
//   show is drawn at the monitor's own pixels, never stretched; the program is per-monitor DPI
//   aware (version 2) through its manifest. A window asked for at the monitor's whole size (the
//   window offered when a full-screen mode is refused) already counts in the monitor's pixels
//   and keeps them. The frame's size is measured on the window itself once it exists, since it
//   depends on the monitor's DPI and on the system's theme. Moved to a monitor of another
//   scaling, the window is resized once, to the client area that scaling needs (the system asks
//   for that size first, WM_GETDPISCALEDSIZE), and the shell hears EVENT_RESIZED.
// - Full screen is a popup window covering one monitor (the one the display starts on, see
//   startMonitor). Where that monitor's current mode already is the size and colour depth asked
//   for (always, as the shell asks for the desktop's own size), no mode is changed: the display
//   is a borderless window over the monitor, which the system presents as directly as a
//   changed mode, and losing the focus (Alt+Tab, a click on another monitor) changes nothing.
//   Only a mode that really differs is asked of the system (at the monitor's current refresh
//   rate where it has that mode, else at the rate it chooses); then, when the display loses the
//   focus, the desktop gets its own mode back and the window is minimised; when it comes back,
//   so do the mode and the window. The shell sees the minimise and the restore as events.
// - Presenting waits for the display's refresh (a swap interval of 1) where the driver offers
//   WGL_EXT_swap_control. Where the shell paces its loop itself, it waits in platformWaitEvent
//   with millisecond timeouts; the system's timer ticks every 15.6 ms unless asked otherwise,
//   which would round a 16.7 ms frame to 15.6 or 31.2 ms, so a paced display raises the timer
//   resolution to 1 ms (timeBeginPeriod) while it is seen: it works on every Windows the
//   manifest names, and from Windows 10 2004 on it touches this process only. A waitable timer
//   of high resolution would avoid the raise, but exists only from Windows 10 1803 on and would
//   need a fallback to this all the same.
// - While the caption is dragged or the system menu is open, the system runs a modal loop of
//   its own on the main thread; a timer at the display's refresh period then draws the frames
//   through the callback of platformSetModalFrame, so the show goes on.
// - Alt and F10 never enter the menu: the system's keyboard menu command is swallowed, while
//   Alt+F4 goes the system's own way (a close command, then WM_CLOSE, our EVENT_CLOSE).
// - While the display is seen the system keeps the monitor on (no dimming, no sleep of the
//   display), and the screen saver and monitor power-down commands are refused; minimised, the
//   display may sleep as the user's settings say.
#include "platform/window.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// The multimedia timer's resolution (timeBeginPeriod), on the types of windows.h.
#include <mmsystem.h>

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/faults.h"

struct PlatformDisplay {
    HWND window;
    HDC dc;
    HGLRC context;
    bool current;  // the context is current on this thread
    bool classRegistered;
    bool fullscreen;
    bool modeNeeded;    // full screen needs a mode of its own: the monitor's current one differs
    bool modeChanged;   // the monitor runs in the display's mode, not the desktop's
    bool cursorHidden;  // ShowCursor(FALSE) was called once for this display
    bool minimised;
    bool closing;        // messages sent while the display is torn down change nothing
    bool shown;          // opened: changes of the client area's size are events from now on
    bool paced;          // opened without `unpaced`
    bool presentWaits;   // the driver took a swap interval of 1
    bool fineTimer;      // timeBeginPeriod(1) is in force for this display
    bool awake;          // the system is asked to keep the display on
    bool scaled;         // the size asked for is at 96 DPI and follows the monitor's scaling
    int32_t modalLoops;  // the system's modal loops (moving, a menu) running now
    int32_t width;       // as asked for
    int32_t height;
    int32_t clientWidth;  // the client area as last seen
    int32_t clientHeight;
    UINT dpi;  // the DPI the window is laid out for
    HMONITOR monitor;
    char device[CCHDEVICENAME];  // the monitor's display device, whose mode full screen changes
};

namespace {

constexpr const char* className = "kovax4127";
constexpr int32_t queueCapacity = 16;
// Messages one platformNextEvent handles at most before it reports an idle pass, so that a
// flood of messages that are no events (mouse moves) cannot hold the loop.
constexpr int32_t messagesPerCall = 64;

// Everything the display services hold, in one record: the one display, the events its
// window procedure queued and not yet taken, and where the last window stood.
struct DisplayServices {
    PlatformDisplay display;
    bool open;
    PlatformEvent queue[queueCapacity];
    int32_t head;
    int32_t count;
    // The centre of the monitor the program shows on: the last window's, or where the mouse
    // pointer was when the program first asked (a person's last click was the program's
    // icon or its question, on the monitor they look at).
    POINT place;
    bool placed;
    // What draws a frame while the system holds the thread in a modal loop of its own.
    void (*modalFrame)(void* user);
    void* modalUser;
};

DisplayServices services = {};

void pushEvent(int32_t kind, int32_t key) {
    // One dispatched message brings an event or two, and the queue is emptied before the next.
    if (services.count == queueCapacity) return;
    services.queue[(services.head + services.count) % queueCapacity] = {kind, key};
    ++services.count;
}

HMONITOR startMonitor() {
    if (services.open && services.display.window)
        return MonitorFromWindow(services.display.window, MONITOR_DEFAULTTONEAREST);
    if (!services.placed) {
        if (!GetCursorPos(&services.place)) services.place = {0, 0};
        services.placed = true;
    }
    return MonitorFromPoint(services.place, MONITOR_DEFAULTTOPRIMARY);
}

bool monitorInfo(HMONITOR monitor, MONITORINFOEXA* info) {
    std::memset(info, 0, sizeof *info);
    info->cbSize = sizeof *info;
    return monitor && GetMonitorInfoA(monitor, info);
}

// The monitor of the display as it is now. A mode change may hand out a new handle for it,
// which is then found again at the monitor's old top-left corner (a mode change keeps it).
bool currentMonitor(PlatformDisplay* display, MONITORINFOEXA* info) {
    const POINT corner = {info->rcMonitor.left, info->rcMonitor.top};
    if (monitorInfo(display->monitor, info)) return true;
    display->monitor = MonitorFromPoint(corner, MONITOR_DEFAULTTONEAREST);
    return monitorInfo(display->monitor, info);
}

// The monitor's current mode, false when the system does not say.
bool currentMode(const PlatformDisplay* display, DEVMODEA* mode) {
    std::memset(mode, 0, sizeof *mode);
    mode->dmSize = sizeof *mode;
    return EnumDisplaySettingsA(display->device, ENUM_CURRENT_SETTINGS, mode) != 0;
}

// Full screen's mode on its monitor: the size asked for at 32 bits per pixel. Where the monitor
// already runs in it nothing is changed (the display is then a window over the monitor, and
// focus changes leave the mode alone). A mode that differs is asked for at the monitor's
// current refresh rate (a 144 Hz panel stays at 144 Hz) and, where the monitor has the size
// only at other rates, at the rate the system picks.
bool enterMode(PlatformDisplay* display) {
    DEVMODEA current;
    const bool known = currentMode(display, &current);
    if (known && current.dmPelsWidth == static_cast<DWORD>(display->width) &&
        current.dmPelsHeight == static_cast<DWORD>(display->height) && current.dmBitsPerPel == 32)
        return true;
    display->modeNeeded = true;
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(display->width);
    mode.dmPelsHeight = static_cast<DWORD>(display->height);
    mode.dmBitsPerPel = 32;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    LONG result = DISP_CHANGE_BADMODE;
    if (known && current.dmDisplayFrequency > 1) {
        mode.dmDisplayFrequency = current.dmDisplayFrequency;
        mode.dmFields |= DM_DISPLAYFREQUENCY;
        result = ChangeDisplaySettingsExA(display->device, &mode, nullptr, CDS_FULLSCREEN, nullptr);
        mode.dmFields &= ~DM_DISPLAYFREQUENCY;
    }
    if (result == DISP_CHANGE_BADMODE)
        result = ChangeDisplaySettingsExA(display->device, &mode, nullptr, CDS_FULLSCREEN, nullptr);
    display->modeChanged = result == DISP_CHANGE_SUCCESSFUL;
    return display->modeChanged;
}

void leaveMode(PlatformDisplay* display) {
    if (!display->modeChanged) return;
    ChangeDisplaySettingsExA(display->device, nullptr, nullptr, 0, nullptr);
    display->modeChanged = false;
}

// The DPI of a monitor as the system scales it (96 is 100 %). Asked of the shell's scaling
// API where the system has it (Windows 8.1 on); older systems have one DPI for all monitors.
UINT monitorDpi(HMONITOR monitor) {
    typedef HRESULT(WINAPI * DpiForMonitor)(HMONITOR, int, UINT*, UINT*);
    static DpiForMonitor dpiForMonitor = nullptr;
    static bool looked = false;
    if (!looked) {
        looked = true;
        if (HMODULE shcore = LoadLibraryA("shcore.dll"))
            dpiForMonitor = reinterpret_cast<DpiForMonitor>(
                reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")));
    }
    UINT x = 0, y = 0;
    if (dpiForMonitor && monitor && dpiForMonitor(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y) == S_OK &&
        x > 0)
        return x;
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// The client area the display needs at `dpi`: the size asked for, scaled where it follows the
// monitor's scaling.
SIZE clientSizeAt(const PlatformDisplay* display, UINT dpi) {
    if (!display->scaled) return {display->width, display->height};
    return {MulDiv(display->width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
            MulDiv(display->height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
}

// Moves and sizes the window so that its client area is width x height with its top-left
// corner at (x, y) on the screen, whatever the frame measures on this monitor.
void placeClientArea(HWND window, int32_t x, int32_t y, int32_t width, int32_t height) {
    RECT outer, client;
    POINT origin = {0, 0};
    if (!GetWindowRect(window, &outer) || !GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return;
    const int32_t frameWidth = (outer.right - outer.left) - client.right;
    const int32_t frameHeight = (outer.bottom - outer.top) - client.bottom;
    SetWindowPos(window, nullptr, x - (origin.x - outer.left), y - (origin.y - outer.top), width + frameWidth,
                 height + frameHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The outer size of a framed window whose client area is `client` at `dpi`, for the system's
// question before a move to a monitor of that DPI; false where the system cannot say (before
// Windows 10 1607), which leaves the size to it.
bool frameSizeAt(HWND window, UINT dpi, SIZE client, SIZE* outer) {
    typedef BOOL(WINAPI * AdjustForDpi)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
    RECT rect = {0, 0, client.cx, client.cy};
    if (!adjust || !adjust(&rect, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)), dpi))
        return false;
    *outer = {rect.right - rect.left, rect.bottom - rect.top};
    return true;
}

// The system's timer at 1 ms while a paced display is seen (see the top of this file), at the
// system's own resolution otherwise.
void setFineTimer(PlatformDisplay* display, bool fine) {
    fine = fine && display->paced;
    if (fine == display->fineTimer) return;
    if (fine ? timeBeginPeriod(1) == TIMERR_NOERROR : timeEndPeriod(1) == TIMERR_NOERROR)
        display->fineTimer = fine;
}

// The display kept on (no screen saver, no power-down) while the show is seen, not while it is
// minimised. The state belongs to the thread that set it, the main thread.
void keepAwake(PlatformDisplay* display, bool awake) {
    if (awake == display->awake) return;
    SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED : ES_CONTINUOUS);
    display->awake = awake;
}

// What the display holds while it is seen (or not): the fine timer and the display kept on.
void setSeen(PlatformDisplay* display, bool seen) {
    setFineTimer(display, seen);
    keepAwake(display, seen);
}

// Full screen again after the display was away: the mode, then the window over the monitor,
// which the mode change may have moved.
void returnToFullScreen(PlatformDisplay* display) {
    if (display->modeChanged || display->closing) return;
    MONITORINFOEXA info;
    monitorInfo(display->monitor, &info);
    enterMode(display);
    if (currentMonitor(display, &info))
        SetWindowPos(display->window, HWND_TOP, info.rcMonitor.left, info.rcMonitor.top, display->width,
                     display->height, SWP_NOACTIVATE);
}

// The DPI the system gives the window now; 0 where it cannot say (before Windows 10 1607).
UINT windowDpi(HWND window) {
    typedef UINT(WINAPI * DpiForWindow)(HWND);
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    return dpiForWindow ? dpiForWindow(window) : 0;
}

// Moved to a monitor of another DPI (`suggested` is where the system would put the window): a
// framed window takes the client area that DPI needs, in one move to the suggested place. Where
// the window has that DPI already (the system changed it before it says so), its frame is the
// one the system computes for the DPI, the size it asked for (WM_GETDPISCALEDSIZE) and now
// suggests; elsewhere (a system whose frame does not follow the monitor, as with per-monitor
// awareness of the first version) the frame as it measures now.
void changeDpi(PlatformDisplay* display, UINT dpi, const RECT& suggested) {
    display->dpi = dpi;
    if (display->fullscreen) return;  // it covers its monitor at the monitor's pixels
    const SIZE client = clientSizeAt(display, dpi);
    SIZE outer;
    if (windowDpi(display->window) != dpi || !frameSizeAt(display->window, dpi, client, &outer)) {
        RECT now, inner;
        if (!GetWindowRect(display->window, &now) || !GetClientRect(display->window, &inner)) return;
        outer = {client.cx + (now.right - now.left) - inner.right,
                 client.cy + (now.bottom - now.top) - inner.bottom};
    }
    SetWindowPos(display->window, nullptr, suggested.left, suggested.top, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

constexpr UINT_PTR modalTimer = 1;

// The system entered one of its modal loops (moving the window, a menu): a timer at about the
// display's refresh period draws the frames until it ends.
void enterModalLoop(PlatformDisplay* display) {
    if (display->modalLoops++ > 0) return;
    const int32_t rate = platformRefreshRate(display);
    SetTimer(display->window, modalTimer, static_cast<UINT>(1000 / (rate > 0 ? rate : 60)), nullptr);
}

void leaveModalLoop(PlatformDisplay* display) {
    if (display->modalLoops == 0 || --display->modalLoops > 0) return;
    KillTimer(display->window, modalTimer);
}

LRESULT CALLBACK displayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The class has one window at a time: the display's, from its first message on (the
    // size limits are asked for even before WM_NCCREATE).
    if (services.open && !services.display.window) services.display.window = window;
    PlatformDisplay* display =
        services.open && window == services.display.window ? &services.display : nullptr;
    if (!display) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
            // Alt comes as an ordinary key while Ctrl is down (and as AltGr); it stays the
            // system's all the same.
            if (wParam == VK_MENU) break;
            pushEvent(message == WM_KEYDOWN ? EVENT_KEY_DOWN : EVENT_KEY_UP,
                      static_cast<int32_t>(wParam & 0xFF));
            return 0;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            // F10 comes as a system key although Alt is not down (bit 29 of lParam clear); it
            // is an ordinary key here. Alt itself and the keys with it stay the system's:
            // Alt+F4 closes, a tapped Alt asks for the menu, which is refused below.
            if (wParam == VK_F10 && !(lParam & (1 << 29))) {
                pushEvent(message == WM_SYSKEYDOWN ? EVENT_KEY_DOWN : EVENT_KEY_UP, VK_F10);
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_KEYMENU:  // Alt or F10 tapped: the menu would freeze the show
                    return 0;
                case SC_SCREENSAVE:
                case SC_MONITORPOWER:
                    if (!display->minimised) return 0;  // refused while the show is seen
                    break;
                default:
                    break;
            }
            break;
        case WM_CLOSE:
            pushEvent(EVENT_CLOSE, 0);
            return 0;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) {
                if (!display->minimised) {
                    display->minimised = true;
                    if (!display->closing) setSeen(display, false);
                    pushEvent(EVENT_MINIMISED, 0);
                }
                return 0;
            }
            if (display->minimised && (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)) {
                display->minimised = false;
                if (display->fullscreen) returnToFullScreen(display);
                if (!display->closing) setSeen(display, true);
                pushEvent(EVENT_RESTORED, 0);
            }
            if (LOWORD(lParam) != display->clientWidth || HIWORD(lParam) != display->clientHeight) {
                display->clientWidth = LOWORD(lParam);
                display->clientHeight = HIWORD(lParam);
                if (display->shown && !display->closing) pushEvent(EVENT_RESIZED, 0);
            }
            return 0;
        case WM_ACTIVATE:
            // A borderless full screen stays as it is when another window takes the focus;
            // a mode of its own is handed back to the desktop.
            if (display->fullscreen && display->modeNeeded && !display->closing) {
                if (LOWORD(wParam) == WA_INACTIVE) {
                    // Another program has the focus: the desktop's mode for it, and the
                    // display out of the way, after the activation has run its course.
                    leaveMode(display);
                    ShowWindowAsync(window, SW_SHOWMINNOACTIVE);
                } else if (HIWORD(wParam) == 0) {
                    returnToFullScreen(display);
                }
            }
            break;
        case WM_GETMINMAXINFO:
            // A window of the screen's size has its frame reach past the screen; the
            // system would shrink it to the screen.
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMaxTrackSize = {0x7FFF, 0x7FFF};
            return 0;
        case WM_GETDPISCALEDSIZE: {
            // About to move to a monitor of another DPI: the window size whose client area
            // that DPI needs, so that the move below is the only resize.
            if (display->fullscreen) return FALSE;
            SIZE outer;
            const UINT dpi = static_cast<UINT>(wParam);
            if (!frameSizeAt(window, dpi, clientSizeAt(display, dpi), &outer)) return FALSE;
            *reinterpret_cast<SIZE*>(lParam) = outer;
            return TRUE;
        }
        case WM_DPICHANGED:
            changeDpi(display, LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_ENTERSIZEMOVE:
        case WM_ENTERMENULOOP:
            enterModalLoop(display);
            break;
        case WM_EXITSIZEMOVE:
        case WM_EXITMENULOOP:
            leaveModalLoop(display);
            break;
        case WM_TIMER:
            if (wParam != modalTimer) break;
            if (display->modalLoops > 0 && !display->minimised && !display->closing && services.modalFrame)
                services.modalFrame(services.modalUser);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool registerClass(HINSTANCE instance, int32_t iconId) {
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    // Own device context: the GL surface keeps its pixel format for the window's life.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = displayProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(iconId));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = className;
    return RegisterClassA(&windowClass) != 0;
}

// The window of the display, framed and centred or covering the monitor; null on failure.
HWND createWindow(PlatformDisplay* display, const PlatformDisplayRequest* request,
                  const MONITORINFOEXA& monitor, HINSTANCE instance) {
    const RECT& screen = monitor.rcMonitor;
    if (request->fullscreen) {
        // The minimise box has no button without a caption; it lets the taskbar minimise
        // and restore the display.
        return CreateWindowExA(WS_EX_APPWINDOW, className, request->caption,
                               WS_POPUP | WS_MINIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, screen.left,
                               screen.top, request->width, request->height, nullptr, nullptr, instance,
                               nullptr);
    }
    // A title bar and a system menu, but no sizing frame, minimise or maximise box.
    const DWORD style = (WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN) &
                        ~(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    const DWORD exStyle = WS_EX_APPWINDOW | WS_EX_CLIENTEDGE;
    // A window asked for at the monitor's whole size is in the monitor's pixels already.
    display->scaled =
        request->width < screen.right - screen.left || request->height < screen.bottom - screen.top;
    const SIZE client = clientSizeAt(display, display->dpi);
    const int32_t x = screen.left + (screen.right - screen.left - client.cx) / 2;
    const int32_t y = screen.top + (screen.bottom - screen.top - client.cy) / 2;
    RECT outer = {0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    HWND window = CreateWindowExA(exStyle, className, request->caption, style, x + outer.left, y + outer.top,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                  instance, nullptr);
    if (window) placeClientArea(window, x, y, client.cx, client.cy);
    return window;
}

// Presenting waits for the display's refresh where the driver offers swap control (interval
// 1), and never waits when unpaced (0). True when the interval 1 was taken.
bool setSwapInterval(HDC dc, bool paced) {
    typedef const char*(WINAPI * ExtensionsArb)(HDC);
    typedef const char*(WINAPI * ExtensionsExt)();
    typedef BOOL(WINAPI * SwapInterval)(int);
    const auto arb = reinterpret_cast<ExtensionsArb>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglGetExtensionsStringARB")));
    const auto ext = reinterpret_cast<ExtensionsExt>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglGetExtensionsStringEXT")));
    const char* extensions = arb ? arb(dc) : ext ? ext() : nullptr;
    // The name as a whole word: WGL_EXT_swap_control_tear contains it too.
    bool offered = false;
    constexpr char name[] = "WGL_EXT_swap_control";
    for (const char* at = extensions; at && (at = std::strstr(at, name)); at += sizeof name - 1) {
        const char after = at[sizeof name - 1];
        if ((at == extensions || at[-1] == ' ') && (after == ' ' || after == 0)) offered = true;
    }
    const auto setInterval =
        reinterpret_cast<SwapInterval>(reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT")));
    if (!offered || !setInterval) return false;
    return setInterval(paced ? 1 : 0) && paced;
}

int32_t openSteps(const PlatformDisplayRequest* request, PlatformDisplay* display, PlatformOpenTimes* times) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (platformFault("register") || !registerClass(instance, request->iconId)) return OPEN_FAILED_SYSTEM;
    display->classRegistered = true;

    MONITORINFOEXA monitor;
    display->monitor = startMonitor();
    if (!monitorInfo(display->monitor, &monitor)) return OPEN_FAILED_SYSTEM;
    std::snprintf(display->device, sizeof display->device, "%s", monitor.szDevice);
    display->dpi = monitorDpi(display->monitor);
    if (request->fullscreen) {
        if (platformFault("mode") || !enterMode(display)) return OPEN_FAILED_MODE;
        // A new mode sizes the monitor anew (and may move the ones beside it).
        if (!currentMonitor(display, &monitor)) return OPEN_FAILED_MODE;
        ShowCursor(FALSE);
        display->cursorHidden = true;
    }

    if (platformFault("window")) return OPEN_FAILED_WINDOW;
    display->window = createWindow(display, request, monitor, instance);
    if (!display->window) return OPEN_FAILED_WINDOW;
    if (times) times->window = platformCounter();

    if (platformFault("surface") || !(display->dc = GetDC(display->window))) return OPEN_FAILED_SURFACE;
    PIXELFORMATDESCRIPTOR format;
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = request->colourBits;
    format.cDepthBits = request->depthBits;
    format.iLayerType = PFD_MAIN_PLANE;
    const int index = platformFault("choose-format") ? 0 : ChoosePixelFormat(display->dc, &format);
    if (index == 0) return OPEN_FAILED_CHOOSE_FORMAT;
    if (platformFault("set-format") || !SetPixelFormat(display->dc, index, &format))
        return OPEN_FAILED_SET_FORMAT;
    if (platformFault("context") || !(display->context = wglCreateContext(display->dc)))
        return OPEN_FAILED_CONTEXT;
    if (platformFault("make-current") || !(display->current = wglMakeCurrent(display->dc, display->context)))
        return OPEN_FAILED_MAKE_CURRENT;
    if (times) times->context = platformCounter();
    display->presentWaits = setSwapInterval(display->dc, display->paced);

    ShowWindow(display->window, SW_SHOW);
    SetForegroundWindow(display->window);
    SetFocus(display->window);
    RECT client;
    if (GetClientRect(display->window, &client)) {
        display->clientWidth = client.right;
        display->clientHeight = client.bottom;
    }
    display->shown = true;
    if (!display->minimised) setSeen(display, true);
    if (times) times->shown = platformCounter();
    return OPEN_OK;
}

}  // namespace

bool platformStartVideo(char* reason, int32_t reasonCapacity) {
    // A GUI process on Windows always has its desktop: there is nothing to connect to.
    if (reason && reasonCapacity > 0) reason[0] = 0;
    return true;
}

void platformPreloadGl() {
    // opengl32 is linked in and loads the driver with the first context; nothing loads slowly
    // enough ahead of it to be worth a thread.
}

bool platformScreenSize(int32_t* width, int32_t* height) {
    MONITORINFOEXA info;
    *width = 0;
    *height = 0;
    if (!monitorInfo(startMonitor(), &info)) return false;
    *width = info.rcMonitor.right - info.rcMonitor.left;
    *height = info.rcMonitor.bottom - info.rcMonitor.top;
    return *width > 0 && *height > 0;
}

int32_t platformOpenDisplay(const PlatformDisplayRequest* request, PlatformDisplay** display,
                            PlatformOpenTimes* times) {
    *display = nullptr;
    if (services.open) return OPEN_FAILED_SYSTEM;
    services.display = PlatformDisplay{};
    services.display.fullscreen = request->fullscreen != 0;
    services.display.width = request->width;
    services.display.height = request->height;
    services.head = services.count = 0;
    services.display.paced = request->unpaced == 0;
    services.open = true;
    *display = &services.display;
    const int32_t step = openSteps(request, &services.display, times);
    if (step == OPEN_FAILED_SYSTEM || step == OPEN_FAILED_MODE) {
        // Nothing is left of it: after a refused mode the caller may open a window at once.
        platformCloseDisplay(*display);
        *display = nullptr;
    }
    return step;
}

uint32_t platformCloseDisplay(PlatformDisplay* display) {
    if (!display || display != &services.display || !services.open) return 0;
    display->closing = true;
    uint32_t failed = 0;
    if (display->modalLoops > 0) KillTimer(display->window, modalTimer);
    setSeen(display, false);
    leaveMode(display);
    if (display->cursorHidden) ShowCursor(TRUE);
    // Each release is tried for real; a forced failure only reports it.
    if (display->current && (!wglMakeCurrent(nullptr, nullptr) || platformFault("release-current")))
        failed |= CLOSE_FAILED_RELEASE_CURRENT;
    if (display->context && (!wglDeleteContext(display->context) || platformFault("delete-context")))
        failed |= CLOSE_FAILED_DELETE_CONTEXT;
    if (display->dc && (!ReleaseDC(display->window, display->dc) || platformFault("release-surface")))
        failed |= CLOSE_FAILED_RELEASE_SURFACE;
    if (display->window) {
        RECT outer;
        if (GetWindowRect(display->window, &outer)) {
            services.place = {(outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2};
            services.placed = true;
        }
        if (!DestroyWindow(display->window) || platformFault("destroy-window"))
            failed |= CLOSE_FAILED_DESTROY_WINDOW;
    }
    if (display->classRegistered &&
        (!UnregisterClassA(className, GetModuleHandleA(nullptr)) || platformFault("unregister")))
        failed |= CLOSE_FAILED_SYSTEM;
    services.display = PlatformDisplay{};
    services.open = false;
    services.head = services.count = 0;  // its events are never delivered
    return failed;
}

void platformPresent(PlatformDisplay* display) {
    if (display && display->dc) SwapBuffers(display->dc);
}

bool platformPresentWaits(PlatformDisplay* display) {
    return display && display->presentWaits;
}

int32_t platformRefreshRate(PlatformDisplay* display) {
    // The monitor the window is on now (it may have been moved to another since it opened).
    MONITORINFOEXA monitor;
    if (!display || !display->window ||
        !monitorInfo(MonitorFromWindow(display->window, MONITOR_DEFAULTTONEAREST), &monitor))
        return 0;
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return 0;
    // 0 and 1 stand for the hardware's default rate, which the system does not name.
    return mode.dmDisplayFrequency > 1 ? static_cast<int32_t>(mode.dmDisplayFrequency) : 0;
}

void platformDisplaySize(PlatformDisplay* display, int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    RECT client;
    if (!display || !display->window || !GetClientRect(display->window, &client)) return;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
}

int32_t platformOpenDisplayCount() {
    return services.open ? 1 : 0;
}

bool platformNextEvent(PlatformEvent* event) {
    for (int32_t taken = 0; services.count == 0 && taken < messagesPerCall; ++taken) {
        MSG message;
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) break;
        if (message.message == WM_QUIT) {
            // Someone asked the program to end: the display closes as if its user asked.
            if (services.open) pushEvent(EVENT_CLOSE, 0);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (services.count == 0) return false;
    *event = services.queue[services.head];
    services.head = (services.head + 1) % queueCapacity;
    --services.count;
    return true;
}

bool platformWaitEvent(PlatformEvent* event, int32_t timeoutMs) {
    const int64_t frequency = platformCounterFrequency();
    const int64_t end = platformCounter() + frequency * (timeoutMs > 0 ? timeoutMs : 0) / 1000;
    for (;;) {
        if (platformNextEvent(event)) return true;
        const int64_t now = platformCounter();
        if (now >= end) return false;
        // Messages that bring no event (a mouse move) end the wait; the rest is waited again.
        // Messages still queued (more than one pass takes) end it at once rather than wait
        // behind the timeout, as would those the system counts as seen already.
        const DWORD left = static_cast<DWORD>((end - now) * 1000 / frequency) + 1;
        if (MsgWaitForMultipleObjectsEx(0, nullptr, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_TIMEOUT)
            return platformNextEvent(event);
    }
}

void platformSetModalFrame(void (*frame)(void* user), void* user) {
    services.modalFrame = frame;
    services.modalUser = user;
}

int32_t platformMessageBox(const char* text, const char* caption, int32_t style) {
    if (platformHooks.message) {
        const int32_t answer = platformHooks.message(text, caption, style);
        if (answer >= 0) return answer;
    }
    // The style values are the system's own: MB_YESNO and the MB_ICON* flags.
    const bool question = (style & 0x0F) == MESSAGE_YES_NO;
    const int answer = MessageBoxA(nullptr, text, caption, static_cast<UINT>(style));
    if (answer == 0) {
        // No box could be shown: the user still learns what happened.
        std::fprintf(stderr, "%s: %s (no message box: error %lu; answer %s)\n", caption, text, GetLastError(),
                     question ? "No" : "OK");
        return question ? ANSWER_NO : ANSWER_OK;
    }
    if (answer == IDYES || answer == IDNO || answer == IDOK) return answer;
    // Closed without a button (Escape on a Yes/No box gives the cancel answer): not a Yes.
    return question ? ANSWER_NO : ANSWER_OK;
}

void platformShutdown() {
    if (services.open) platformCloseDisplay(&services.display);
    services = DisplayServices{};
}

void platformSetProbe(const PlatformProbe*) {
    // A desktop window has no watchers to publish to: tests read the screen and the sound.
}
