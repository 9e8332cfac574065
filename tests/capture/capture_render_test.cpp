// The capture tool's pictures against the intro's own: the tool runs with no X server and
// writes PNG frames; here the intro's GL set-up and frame driver draw the same show times into
// a real window (as the intro's display does, under Xvfb), fed by the same time line. Boot
// screen, noise bands, the order-0 flash and the tunnel's first frames must match pixel for
// pixel: the headless context draws as the intro's window does.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "shell/gl_state.h"
#include "show/frame.h"
#include "show/layout.h"
#include "show/show_state.h"
#include "tests/support/gl_window.h"
#include "tools/capture/timeline.h"

namespace {

constexpr int width = 640, height = 480, fps = 60;

std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

// The window's picture, rows from the top, red, green, blue.
std::vector<uint8_t> readWindow() {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::vector<uint8_t> top(rgb.size());
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) std::copy_n(&rgb[(height - 1 - y) * row], row, &top[y * row]);
    return top;
}

TEST(CaptureRender, FramesEqualTheIntrosWindowAtTheSameShowTime) {
    char folder[] = "/tmp/capture_render_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    // The tool with no display at all.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" CAPTURE_PATH
                                "' --size 640x480 --fps 60 --seconds 5 --frames '" +
                                dir + "/frames' 2>'" + dir + "/capture.txt'";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir + "/capture.txt").data();

    const uint8_t* tune;
    uint32_t tuneSize;
    ASSERT_TRUE(platformFindResource(313, RESOURCE_DATA, &tune, &tuneSize));
    static Timeline timeline;
    ASSERT_TRUE(buildTimeline(tune, tuneSize, 0, 5.0, fps, &timeline));

    // The intro's display creation, at the capture's size.
    GlWindow window(width, height);
    ASSERT_TRUE(window.ok());
    show.windowWidth = width;
    show.windowHeight = height;
    computeScreenLayout(width, height);
    setPerspective(width, height);
    ASSERT_TRUE(initGl(0));
    installCaptureSources(&timeline);

    struct Moment {
        int64_t frame;
        const char* what;
    };
    const Moment moments[] = {{30, "boot screen"},
                              {120, "boot screen with noise bands"},
                              {181, "the order-0 flash at the music's start"},
                              {290, "the tunnel's first second"}};
    size_t next = 0;
    for (int64_t k = 0; next < std::size(moments); ++k) {
        setCaptureFrame(k);
        drawFrame();
        if (k != moments[next].frame) continue;
        const std::vector<uint8_t> intro = readWindow();
        char name[64];
        std::snprintf(name, sizeof name, "/frames/frame_%06lld", static_cast<long long>(k));
        const std::string png = dir + name + ".png", raw = dir + name + ".rgb";
        const std::string decode =
            "ffmpeg -v error -y -i '" + png + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'";
        ASSERT_EQ(std::system(decode.c_str()), 0);
        const std::vector<uint8_t> captured = readFile(raw);
        ASSERT_EQ(captured.size(), intro.size()) << moments[next].what;
        size_t differing = 0;
        for (size_t i = 0; i < intro.size(); i += 3)
            differing +=
                intro[i] != captured[i] || intro[i + 1] != captured[i + 1] || intro[i + 2] != captured[i + 2];
        EXPECT_EQ(differing, 0u) << moments[next].what << " (frame " << k << ")";
        if (differing) {
            // Kept beside the captured frame for a look: raw 640 x 480 RGB.
            FILE* f = std::fopen((raw + ".intro").c_str(), "wb");
            std::fwrite(intro.data(), 1, intro.size(), f);
            std::fclose(f);
        }
        ++next;
    }
    // A failure leaves the folder with both pictures.
    if (!HasFailure()) std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
