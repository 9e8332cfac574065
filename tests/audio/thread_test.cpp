// The output's two threads under ThreadSanitizer: playback started and stopped many times in
// a row while the main thread polls the getters, against a fake device that plays by itself;
// and a device that really reads the ring at its own pace while the mixing thread runs late.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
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
    fakeDevice().output = &song->output;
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
        refills += song->output.blocksFilled.load() - 100;
        if (i % 2) {
            ASSERT_TRUE(songStop(song));  // the other half are stopped by the next play
        }
    }
    EXPECT_EQ(song->output.worker, nullptr);
    EXPECT_TRUE(songFree(song));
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
        if (t >= s.fromTick && t < s.toTick)
            std::this_thread::sleep_for(std::chrono::milliseconds(s.sleepMs));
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
    // Until the device has played 6.5 s, well past the late stretch (generously: this checks
    // what is heard, not speed).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fakeDevice().position.load() < uint32_t(mixRate) * 4 * 13 / 2 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
    while (firstDifference < heard.size() && heard[firstDifference] == render[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, heard.size())
        << "frame " << firstDifference / 2 << " (block " << firstDifference / 2 / 884 << ") differs";
    EXPECT_TRUE(songFree(song));
}

// Polls the getters on the main thread, as the show does every frame, until `done`, and
// checks that the song time never goes back. False after 20 s (this checks progress, not
// speed).
template <typename F>
bool pollGettersUntil(Song* song, int32_t* lastTime, F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        const int32_t time = songGetTime(song);
        EXPECT_GE(time, *lastTime) << "the song position went back";
        if (time > *lastTime) *lastTime = time;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The frames a device heard are the render's, from `firstFrame` on, with none lost, repeated
// or stale.
void expectRenderFrom(const std::vector<int16_t>& heard, const std::vector<int16_t>& render,
                      size_t firstFrame) {
    ASSERT_LE(2 * firstFrame + heard.size(), render.size());
    size_t difference = 0;
    while (difference < heard.size() && heard[difference] == render[2 * firstFrame + difference])
        ++difference;
    EXPECT_EQ(difference, heard.size())
        << "frame " << difference / 2 << " of " << heard.size() / 2 << " differs";
}

// The device's count starts again from 0 while it plays on through the ring (a Windows stream
// moved to a new default device): the mixing thread goes on refilling behind it, so what the
// device plays is still the song, block after block, well past the ring's two seconds.
TEST(OutputThreads, ACountThatRestartsMidShowStillHearsTheSongThrough) {
    std::vector<uint8_t> bytes = writeXm(busyModule());
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    ASSERT_NE(song, nullptr);
    std::vector<int16_t> render = renderToMemory(song, {10 * mixRate, 0});

    FakeDeviceScope scope;
    fakeDevice().clockSpeed = 1;
    fakeDevice().readerChunkFrames = 512;
    ASSERT_TRUE(songPlay(song));
    int32_t lastTime = 0;
    // After 3 s: a refill waiting for the count to pass its old reading again would wait
    // 3 s, longer than the ring lasts.
    const uint32_t restartAt = 3 * mixRate * 4;
    ASSERT_TRUE(pollGettersUntil(song, &lastTime, [&] { return fakeDevice().position.load() >= restartAt; }));
    fakeDevice().position.store(0);
    const uint32_t filled = song->output.blocksFilled.load();
    // 3 s more: the ring's own two seconds would have run out with no refill.
    ASSERT_TRUE(
        pollGettersUntil(song, &lastTime, [] { return fakeDevice().position.load() >= 3 * mixRate * 4; }));
    EXPECT_GT(song->output.blocksFilled.load(), filled + 100);
    ASSERT_TRUE(songStop(song));
    EXPECT_GT(fakeDevice().heard.size(), 2u * 6 * mixRate);
    expectRenderFrom(fakeDevice().heard, render, 0);
    EXPECT_TRUE(songFree(song));
}

// The device's position fails until it is opened again; once the failures have lasted longer
// than the ring (on the fake's clock, moved by the test), the mixing thread closes it and
// opens a new one, while the main thread polls the getters. The new device plays the song on
// from the ring's block 0, which was brought up to date before it started.
TEST(OutputThreads, ADeviceThatKeepsFailingIsReplacedAndTheNewOnePlaysTheSongOn) {
    std::vector<uint8_t> bytes = writeXm(busyModule());
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    ASSERT_NE(song, nullptr);
    std::vector<int16_t> render = renderToMemory(song, {10 * mixRate, 0});

    FakeDeviceScope scope;
    FakeDevice& d = fakeDevice();
    d.output = &song->output;
    d.clockSpeed = 1;
    d.readerChunkFrames = 512;
    ASSERT_TRUE(songPlay(song));
    int32_t lastTime = 0;
    ASSERT_TRUE(
        pollGettersUntil(song, &lastTime, [&] { return d.position.load() >= uint32_t(mixRate) * 4; }));
    d.failUntilOpens = d.opens + 1;
    const int32_t queries = d.positionQueries.load();
    ASSERT_TRUE(pollGettersUntil(song, &lastTime, [&] { return d.positionQueries.load() >= queries + 3; }));
    EXPECT_EQ(d.starts.load(), 1);  // the fake's clock has not moved: failures are waited out
    d.clockMs = 3000;
    ASSERT_TRUE(pollGettersUntil(song, &lastTime, [&] { return d.starts.load() == 2; }));
    EXPECT_EQ(d.opens.load(), 2);
    EXPECT_EQ(d.closes.load(), 1);
    const uint32_t firstBlock = d.blocksFilledAtStart - 100;
    EXPECT_EQ(firstBlock % 100, 0u);
    // 2.5 s on the new device: more than a lap of its ring.
    ASSERT_TRUE(pollGettersUntil(song, &lastTime, [&] { return d.position.load() >= 5 * mixRate / 2 * 4; }));
    ASSERT_TRUE(songStop(song));
    EXPECT_GT(d.heard.size(), 2u * 5 * mixRate / 2);
    expectRenderFrom(d.heard, render, size_t(firstBlock) * 884);
    EXPECT_TRUE(songFree(song));
}

}  // namespace

namespace {

// A second module unlike busyModule: a ping-pong sine on two channels with arpeggio,
// vibrato, portamento and a volume slide.
XmModule sineModule() {
    std::vector<int16_t> sine(200);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = static_cast<int16_t>(18000 * std::sin(0.0314159 * i));
    std::vector<std::string> rows;
    const char* notes[] = {"C-4", "D#4", "G-4", "A#3"};
    for (int row = 0; row < 64; ++row) {
        std::string first = row % 4 == 0 ? std::string(notes[row / 4 % 4]) + " 01 .. ..." : "--- .. .. 047";
        std::string second =
            row % 8 == 0 ? "C-3 01 30 486" : (row % 8 == 4 ? "--- .. .. 110" : "--- .. .. A02");
        rows.push_back(first + " | " + second);
    }
    return oneInstrumentModule(sine, 2, rows, XM_LOOP_PINGPONG);
}

// Two songs rendered at once on two threads, as two xmrender processes would but in one
// process: each is the same, to the bit, as its render alone. Every song carries its own
// channels, voices, log and rings, so nothing one render does reaches the other.
TEST(OutputThreads, TwoSongsRenderedAtOnceOnTwoThreadsEachSoundAsAlone) {
    std::vector<uint8_t> busyBytes = writeXm(busyModule());
    std::vector<uint8_t> sineBytes = writeXm(sineModule());
    Song* busy = loadModuleBytes(busyBytes.data(), busyBytes.size());
    Song* sine = loadModuleBytes(sineBytes.data(), sineBytes.size());
    ASSERT_NE(busy, nullptr);
    ASSERT_NE(sine, nullptr);
    const RenderLimit limit = {6 * mixRate, 0};
    const std::vector<int16_t> busyAlone = renderToMemory(busy, limit);
    const std::vector<int16_t> sineAlone = renderToMemory(sine, limit);
    ASSERT_EQ(busyAlone.size(), 2u * 6 * mixRate);
    ASSERT_EQ(sineAlone.size(), busyAlone.size());
    ASSERT_NE(busyAlone, sineAlone);  // two different songs, or the test could not tell
    for (const std::vector<int16_t>* pcm : {&busyAlone, &sineAlone}) {
        int32_t peak = 0;
        for (int16_t v : *pcm) peak = std::max(peak, std::abs(int32_t(v)));
        ASSERT_GT(peak, 4000) << "a song that is silent shows nothing";
    }

    // Started together, so that the two renders really overlap.
    std::atomic<int32_t> ready{0};
    std::vector<int16_t> busyTogether, sineTogether;
    auto render = [&](Song* song, std::vector<int16_t>* pcm) {
        ready++;
        while (ready.load() < 2) std::this_thread::yield();
        *pcm = renderToMemory(song, limit);
    };
    std::thread first(render, busy, &busyTogether);
    std::thread second(render, sine, &sineTogether);
    first.join();
    second.join();
    EXPECT_TRUE(busyTogether == busyAlone) << "the busy module's render changed beside another";
    EXPECT_TRUE(sineTogether == sineAlone) << "the sine module's render changed beside another";
    EXPECT_TRUE(songFree(busy));
    EXPECT_TRUE(songFree(sine));
}

}  // namespace
