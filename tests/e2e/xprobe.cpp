// A small X client for the end-to-end scripts: what xdotool and xwininfo do not offer.
//   xprobe close WINDOW    asks the window to close as a window manager's close box does
//                          (WM_DELETE_WINDOW), without destroying it
//   xprobe cursor          prints how many pixels of the pointer's current image are not
//                          fully transparent (0 while a program hides the cursor)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int closeWindow(Display* display, Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(display, window, False, NoEventMask, &event)) return 1;
    XSync(display, False);
    return 0;
}

int printCursor(Display* display) {
    int eventBase, errorBase;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) return 1;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return 1;
    long opaque = 0;
    for (long i = 0; i < static_cast<long>(image->width) * image->height; ++i)
        if ((image->pixels[i] >> 24) & 0xFF) ++opaque;
    std::printf("%ld\n", opaque);
    XFree(image);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display || argc < 2) {
        std::fprintf(stderr, "usage: xprobe close WINDOW | cursor (needs DISPLAY)\n");
        return 2;
    }
    int status = 2;
    if (std::strcmp(argv[1], "close") == 0 && argc == 3)
        status = closeWindow(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    else if (std::strcmp(argv[1], "cursor") == 0)
        status = printCursor(display);
    XCloseDisplay(display);
    return status;
}
