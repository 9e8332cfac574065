// The output's two threads under ThreadSanitizer: playback started and stopped many times in
// a row while the main thread polls the getters, against a fake device that plays by itself;
// and a device that really reads the ring at its own pace while the mixing thread runs late.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/output.h"
#include "fake_device.h"
#include "player/player.h"
#include "player/sequencer.h"
#include "player/song.h"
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

// The mixing thread made late from inside its block fill: at the given ticks the tick
// handler sleeps, as a thread that the system does not run for a while.
struct Stall {
    int32_t fromTick, toTick, sleepMs;
};
std::vector<Stall> stalls;
std::atomic<int32_t> ticksPlayed{0};

void lateTick(Song* song) {
    int32_t t = ticksPlayed++;
    for (const Stall& s : stalls)
        if (t >= s.fromTick && t < s.toTick) std::this_thread::sleep_for(std::chrono::milliseconds(s.sleepMs));
    songTick(song);
}

TEST(OutputThreads, ADeviceReadingTheRingHearsEveryBlockOnceWhileTheMixingThreadIsLate) {
    std::vector<uint8_t> bytes = writeXm(busyModule());
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    ASSERT_NE(song, nullptr);
    std::vector<int16_t> render = renderToMemory(song, {8 * mixRate, 0});

    FakeDeviceScope scope;
    fakeDevice().clockSpeed = 1;  // real time: a 12 ms chunk every 12 ms, as SDL asks for them
    fakeDevice().readerChunkFrames = 512;
    // Ticks are 20 ms of sound; the pre-mix takes the first 101. Then: one stall that eats
    // 1.3 s of the ring's 2 s of slack in one go, and later a stretch where every tick takes
    // longer to make than to play, so the thread falls behind bit by bit (by 1 s in all).
    stalls = {{150, 151, 1300}, {260, 300, 45}};
    ticksPlayed = 0;
    song->tickHandler = lateTick;
    ASSERT_TRUE(songPlay(song));
    std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    int32_t lateTicks = ticksPlayed.load();
    ASSERT_TRUE(songStop(song));
    song->tickHandler = songTick;
    EXPECT_GT(lateTicks, 300) << "the thread never got past the late stretch";

    // The device started on block 0 of a ring mixed ahead: what it played is the render from
    // its first frame, with no block lost, repeated or torn by a refill under its cursor.
    const std::vector<int16_t>& heard = fakeDevice().heard;
    ASSERT_GT(heard.size(), 2u * mixRate * 5) << "the device played less than 5 s";
    ASSERT_LE(heard.size(), render.size());
    size_t firstDifference = 0;
    while (firstDifference < heard.size() && heard[firstDifference] == render[firstDifference]) ++firstDifference;
    EXPECT_EQ(firstDifference, heard.size())
        << "frame " << firstDifference / 2 << " (block " << firstDifference / 2 / 884 << ") differs";
    EXPECT_TRUE(songFree(song));
}

}  // namespace
