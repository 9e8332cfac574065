// The GL driver loaded while the program waits for its first answer. The load starts when
// the process forks (SDL forks to show its message box) and never before, a later fork waits
// for it, the driver is in the process before any window exists and stays once the first
// window has loaded GL itself, and a window made at once (a question answered before the load
// ended) still gets a working context.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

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

// What SDL does to show a message box: a copy of the process, which here ends at once.
void forkAndReap() {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
}

bool driverLoadsWithin(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (loadedDriver().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !loadedDriver().empty();
}

// A display with a current GL context, as the intro makes it; the renderer's name.
std::string drawOnNewDisplay() {
    const PlatformDisplayRequest request = {"preload", 64, 48, 0, 220, 32, 16, 0};
    PlatformDisplay* display = nullptr;
    EXPECT_EQ(platformOpenDisplay(&request, &display, nullptr), OPEN_OK);
    const GLubyte* renderer = display ? glGetString(GL_RENDERER) : nullptr;
    std::string name = renderer ? reinterpret_cast<const char*>(renderer) : "";
    EXPECT_EQ(platformCloseDisplay(display), 0u);
    return name;
}

TEST(GlPreload, LoadsTheDriverOnceTheBoxIsForkedAndKeepsItForTheFirstWindow) {
    ASSERT_TRUE(platformStartVideo(nullptr, 0));
    ASSERT_EQ(loadedDriver(), "") << "nothing should have loaded the driver yet";
    platformPreloadGl();
    // Nothing runs beside the main thread until the box's copy of the process exists.
    EXPECT_FALSE(driverLoadsWithin(std::chrono::milliseconds(300))) << "the load started before a fork";
    forkAndReap();
    // The load runs on a helper thread; a person reading the question gives it this long.
    const bool loaded = driverLoadsWithin(std::chrono::seconds(30));
    ASSERT_TRUE(loaded) << "no GL driver loaded within 30 s of the fork, with no window";
    const std::string driver = loadedDriver();

    EXPECT_NE(drawOnNewDisplay(), "");
    // The preload's connection is closed by now; the driver stays for the program's windows.
    EXPECT_EQ(loadedDriver(), driver);
    platformShutdown();
}

TEST(GlPreload, AForkWhileTheLoadRunsWaitsForItToEnd) {
    ASSERT_TRUE(platformStartVideo(nullptr, 0));
    platformPreloadGl();
    forkAndReap();  // starts the load
    forkAndReap();  // must not copy the process while the load is under way
    EXPECT_NE(loadedDriver(), "") << "the second fork went ahead before the load had ended";
    platformShutdown();
}

TEST(GlPreload, AWindowMadeAtOnceWaitsForTheLoadAndDraws) {
    ASSERT_TRUE(platformStartVideo(nullptr, 0));
    platformPreloadGl();
    platformPreloadGl();  // a second call starts nothing more
    forkAndReap();
    EXPECT_NE(drawOnNewDisplay(), "");
    EXPECT_NE(loadedDriver(), "");
    platformShutdown();
}

TEST(GlPreload, ShutDownWithoutAWindowEndsTheLoadCleanly) {
    ASSERT_TRUE(platformStartVideo(nullptr, 0));
    platformPreloadGl();
    forkAndReap();
    platformShutdown();
    // Video can come up again and a window still gets GL after the interrupted preload.
    ASSERT_TRUE(platformStartVideo(nullptr, 0));
    EXPECT_NE(drawOnNewDisplay(), "");
    platformShutdown();
}

}  // namespace
