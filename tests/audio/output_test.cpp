// Audio output against a fake wave-out device: sizes, song time per block, the tick that
// straddles a block, the pre-mix, refills behind the play cursor, the stop handshake, and the
// device's 32-bit position wrapping.
#include "audio/output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/voice.h"
#include "fake_device.h"
#include "player/player.h"
#include "player/song.h"

namespace {

constexpr uint32_t blockBytes = 884 * 4;

// Log fields by value: the entries are packed, and a reference to their time is misaligned.
int32_t loggedTime(int32_t block) {
    return output.positionLog[block].timeMs;
}
int32_t loggedRow(int32_t block) {
    return output.positionLog[block].row;
}

// Waits (generously: this checks progress, not speed) until `done` holds.
template <typename F>
bool waitFor(F done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class OutputTest : public ::testing::Test {
   protected:
    void SetUp() override { registerNullStreamCallbacks(); }
    FakeDeviceScope scope;
    FakeSong fake;
    Song* song = fake.song;
};

TEST_F(OutputTest, SizesAt44100Hz) {
    ASSERT_TRUE(outputReset(song));
    EXPECT_EQ(blockFrames, 884);
    EXPECT_EQ(ringFrames, 88400);
    EXPECT_EQ(blockCount, 100);
    EXPECT_EQ(rampLength, 128);
    EXPECT_EQ(inverseRate, 1.0f / 44100.0f);
    EXPECT_EQ(inverseRampLength, 1.0f / 128.0f);
    EXPECT_EQ(song->samplesPerTick, 882);
    ASSERT_TRUE(outputAllocateRings());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(output.floatRing) % 16, 0u);
    EXPECT_EQ(sizeof(PositionLogEntry) * blockCount, 600u);
}

TEST_F(OutputTest, SongTimeAddsPerPieceAndRunsSlow) {
    ASSERT_TRUE(outputReset(song));
    ASSERT_TRUE(outputAllocateRings());
    for (int32_t i = 0; i < 3; ++i) fillBlock();
    EXPECT_EQ(loggedTime(0), 19);
    EXPECT_EQ(loggedTime(1), 38);
    EXPECT_EQ(loggedTime(2), 57);
    for (int32_t i = 3; i < 300; ++i) fillBlock();
    EXPECT_EQ(song->timeMs, 5713);  // for 6013.6 ms of sound
    EXPECT_EQ(output.nextBlock, 0);
    // The log holds the position at the end of each block: 300 blocks are 300.7 ticks of 882
    // frames, 50 rows of 6 ticks and one tick into row 50.
    EXPECT_EQ(loggedRow(99), 50);
}

// Starts a constant sound on voice 0 on the second tick; everything before it is silent.
const int16_t dcValues[16 + 8] = {8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000,
                                  8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000};
const Sample dcSample = {const_cast<int16_t*>(dcValues), 16, 0, 16, 64, 0, 0, 16, LOOP_FORWARD, 0};

void secondTickStartsSound(Song*) {
    if (++fakeTicks != 2) return;
    Voice& v = voicePool[0];
    v.sample = &dcSample;
    v.direction = 1;
    v.leftTarget = v.rightTarget = v.leftSeen = v.rightSeen = 255;
    v.leftGain = v.rightGain = 255 << 8;
}

TEST_F(OutputTest, TickStraddlesTheBlockBoundary) {
    ASSERT_TRUE(outputReset(song));
    ASSERT_TRUE(outputAllocateRings());
    song->tickHandler = secondTickStartsSound;
    fillBlock();
    EXPECT_EQ(fakeTicks, 2);
    EXPECT_EQ(song->samplesLeftInTick, 880);
    for (int32_t frame = 0; frame < 882; ++frame) ASSERT_EQ(output.waveRing[2 * frame], 0) << frame;
    EXPECT_EQ(output.waveRing[2 * 882], 8000);
    EXPECT_EQ(output.waveRing[2 * 883 + 1], 8000);
    fillBlock();
    EXPECT_EQ(fakeTicks, 3);  // the second block finishes the tick and starts one more
    EXPECT_EQ(song->samplesLeftInTick, 878);
    EXPECT_EQ(output.waveRing[2 * 884], 8000);
}

TEST_F(OutputTest, PlayPremixesTheWholeRingBeforeTheDeviceStarts) {
    ASSERT_TRUE(songPlay(song));
    EXPECT_EQ(fakeDevice().opens, 1);
    EXPECT_TRUE(fakeDevice().playing);
    EXPECT_EQ(fakeDevice().blocksFilledAtStart, 100u);
    EXPECT_EQ(fakeDevice().ringBytes, 353600u);
    EXPECT_EQ(fakeDevice().ring, output.waveRing);
    // Nothing more is mixed until the device moves.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(output.blocksFilled.load(), 100u);
    EXPECT_TRUE(songStop(song));
    EXPECT_EQ(fakeDevice().resets, 1);
    EXPECT_EQ(fakeDevice().closes, 1);
    EXPECT_EQ(output.waveRing, nullptr);
    EXPECT_EQ(output.positionLog, nullptr);
    EXPECT_EQ(songGetTime(song), 0);
}

struct Heard {
    int32_t order, row, timeMs;
    bool operator==(const Heard&) const = default;
};
Heard heardNow(Song* song) {
    return {songGetOrder(song), songGetRow(song), songGetTime(song)};
}
constexpr Heard nothingYet = {-1, -1, 0};

// The device has taken the ring, but until its position moves no frame has reached the
// listener: the getters report the position before the start, however often the mixing
// thread asks, and a query that fails (which must not read as position 0, nor as any other)
// changes nothing. The first frame heard makes block 0 the heard one.
TEST_F(OutputTest, NothingIsHeardUntilTheDevicePlaysItsFirstFrame) {
    ASSERT_TRUE(songPlay(song));
    EXPECT_EQ(heardNow(song), nothingYet);
    const int32_t queries = fakeDevice().positionQueries.load();
    ASSERT_TRUE(waitFor([&] { return fakeDevice().positionQueries.load() >= queries + 3; }));
    EXPECT_EQ(heardNow(song), nothingYet);
    EXPECT_EQ(output.heardBlock.load(), nothingHeard);

    // Queries fail while the device has in fact moved seven blocks on.
    fakeDevice().positionFails = true;
    fakeDevice().position = 7 * blockBytes;
    const int32_t failed = fakeDevice().positionQueries.load();
    ASSERT_TRUE(waitFor([&] { return fakeDevice().positionQueries.load() >= failed + 3; }));
    EXPECT_EQ(heardNow(song), nothingYet);
    EXPECT_EQ(output.blocksFilled.load(), 100u);

    // One frame played: block 0 is heard, and nothing needs refilling yet.
    fakeDevice().position = 4;
    fakeDevice().positionFails = false;
    ASSERT_TRUE(waitFor([] { return output.heardBlock.load() == 0; }));
    EXPECT_EQ(heardNow(song), (Heard{0, 0, 19}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(output.blocksFilled.load(), 100u);

    // A failed query in mid-play holds the heard block where it was.
    fakeDevice().positionFails = true;
    fakeDevice().position = 3 * blockBytes;
    const int32_t later = fakeDevice().positionQueries.load();
    ASSERT_TRUE(waitFor([&] { return fakeDevice().positionQueries.load() >= later + 3; }));
    EXPECT_EQ(output.heardBlock.load(), 0);
    fakeDevice().positionFails = false;
    ASSERT_TRUE(waitFor([] { return output.blocksFilled.load() == 103; }));
    EXPECT_EQ(output.heardBlock.load(), 3);
}

// The same offline, poll by poll: the device's first readings are 0.
TEST_F(OutputTest, FirstPollsAtPositionZeroRefillNothingAndHearNothing) {
    ASSERT_TRUE(outputReset(song));
    ASSERT_TRUE(outputAllocateRings());
    do fillBlock();
    while (output.nextBlock != 0);
    output.heardBlock.store(nothingHeard);
    output.device = waveOutCalls.open(mixRate, 2);
    ASSERT_NE(output.device, nullptr);
    ASSERT_TRUE(waveOutCalls.startLoop(output.device, output.waveRing, ringFrames * 4));
    for (int32_t poll = 0; poll < 3; ++poll) {
        EXPECT_EQ(refillPlayedBlocks(), 0);
        EXPECT_EQ(heardNow(song), nothingYet);
    }
    // The first reading past 0 lands in block 2: blocks 0 and 1 are behind the cursor.
    fakeDevice().position = 2 * blockBytes + 8;
    EXPECT_EQ(refillPlayedBlocks(), 2);
    EXPECT_EQ(output.heardBlock.load(), 2);
    EXPECT_EQ(songGetTime(song), loggedTime(2));
    // Each rewritten block is named to the device once, after it was written, in ring order,
    // also across the ring's end (a device that plays a copy of the ring relies on it).
    fakeDevice().position = (blockCount + 1) * blockBytes + 8;
    EXPECT_EQ(refillPlayedBlocks(), blockCount - 1);
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (int32_t block = 0; block <= blockCount; ++block)
        expected.emplace_back((block % blockCount) * blockBytes, blockBytes);
    EXPECT_EQ(fakeDevice().written, expected);
    // A reading a little behind the last one moves nothing; taken as a wrapped count it would
    // refill a whole lap of the ring over sound not yet played.
    fakeDevice().position = (blockCount + 1) * blockBytes + 8 - 100;
    EXPECT_EQ(refillPlayedBlocks(), 0);
    EXPECT_EQ(output.heardBlock.load(), 1);
    fakeDevice().position = (blockCount + 2) * blockBytes + 8;
    EXPECT_EQ(refillPlayedBlocks(), 1);
    EXPECT_EQ(output.heardBlock.load(), 2);
    waveOutCalls.close(output.device);
    output.device = nullptr;
}

TEST_F(OutputTest, RefillsOnlyTheBlocksBehindTheCursor) {
    ASSERT_TRUE(songPlay(song));
    int32_t block7Time = loggedTime(7);
    fakeDevice().position = 7 * blockBytes + 100;  // inside block 7
    ASSERT_TRUE(waitFor([] { return output.blocksFilled.load() == 107; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(output.blocksFilled.load(), 107u);
    EXPECT_EQ(output.heardBlock.load(), 7);
    EXPECT_EQ(songGetTime(song), block7Time);  // the block being heard was mixed a lap ago
    EXPECT_GT(loggedTime(6), loggedTime(99));
    EXPECT_LT(loggedTime(7), loggedTime(99));

    // The device runs more than a whole lap ahead (to block 57 of the next lap): the thread
    // refills only up to the block under the cursor, 50 blocks, not the lap it missed.
    fakeDevice().position = (100 + 57) * blockBytes;
    ASSERT_TRUE(waitFor([] { return output.blocksFilled.load() == 157; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(output.blocksFilled.load(), 157u);
    EXPECT_EQ(output.heardBlock.load(), 57);
}

TEST_F(OutputTest, StopWhileCatchingUpFinishesTheBlocksUpToTheCursor) {
    ASSERT_TRUE(songPlay(song));
    fakeDevice().position = 99 * blockBytes;
    ASSERT_TRUE(waitFor([] { return output.blocksFilled.load() > 100; }));
    EXPECT_TRUE(songStop(song));
    EXPECT_EQ(output.blocksFilled.load(), 199u);
    EXPECT_EQ(output.waveRing, nullptr);
    EXPECT_EQ(output.thread, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(output.blocksFilled.load(), 199u);
}

TEST_F(OutputTest, PlayingTwiceStartsOver) {
    ASSERT_TRUE(songPlay(song));
    fakeDevice().position = 50 * blockBytes;
    ASSERT_TRUE(waitFor([] { return output.heardBlock.load() == 50; }));
    voicePool[9].sample = &dcSample;
    ASSERT_TRUE(songPlay(song));
    EXPECT_EQ(fakeDevice().opens, 2);
    EXPECT_EQ(fakeDevice().closes, 1);
    EXPECT_EQ(fakeDevice().blocksFilledAtStart, 100u);
    // 150 blocks of the first play are 150.3 ticks (151 calls), then a fresh ring of 101.
    EXPECT_EQ(fakeTicks, 151 + 101);
    // The fresh device has played nothing yet: the old song's position is gone.
    EXPECT_EQ(heardNow(song), nothingYet);
    fakeDevice().position = 4;
    ASSERT_TRUE(waitFor([] { return output.heardBlock.load() == 0; }));
    EXPECT_EQ(heardNow(song), (Heard{0, 0, 19}));
    EXPECT_EQ(voicePool[9].sample, nullptr);
    EXPECT_EQ(voicePool[9].stepInt, 1);
    EXPECT_EQ(voicePool[200].slot, 200);
}

TEST_F(OutputTest, RefusalsAndStopsWithoutPlayback) {
    EXPECT_FALSE(songPlay(nullptr));
    EXPECT_FALSE(songStop(nullptr));
    EXPECT_TRUE(songStop(song));  // nothing plays: nothing to release
    EXPECT_EQ(fakeDevice().resets, 0);
    EXPECT_EQ(songGetOrder(nullptr), 0);
    EXPECT_EQ(songGetTime(song), 0);

    setStreamCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(songPlay(song));
    EXPECT_EQ(fakeDevice().opens, 0);

    registerNullStreamCallbacks();
    fakeDevice().refuseOpen = true;
    EXPECT_FALSE(songPlay(song));  // no device: the show runs silent
    EXPECT_EQ(fakeDevice().opens, 1);
    // ... from its start at once: there is nothing to wait for.
    EXPECT_EQ(heardNow(song), (Heard{0, 0, 0}));
    EXPECT_EQ(output.thread, nullptr);
    EXPECT_EQ(output.waveRing, nullptr);
    EXPECT_TRUE(songStop(song));
    EXPECT_EQ(output.positionLog, nullptr);
    EXPECT_EQ(fakeDevice().closes, 0);
}

// Streams that serve a file that is not a module: the loader opens it, reads and refuses it.
void* garbageOpen(const void*) {
    static int32_t stream;
    return &stream;
}
int32_t garbageRead(void* destination, int32_t byteCount, void*) {
    std::memset(destination, 'x', static_cast<size_t>(byteCount));
    return byteCount;
}

// A module that fails to load is freed by the loader; the song that plays meanwhile is not
// its business and plays on: same device, same thread, still refilled, still heard.
TEST_F(OutputTest, AFailedLoadLeavesThePlayingSongPlaying) {
    ASSERT_TRUE(songPlay(song));
    fakeDevice().position = 4;
    ASSERT_TRUE(waitFor([] { return output.heardBlock.load() == 0; }));
    setStreamCallbacks(
        garbageOpen, [](void*) {}, garbageRead, [](void*, int32_t, uint8_t) {}, [](void*) { return 0; });
    EXPECT_EQ(songLoad("second", nullptr), nullptr);
    EXPECT_EQ(fakeDevice().resets, 0);
    EXPECT_EQ(output.currentSong, song);
    ASSERT_NE(output.thread, nullptr);
    fakeDevice().position = 5 * blockBytes;
    ASSERT_TRUE(waitFor([] { return output.blocksFilled.load() == 105; }));
    EXPECT_EQ(heardNow(song).timeMs, loggedTime(5));
}

int32_t blockAtByte(uint64_t bytes) {
    return static_cast<int32_t>((bytes / 4) % 88400 / 884);
}

TEST_F(OutputTest, PlaysOnThroughTheWrapOfTheDevicePosition) {
    ASSERT_TRUE(songPlay(song));
    // The device's byte count runs 32 bits; 2^32 is not a multiple of the ring, so the block
    // under the cursor must come from the whole count, not from the wrapped one.
    // Half-way there first: no reading moves 2^31 bytes or more past the last one (such a
    // reading went back, and moves nothing).
    uint64_t played = (uint64_t(1) << 31) - 8;
    uint32_t filled = 100;
    int32_t heard = 0;
    for (int32_t stepIndex = 0; stepIndex < 13; ++stepIndex) {
        if (stepIndex == 1) played = (uint64_t(1) << 32) - 5 * blockBytes - 8;
        fakeDevice().position = static_cast<uint32_t>(played);
        int32_t expected = blockAtByte(played);
        filled += static_cast<uint32_t>((expected - heard + 100) % 100);
        heard = expected;
        ASSERT_TRUE(waitFor([&] { return output.blocksFilled.load() == filled; })) << "step " << stepIndex;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(output.blocksFilled.load(), filled) << "step " << stepIndex;
        ASSERT_EQ(output.heardBlock.load(), expected) << "step " << stepIndex;
        if (played >> 32) {
            EXPECT_NE(blockAtByte(played & 0xFFFFFFFFu), expected);  // the test bites
        }
        played += 3 * blockBytes + 1000;
    }
    EXPECT_TRUE(played >> 32);
}

// Eight hours of playback, simulated offline: the fake device's byte count moves as a real
// one does (mostly a callback's worth between polls, now and then most of the ring when the
// thread was not run for a while) and the test makes the mixing thread's polls itself, so
// hours pass in seconds. The count's 32 bits wrap after about 6.8 hours.
TEST_F(OutputTest, EightHoursOfPlaybackAcrossTheWrapOfTheDevicePosition) {
    constexpr uint64_t frames = uint64_t(8) * 3600 * 44100;
    constexpr uint64_t blocks = frames / 884 + 100;  // the last poll may overshoot by a lap
    // What every block logs when the song is mixed straight through, block after block, as
    // the offline renderer mixes it.
    struct Logged {
        uint8_t order, row;
        int32_t timeMs;
    };
    std::vector<Logged> reference(blocks);
    ASSERT_TRUE(outputReset(song));
    ASSERT_TRUE(outputAllocateRings());
    for (Logged& entry : reference) {
        fillBlock();
        entry = {uint8_t(song->orderPosition), uint8_t(song->row), song->timeMs};
    }
    ASSERT_TRUE(songStop(song));
    // Hours of song time neither stall nor jump: every 20 ms block adds 17..20 ms.
    for (size_t g = 1; g < blocks; ++g) {
        int32_t added = reference[g].timeMs - reference[g - 1].timeMs;
        ASSERT_TRUE(added >= 17 && added <= 20) << "block " << g << " added " << added << " ms";
    }

    ASSERT_TRUE(outputReset(song));
    ASSERT_TRUE(outputAllocateRings());
    do fillBlock();
    while (output.nextBlock != 0);
    output.device = waveOutCalls.open(mixRate, 2);
    ASSERT_NE(output.device, nullptr);

    uint64_t played = 0;  // frames
    uint32_t seed = 12345;
    int64_t polls = 0, wrongUnder32Bits = 0;
    while (played < frames) {
        seed = seed * 1664525u + 1013904223u;
        uint64_t step = (seed >> 8) % 16 == 0 ? (seed >> 12) % (99 * 884) : 512 * (1 + (seed >> 12) % 3);
        uint64_t before = played / 884;
        played += step;
        fakeDevice().position = static_cast<uint32_t>(played * 4);
        uint64_t heard = played / 884;
        int32_t refilled = refillPlayedBlocks();
        ++polls;
        // Every block the device has left since the last poll is refilled once, in order.
        ASSERT_EQ(uint64_t(refilled), heard - before) << "poll " << polls << " at frame " << played;
        ASSERT_EQ(uint64_t(output.blocksFilled.load()), 100 + heard);
        ASSERT_EQ(output.heardBlock.load(), int32_t(heard % 100));
        // The getters give the entry logged when that very block was mixed, a lap ago.
        ASSERT_EQ(songGetTime(song), reference[heard].timeMs) << "poll " << polls;
        ASSERT_EQ(songGetRow(song), reference[heard].row);
        ASSERT_EQ(songGetOrder(song), reference[heard].order);
        if ((played * 4) >> 32 && (static_cast<uint32_t>(played * 4) / 4) % 88400 / 884 != heard % 100)
            ++wrongUnder32Bits;
    }
    EXPECT_GT(wrongUnder32Bits, 0) << "the wrap was never crossed in a way the 32 bits alone get wrong";
}

}  // namespace
