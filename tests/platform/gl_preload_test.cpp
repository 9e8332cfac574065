// The GL driver loaded while the program waits for its first answer: with the preload the
// driver is in the process before any window exists, stays there once the first window has
// loaded GL itself, and a window made at once (a question answered before the load ended)
// still gets a working context.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <link.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/window.h"

namespace {

// The file name of a loaded GL driver (Mesa's are named *_dri.so), or "" when none is loaded.
std::string loadedDriver() {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "_dri.so")) *static_cast<std::string*>(data) = name;
            return 0;
        },
        &found);
    return found;
}

int32_t quietProc(PlatformWindow*, const PlatformEvent*) {
    return 0;
}

// A window with a current GL context, as the intro makes its display; the renderer's name.
std::string drawOnNewWindow() {
    EXPECT_TRUE(platformRegisterClass("preloadtest", 220, quietProc));
    PlatformWindow* window = platformCreateWindow("preloadtest", "preload", WINDOW_FRAMED, 0, 0, 64, 48);
    EXPECT_NE(window, nullptr);
    if (!window) return "";
    PlatformSurface* surface = platformGetSurface(window);
    const PlatformPixelFormat format = {1, 1, 32, 16};
    EXPECT_TRUE(platformSetPixelFormat(surface, platformChoosePixelFormat(surface, &format)));
    PlatformGlContext* context = platformCreateContext(surface);
    EXPECT_TRUE(platformMakeCurrent(surface, context));
    const GLubyte* renderer = glGetString(GL_RENDERER);
    std::string name = renderer ? reinterpret_cast<const char*>(renderer) : "";
    platformMakeCurrent(nullptr, nullptr);
    platformDeleteContext(context);
    platformReleaseSurface(window, surface);
    platformDestroyWindow(window);
    platformUnregisterClass("preloadtest");
    return name;
}

TEST(GlPreload, LoadsTheDriverBeforeAnyWindowAndKeepsItForTheFirst) {
    ASSERT_TRUE(platformStartVideo(nullptr, 0));
    ASSERT_EQ(loadedDriver(), "") << "nothing should have loaded the driver yet";
    platformPreloadGl();
    // The load runs on a helper thread; a person reading the question gives it this long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (loadedDriver().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string driver = loadedDriver();
    ASSERT_NE(driver, "") << "no GL driver loaded within 30 s of the preload, with no window";

    EXPECT_NE(drawOnNewWindow(), "");
    // The preload's connection is closed by now; the driver stays for the program's windows.
    EXPECT_EQ(loadedDriver(), driver);
    platformShutdown();
}

TEST(GlPreload, AWindowMadeAtOnceWaitsForTheLoadAndDraws) {
    ASSERT_TRUE(platformStartVideo(nullptr, 0));
    platformPreloadGl();
    platformPreloadGl();  // a second call starts nothing more
    EXPECT_NE(drawOnNewWindow(), "");
    EXPECT_NE(loadedDriver(), "");
    platformShutdown();
}

TEST(GlPreload, ShutDownWithoutAWindowEndsTheLoadCleanly) {
    ASSERT_TRUE(platformStartVideo(nullptr, 0));
    platformPreloadGl();
    platformShutdown();
    // Video can come up again and a window still gets GL after the interrupted preload.
    ASSERT_TRUE(platformStartVideo(nullptr, 0));
    EXPECT_NE(drawOnNewWindow(), "");
    platformShutdown();
}

}  // namespace
