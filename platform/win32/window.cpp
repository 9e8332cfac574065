// The display services on the Windows API itself: a window class and window procedure of this
// backend's own, which turn the system's messages into the interface's events in a small queue;
// the display mode, WGL, message boxes and the monitors.
//
// How the system's behaviour maps onto the interface:
// - A framed window has a title bar and a system menu but no sizing frame and no minimise or
//   maximise box; its client area is exactly the size asked for, centred on the monitor. The
//   frame's size is measured on the window itself once it exists, since it depends on the
//   monitor's DPI (the program is per-monitor DPI aware through its manifest) and on the
//   system's theme.
// - Full screen changes the display mode of one monitor (the one the display starts on, see
//   startMonitor) and covers that monitor with a popup window. When the display loses the
//   focus (Alt+Tab, the Windows key), the desktop gets its own mode back and the window is
//   minimised; when it comes back, so do the mode and the window. The shell sees the
//   minimise and the restore as events.
// - Alt and F10 never enter the menu: the system's keyboard menu command is swallowed, while
//   Alt+F4 goes the system's own way (a close command, then WM_CLOSE, our EVENT_CLOSE).
// - While a display is open the system keeps the monitor on (no dimming, no sleep of the
//   display), and the screen saver and monitor power-down commands are refused.
#include "platform/window.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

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
    bool modeChanged;   // the monitor runs in the display's mode, not the desktop's
    bool cursorHidden;  // ShowCursor(FALSE) was called once for this display
    bool minimised;
    bool closing;       // messages sent while the display is torn down change nothing
    bool presentWaits;  // the driver took a swap interval of 1
    int32_t width;
    int32_t height;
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

// The display's mode on its monitor: the size asked for at 32 bits per pixel.
bool enterMode(PlatformDisplay* display) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(display->width);
    mode.dmPelsHeight = static_cast<DWORD>(display->height);
    mode.dmBitsPerPel = 32;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    display->modeChanged = ChangeDisplaySettingsExA(display->device, &mode, nullptr, CDS_FULLSCREEN,
                                                    nullptr) == DISP_CHANGE_SUCCESSFUL;
    return display->modeChanged;
}

void leaveMode(PlatformDisplay* display) {
    if (!display->modeChanged) return;
    ChangeDisplaySettingsExA(display->device, nullptr, nullptr, 0, nullptr);
    display->modeChanged = false;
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
                case SC_SCREENSAVE:
                case SC_MONITORPOWER:
                    return 0;
                default:
                    break;
            }
            break;
        case WM_CLOSE:
            pushEvent(EVENT_CLOSE, 0);
            return 0;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED && !display->minimised) {
                display->minimised = true;
                pushEvent(EVENT_MINIMISED, 0);
            } else if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) && display->minimised) {
                display->minimised = false;
                if (display->fullscreen) returnToFullScreen(display);
                pushEvent(EVENT_RESTORED, 0);
            }
            return 0;
        case WM_ACTIVATE:
            if (display->fullscreen && !display->closing) {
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
        case WM_DPICHANGED:
            // Moved to a monitor of another scale: the client area keeps its pixels, the
            // frame takes the new scale. A full-screen display stays where it is.
            if (!display->fullscreen) {
                const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
                SetWindowPos(window, nullptr, suggested->left, suggested->top,
                             suggested->right - suggested->left, suggested->bottom - suggested->top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
                POINT origin = {0, 0};
                ClientToScreen(window, &origin);
                placeClientArea(window, origin.x, origin.y, display->width, display->height);
            }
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
HWND createWindow(const PlatformDisplayRequest* request, const MONITORINFOEXA& monitor, HINSTANCE instance) {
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
    const int32_t x = screen.left + (screen.right - screen.left - request->width) / 2;
    const int32_t y = screen.top + (screen.bottom - screen.top - request->height) / 2;
    RECT outer = {0, 0, request->width, request->height};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    HWND window = CreateWindowExA(exStyle, className, request->caption, style, x + outer.left, y + outer.top,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                  instance, nullptr);
    if (window) placeClientArea(window, x, y, request->width, request->height);
    return window;
}

int32_t openSteps(const PlatformDisplayRequest* request, PlatformDisplay* display, PlatformOpenTimes* times) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (platformFault("register") || !registerClass(instance, request->iconId)) return OPEN_FAILED_SYSTEM;
    display->classRegistered = true;

    MONITORINFOEXA monitor;
    display->monitor = startMonitor();
    if (!monitorInfo(display->monitor, &monitor)) return OPEN_FAILED_SYSTEM;
    std::snprintf(display->device, sizeof display->device, "%s", monitor.szDevice);
    if (request->fullscreen) {
        if (platformFault("mode") || !enterMode(display)) return OPEN_FAILED_MODE;
        // The new mode sizes the monitor anew (and may move the ones beside it).
        if (!currentMonitor(display, &monitor)) return OPEN_FAILED_MODE;
        ShowCursor(FALSE);
        display->cursorHidden = true;
    }

    if (platformFault("window")) return OPEN_FAILED_WINDOW;
    display->window = createWindow(request, monitor, instance);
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
    // Presenting waits for the display's refresh where the driver offers the extension.
    typedef BOOL(WINAPI * SwapInterval)(int);
    const auto setInterval =
        reinterpret_cast<SwapInterval>(reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT")));
    display->presentWaits = setInterval && setInterval(request->unpaced ? 0 : 1) && !request->unpaced;

    ShowWindow(display->window, SW_SHOW);
    SetForegroundWindow(display->window);
    SetFocus(display->window);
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
    services.open = true;
    // The monitor stays on while the show runs, whatever the idle time set.
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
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
    SetThreadExecutionState(ES_CONTINUOUS);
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
    if (!display || !display->window) return 0;
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(display->device, ENUM_CURRENT_SETTINGS, &mode)) return 0;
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
        const DWORD left = static_cast<DWORD>((end - now) * 1000 / frequency) + 1;
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT) == WAIT_TIMEOUT) {
            return platformNextEvent(event);
        }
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
