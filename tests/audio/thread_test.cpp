// The output's two threads under ThreadSanitizer: playback started and stopped many times in
// a row while the main thread polls the getters, against a fake device that plays by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/output.h"
#include "fake_device.h"
#include "player/player.h"
#include "test_modules.h"
#include "tools/xmrender/render.h"

namespace {

TEST(OutputThreads, StartAndStop200TimesInARow) {
    FakeDeviceScope scope;
    fakeDevice().clockSpeed = 20;  // a lap of the ring every 100 ms: the thread refills a lot
    std::vector<uint8_t> bytes = writeXm(busyModule());
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    ASSERT_NE(song, nullptr);
    uint32_t refills = 0;
    for (int32_t i = 0; i < 200; ++i) {
        ASSERT_TRUE(songPlay(song)) << i;
        int32_t polls = i % 7;
        for (int32_t p = 0; p < polls; ++p) {
            EXPECT_GE(songGetTime(song), 0);
            EXPECT_LT(songGetRow(song), 64);
            EXPECT_LT(songGetOrder(song), 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + (i + p) % 4));
        }
        refills += output.blocksFilled.load() - 100;
        if (i % 2) {
            ASSERT_TRUE(songStop(song));  // the other half are stopped by the next play
        }
    }
    EXPECT_TRUE(songFree(song));
    EXPECT_EQ(output.thread, nullptr);
    EXPECT_EQ(fakeDevice().opens, 200);
    EXPECT_EQ(fakeDevice().closes, 200);
    EXPECT_GT(refills, 0u);  // the thread did run and refill between starts and stops
}

}  // namespace
