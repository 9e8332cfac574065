// The capture tool's pictures against the intro's own: the tool runs with no X server and
// writes PNG frames; here the intro's GL set-up and frame driver draw the same show times into
// a real window (as the intro's display does, under Xvfb), fed by the same time line. Boot
// screen, noise bands, the order-0 flash and the tunnel's first frames must match pixel for
// pixel: the headless context draws as the intro's window does. And the tool at one frame a
// second against itself at 60: the same scene at the same seconds.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "show/gl_state.h"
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

// Runs the tool with no display into `dir`/frames; empty when it succeeded, else what it said.
std::string captureFrames(const std::string& dir, const char* options) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" CAPTURE_PATH "' " +
                                std::string(options) + " --frames '" + dir + "/frames' 2>'" + dir +
                                "/capture.txt'";
    if (std::system(command.c_str()) == 0) return "";
    const std::vector<uint8_t> said = readFile(dir + "/capture.txt");
    return "capture " + std::string(options) + ": " + std::string(said.begin(), said.end());
}

// Frame `k` of the PNG files in `dir`/frames, rows from the top, red, green, blue; empty when
// there is none.
std::vector<uint8_t> decodedFrame(const std::string& dir, int64_t k) {
    char name[64];
    std::snprintf(name, sizeof name, "/frames/frame_%06lld", static_cast<long long>(k));
    const std::string png = dir + name + ".png", raw = dir + name + ".rgb";
    const std::string decode = "ffmpeg -v error -y -i '" + png + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'";
    if (std::system(decode.c_str()) != 0) return {};
    return readFile(raw);
}

// The letterbox is on when its blue line under the top bar stands across the whole width:
// nearly every pixel of those rows far bluer than red. Over the tunnel the rows hold its dark
// blue clear colour, clouds and stars; a fading flash lightens the line evenly; a flash at
// its height whitens it (no such frame at the seconds compared).
bool letterboxSeen(const std::vector<uint8_t>& rgb) {
    int32_t blue = 0, total = 0;
    for (int32_t y = show.layout.topBarHeight; y < show.layout.topBarHeight + show.layout.lineHeight; ++y)
        for (int32_t x = 0; x < width; ++x, ++total) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            blue += p[2] - p[0] > 60;
        }
    return blue * 10 >= total * 9;
}

// A contact sheet at one frame a second shows at each second the scene that the video at 60
// shows then: the letterbox comes with order 2's set-up (18.4 s, on a row 0 of 120 ms that
// no frame of the sheet sees) and stays.
TEST(CaptureRender, OneFrameASecondShowsTheLetterboxOfSixtyAtTheSameSeconds) {
    char folder1[] = "/tmp/capture_slow_XXXXXX", folder60[] = "/tmp/capture_fast_XXXXXX";
    ASSERT_NE(mkdtemp(folder1), nullptr);
    ASSERT_NE(mkdtemp(folder60), nullptr);
    const std::string slow = folder1, fast = folder60;
    ASSERT_EQ(captureFrames(slow, "--size 640x480 --fps 1 --seconds 21"), "");
    ASSERT_EQ(captureFrames(fast, "--size 640x480 --fps 60 --seconds 21"), "");
    computeScreenLayout(width, height);

    // From the music's start on (4 s at 1 fps): before it the noise bands are drawn at random
    // at each frame, and the mock boot window has a blue of its own.
    int32_t seen = 0;
    for (int64_t second = 4; second < 21; ++second) {
        const std::vector<uint8_t> one = decodedFrame(slow, second), sixty = decodedFrame(fast, 60 * second);
        ASSERT_EQ(one.size(), static_cast<size_t>(width) * height * 3) << "second " << second << " at 1 fps";
        ASSERT_EQ(sixty.size(), one.size()) << "second " << second << " at 60 fps";
        EXPECT_EQ(letterboxSeen(one), letterboxSeen(sixty)) << "second " << second;
        seen += letterboxSeen(one);
    }
    // Seconds 19 and 20.
    EXPECT_EQ(seen, 2);
    EXPECT_NE(access((slow + "/frames/frame_000021.png").c_str(), F_OK), 0) << "21 frames for 21 s at 1 fps";
    if (!HasFailure()) std::system(("rm -rf '" + slow + "' '" + fast + "'").c_str());
}

}  // namespace
