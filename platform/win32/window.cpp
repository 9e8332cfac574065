// The windowing services on the Windows API itself: real window classes with one native
// window procedure that turns messages into our events, the system's message queue, frames
// drawn by the system, display-mode changes, message boxes and WGL.
//
// What differs from the SDL backend, on purpose:
// - (x, y) of platformCreateWindow is the outer corner of the window, and its size comes from
//   AdjustWindowRectEx over a client rectangle that starts at (2, 2) for a framed window. The
//   rectangle is adjusted for a sizable frame, while the window is created without one: the
//   two pixels make up for the thinner fixed frame, so the client area comes out width x
//   height on the classic frame metrics. Full screen is a popup at (0, 0) in the mode set.
// - Every message taken off the queue is an event; the ones the program has no name for have
//   kind 0 and go to the system's own procedure when dispatched. `param` is the message's
//   wParam whatever the message, since the exit code is the wParam of the last message.
// - System keys, and every message the program does not handle, go to DefWindowProcA with
//   the message as it came, so Alt+F4 closes the window as the system does it.
// - Screen saver and monitor power-down are refused for the program's windows.
#include "platform/window.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/faults.h"

struct PlatformSurface {
    PlatformWindow* window;
    HDC dc;
    PIXELFORMATDESCRIPTOR format;  // the one asked for last, handed to SetPixelFormat
};

struct PlatformWindow {
    HWND hwnd;
    int32_t classIndex;
    PlatformSurface surface;
};

struct PlatformGlContext {
    HGLRC rc;
};

namespace {

constexpr int32_t classCapacity = 4;

struct WindowClass {
    char name[32];
    PlatformWindowProc proc;
};

// The message the native procedure is handling now, so that our default procedure can hand
// exactly that message to the system. Procedures nest (the system sends messages from
// inside DefWindowProcA), so each call keeps the outer one and puts it back.
struct NativeMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const PlatformEvent* event;
};

// Everything the windowing services hold, in one record.
struct WindowingState {
    WindowClass classes[classCapacity];
    int32_t liveWindows;
    const NativeMessage* current;
    // The message platformPollEvent took last, until platformDispatchEvent hands it on.
    MSG polled;
    bool polledWaiting;
};

WindowingState windowing = {};

int32_t findClass(const char* name) {
    for (int32_t i = 0; i < classCapacity; ++i)
        if (windowing.classes[i].proc && std::strcmp(windowing.classes[i].name, name) == 0) return i;
    return -1;
}

PlatformWindow* windowOf(HWND hwnd) {
    return hwnd ? reinterpret_cast<PlatformWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)) : nullptr;
}

// The event a message stands for; kind 0 for a message the program has no name for.
PlatformEvent eventOf(HWND hwnd, UINT message, WPARAM wParam) {
    PlatformEvent event = {};
    event.window = windowOf(hwnd);
    event.param = static_cast<int32_t>(wParam);
    switch (message) {
        case WM_ACTIVATE:
            event.kind = EVENT_ACTIVATE;
            event.minimised = HIWORD(wParam) != 0 ? 1 : 0;
            break;
        case WM_CLOSE:
            event.kind = EVENT_CLOSE;
            break;
        case WM_KEYDOWN:
            event.kind = EVENT_KEY_DOWN;
            break;
        case WM_KEYUP:
            event.kind = EVENT_KEY_UP;
            break;
        case WM_SYSKEYDOWN:
            event.kind = EVENT_SYSTEM_KEY_DOWN;
            break;
        case WM_SYSKEYUP:
            event.kind = EVENT_SYSTEM_KEY_UP;
            break;
        case WM_QUIT:
            event.kind = EVENT_QUIT;
            event.window = nullptr;
            break;
        default:
            break;
    }
    return event;
}

LRESULT CALLBACK nativeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // The window record rides in with the creation parameters.
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    PlatformWindow* window = windowOf(hwnd);
    if (message == WM_SYSCOMMAND) {
        const WPARAM command = wParam & 0xFFF0;
        if (command == SC_SCREENSAVE || command == SC_MONITORPOWER) return 0;
    }
    const PlatformEvent event = eventOf(hwnd, message, wParam);
    if (!window || event.kind == 0 || window->classIndex < 0 || !windowing.classes[window->classIndex].proc)
        return DefWindowProcA(hwnd, message, wParam, lParam);

    const NativeMessage native = {hwnd, message, wParam, lParam, &event};
    const NativeMessage* outer = windowing.current;
    windowing.current = &native;
    const int32_t result = windowing.classes[window->classIndex].proc(window, &event);
    windowing.current = outer;
    return result;
}

HINSTANCE programInstance() {
    return GetModuleHandleA(nullptr);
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
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
    if (*width > 0 && *height > 0) return true;
    *width = 0;
    *height = 0;
    return false;
}

bool platformChangeDisplayMode(int32_t width, int32_t height, int32_t bits) {
    if (platformFault("mode")) return false;
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void platformRestoreDisplayMode() {
    ChangeDisplaySettingsA(nullptr, 0);
}

bool platformPollEvent(PlatformEvent* event) {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
    *event = eventOf(message.hwnd, message.message, message.wParam);
    windowing.polled = message;
    windowing.polledWaiting = message.message != WM_QUIT;
    return true;
}

int32_t platformDispatchEvent(const PlatformEvent* event) {
    if (windowing.polledWaiting) {
        // The message just polled: the system translates keys into characters and calls the
        // window's procedure, as for any message.
        windowing.polledWaiting = false;
        TranslateMessage(&windowing.polled);
        return static_cast<int32_t>(DispatchMessageA(&windowing.polled));
    }
    // An event made by the caller itself: straight to its window's procedure.
    if (!event->window) return 0;
    const int32_t index = event->window->classIndex;
    if (index < 0 || !windowing.classes[index].proc) return platformDefaultEventProc(event->window, event);
    return windowing.classes[index].proc(event->window, event);
}

int32_t platformDefaultEventProc(PlatformWindow* window, const PlatformEvent* event) {
    const NativeMessage* native = windowing.current;
    if (native && native->event == event)
        return static_cast<int32_t>(
            DefWindowProcA(native->hwnd, native->message, native->wParam, native->lParam));
    // An event that came with no message: Alt+F4 still asks the window to close.
    if (window && event->kind == EVENT_SYSTEM_KEY_DOWN && event->param == KEY_F4)
        PostMessageA(window->hwnd, WM_CLOSE, 0, 0);
    return 0;
}

void platformPostQuit(int32_t exitCode) {
    PostQuitMessage(exitCode);
}

bool platformRegisterClass(const char* name, int32_t iconId, PlatformWindowProc proc) {
    if (platformFault("register") || !proc || std::strlen(name) >= sizeof(WindowClass::name)) return false;
    if (findClass(name) >= 0) return false;
    for (WindowClass& entry : windowing.classes) {
        if (entry.proc) continue;
        WNDCLASSA windowClass;
        std::memset(&windowClass, 0, sizeof windowClass);
        // Own device context: the GL surface keeps its pixel format for the window's life.
        windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
        windowClass.lpfnWndProc = nativeProc;
        windowClass.hInstance = programInstance();
        windowClass.hIcon = LoadIconA(windowClass.hInstance, MAKEINTRESOURCEA(iconId));
        windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        windowClass.lpszClassName = name;
        if (!RegisterClassA(&windowClass)) return false;
        std::snprintf(entry.name, sizeof entry.name, "%s", name);
        entry.proc = proc;
        return true;
    }
    return false;
}

bool platformUnregisterClass(const char* name) {
    const int32_t index = findClass(name);
    if (platformFault("unregister") || index < 0) return false;
    const bool unregistered = UnregisterClassA(name, programInstance()) != 0;
    windowing.classes[index] = {};
    return unregistered;
}

PlatformWindow* platformCreateWindow(const char* className, const char* title, int32_t style, int32_t x,
                                     int32_t y, int32_t width, int32_t height) {
    const int32_t index = findClass(className);
    if (platformFault("window") || index < 0) return nullptr;
    PlatformWindow* window = new (std::nothrow) PlatformWindow{};
    if (!window) return nullptr;
    window->classIndex = index;
    window->surface.window = window;

    const bool fullscreen = style == WINDOW_FULLSCREEN;
    const LONG margin = fullscreen ? 0 : 2;
    RECT rect = {margin, margin, width, height};
    const DWORD exStyle = fullscreen ? WS_EX_APPWINDOW : WS_EX_APPWINDOW | WS_EX_CLIENTEDGE;
    const DWORD frameStyle = fullscreen ? WS_POPUP : WS_OVERLAPPEDWINDOW;
    AdjustWindowRectEx(&rect, frameStyle, FALSE, exStyle);
    // A title bar and a system menu, but no resizing, minimise or maximise box.
    const DWORD windowStyle =
        (frameStyle | WS_CLIPSIBLINGS | WS_CLIPCHILDREN) & ~(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    window->hwnd = CreateWindowExA(exStyle, className, title, windowStyle, x, y, rect.right - rect.left,
                                   rect.bottom - rect.top, nullptr, nullptr, programInstance(), window);
    if (!window->hwnd) {
        delete window;
        return nullptr;
    }
    ++windowing.liveWindows;
    return window;
}

void platformShowWindow(PlatformWindow* window) {
    if (!window) return;
    ShowWindow(window->hwnd, SW_SHOW);
    SetForegroundWindow(window->hwnd);
    SetFocus(window->hwnd);
}

bool platformDestroyWindow(PlatformWindow* window) {
    if (!window) return false;
    const bool failed = platformFault("destroy-window");
    const bool destroyed = DestroyWindow(window->hwnd) != 0;
    // Messages still queued for it name a window that no longer exists; the system drops
    // them on its own, and the one just polled must not reach the record either.
    if (windowing.polledWaiting && windowing.polled.hwnd == window->hwnd) windowing.polledWaiting = false;
    delete window;
    --windowing.liveWindows;
    return destroyed && !failed;
}

void platformWindowClientSize(PlatformWindow* window, int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    RECT client;
    if (!window || !GetClientRect(window->hwnd, &client)) return;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
}

int32_t platformLiveWindowCount() {
    return windowing.liveWindows;
}

PlatformSurface* platformGetSurface(PlatformWindow* window) {
    if (platformFault("surface") || !window) return nullptr;
    window->surface.dc = GetDC(window->hwnd);
    return window->surface.dc ? &window->surface : nullptr;
}

bool platformReleaseSurface(PlatformWindow* window, PlatformSurface* surface) {
    if (platformFault("release-surface") || !window || surface != &window->surface) return false;
    const bool released = ReleaseDC(window->hwnd, surface->dc) == 1;
    surface->dc = nullptr;
    return released;
}

int32_t platformChoosePixelFormat(PlatformSurface* surface, const PlatformPixelFormat* format) {
    if (platformFault("choose-format") || !surface) return 0;
    PIXELFORMATDESCRIPTOR& wanted = surface->format;
    std::memset(&wanted, 0, sizeof wanted);
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (format->doubleBuffer ? PFD_DOUBLEBUFFER : 0);
    wanted.iPixelType = format->rgba ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
    wanted.cColorBits = format->colourBits;
    wanted.cDepthBits = format->depthBits;
    wanted.iLayerType = PFD_MAIN_PLANE;
    return ChoosePixelFormat(surface->dc, &wanted);
}

bool platformSetPixelFormat(PlatformSurface* surface, int32_t index) {
    if (platformFault("set-format") || !surface) return false;
    return SetPixelFormat(surface->dc, index, &surface->format) != 0;
}

PlatformGlContext* platformCreateContext(PlatformSurface* surface) {
    if (platformFault("context") || !surface) return nullptr;
    HGLRC rc = wglCreateContext(surface->dc);
    if (!rc) return nullptr;
    PlatformGlContext* context = new (std::nothrow) PlatformGlContext{rc};
    if (!context) wglDeleteContext(rc);
    return context;
}

bool platformMakeCurrent(PlatformSurface* surface, PlatformGlContext* context) {
    if (!surface && !context) {
        if (platformFault("release-current")) return false;
        return wglMakeCurrent(nullptr, nullptr) != 0;
    }
    if (platformFault("make-current") || !surface || !context) return false;
    return wglMakeCurrent(surface->dc, context->rc) != 0;
}

bool platformDeleteContext(PlatformGlContext* context) {
    if (!context) return false;
    const bool failed = platformFault("delete-context");
    const bool deleted = wglDeleteContext(context->rc) != 0;
    delete context;
    return deleted && !failed;
}

void platformSwapBuffers(PlatformSurface* surface) {
    if (surface && surface->dc) SwapBuffers(surface->dc);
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
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return question ? ANSWER_NO : ANSWER_OK;
    }
    if (answer == IDYES || answer == IDNO || answer == IDOK) return answer;
    // Closed without a button (Escape on a Yes/No box gives the cancel answer): not a Yes.
    return question ? ANSWER_NO : ANSWER_OK;
}

void platformShowCursor(bool visible) {
    ShowCursor(visible ? TRUE : FALSE);
}

void platformShutdown() {
    windowing = WindowingState{};
}
