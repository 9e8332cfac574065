// The real SDL device through SDL's disk driver, which writes exactly what the device was
// handed: after its leading silence, that stream is the offline render of the same module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/output.h"
#include "player/player.h"
#include "test_modules.h"
#include "tools/xmrender/render.h"

namespace {

std::vector<int16_t> readSamples(const char* path) {
    std::vector<int16_t> samples;
    FILE* f = std::fopen(path, "rb");
    if (!f) return samples;
    int16_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 2, 4096, f)) > 0) samples.insert(samples.end(), buffer, buffer + n);
    std::fclose(f);
    return samples;
}

// Frames from the first one that is not silent up to the last one that is not.
std::vector<int16_t> trimSilence(const std::vector<int16_t>& pcm) {
    size_t first = 0, last = pcm.size() / 2;
    while (first < last && pcm[2 * first] == 0 && pcm[2 * first + 1] == 0) ++first;
    while (last > first && pcm[2 * last - 2] == 0 && pcm[2 * last - 1] == 0) --last;
    return std::vector<int16_t>(pcm.begin() + 2 * first, pcm.begin() + 2 * last);
}

TEST(SdlDevice, DiskDriverStreamEqualsTheOfflineRender) {
    char path[] = "/tmp/qv_device_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);

    std::vector<uint8_t> bytes = writeXm(busyModule());
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    ASSERT_NE(song, nullptr);
    std::vector<int16_t> expected = trimSilence(renderToMemory(song, {8 * mixRate, 0}));

    ASSERT_TRUE(songPlay(song));
    // More than the ring's two seconds: what is written past them was refilled by the thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    EXPECT_GT(songGetTime(song), 1000);
    EXPECT_TRUE(songFree(song));

    std::vector<int16_t> played = trimSilence(readSamples(path));
    std::remove(path);
    // The driver's pace follows the clock; on a busy machine it may lag a little.
    ASSERT_GT(played.size(), 2u * mixRate * 22 / 10) << "less than 2.2 s reached the device";
    ASSERT_LE(played.size(), expected.size());
    size_t firstDifference = 0;
    while (firstDifference < played.size() && played[firstDifference] == expected[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, played.size()) << "frames differ from frame " << firstDifference / 2;
}

TEST(SdlDevice, NoDriverMeansNoPlaybackAndNoHarm) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::vector<uint8_t> bytes = writeXm(busyModule());
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    ASSERT_NE(song, nullptr);
    EXPECT_FALSE(songPlay(song));
    EXPECT_EQ(songGetTime(song), 0);
    EXPECT_TRUE(songFree(song));
}

}  // namespace
