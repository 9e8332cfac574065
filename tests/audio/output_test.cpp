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
int32_t loggedTime(const Song* song, int32_t block) {
    return song->positionLog[block].timeMs;
}
int32_t loggedRow(const Song* song, int32_t block) {
    return song->positionLog[block].row;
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

// Waits until the mixing thread has made at least one whole poll from now: two more position
// queries, since a poll's refill is done before the next poll asks again.
bool waitForWholePoll() {
    const int32_t queries = fakeDevice().positionQueries.load();
    return waitFor([&] { return fakeDevice().positionQueries.load() >= queries + 2; });
}

class OutputTest : public ::testing::Test {
   protected:
    void SetUp() override {
        registerNullStreamCallbacks();
        fakeDevice().output = &song->output;
    }
    FakeDeviceScope scope;
    FakeSong fake;  // a fresh song record, with its own output, for each test
    Song* song = fake.song;
    AudioOutput& output = song->output;
};

TEST_F(OutputTest, SizesAt44100Hz) {
    ASSERT_TRUE(playbackReset(song));
    EXPECT_EQ(blockFrames, 884);
    EXPECT_EQ(ringFrames, 88400);
    EXPECT_EQ(blockCount, 100);
    EXPECT_EQ(rampLength, 128);
    EXPECT_EQ(inverseRate, 1.0f / 44100.0f);
    EXPECT_EQ(inverseRampLength, 1.0f / 128.0f);
    EXPECT_EQ(song->samplesPerTick, 882);
    ASSERT_TRUE(outputAllocateRings(&song->output));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(output.floatRing) % 16, 0u);
    EXPECT_EQ(sizeof(PositionLogEntry) * blockCount, 600u);
}

TEST_F(OutputTest, SongTimeAddsPerPieceAndRunsSlow) {
    ASSERT_TRUE(playbackReset(song));
    ASSERT_TRUE(outputAllocateRings(&song->output));
    for (int32_t i = 0; i < 3; ++i) fillBlock(song);
    EXPECT_EQ(loggedTime(song, 0), 19);
    EXPECT_EQ(loggedTime(song, 1), 38);
    EXPECT_EQ(loggedTime(song, 2), 57);
    for (int32_t i = 3; i < 300; ++i) fillBlock(song);
    EXPECT_EQ(song->timeMs, 5713);  // for 6013.6 ms of sound
    EXPECT_EQ(output.nextBlock, 0);
    // The log holds the position at the end of each block: 300 blocks are 300.7 ticks of 882
    // frames, 50 rows of 6 ticks and one tick into row 50.
    EXPECT_EQ(loggedRow(song, 99), 50);
}

// Starts a constant sound on voice 0 on the second tick; everything before it is silent.
const int16_t dcValues[16 + 8] = {8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000,
                                  8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000};
const SampleView dcSample = {const_cast<int16_t*>(dcValues), 16, 0, 16, LOOP_FORWARD};

void secondTickStartsSound(Song* song) {
    if (++fakeTicks != 2) return;
    Voice& v = song->voices.voices[0];
    v.sample = &dcSample;
    v.direction = 1;
    v.leftTarget = v.rightTarget = v.leftSeen = v.rightSeen = 255;
    v.leftGain = v.rightGain = 255 << 8;
}

TEST_F(OutputTest, TickStraddlesTheBlockBoundary) {
    ASSERT_TRUE(playbackReset(song));
    ASSERT_TRUE(outputAllocateRings(&song->output));
    song->tickHandler = secondTickStartsSound;
    fillBlock(song);
    EXPECT_EQ(fakeTicks, 2);
    EXPECT_EQ(song->samplesLeftInTick, 880);
    for (int32_t frame = 0; frame < 882; ++frame) ASSERT_EQ(output.waveRing[2 * frame], 0) << frame;
    EXPECT_EQ(output.waveRing[2 * 882], 8000);
    EXPECT_EQ(output.waveRing[2 * 883 + 1], 8000);
    fillBlock(song);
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
    ASSERT_TRUE(waitForWholePoll());
    EXPECT_EQ(output.blocksFilled.load(), 100u);
    EXPECT_TRUE(songStop(song));
    EXPECT_EQ(fakeDevice().resets, 1);
    EXPECT_EQ(fakeDevice().closes, 1);
    EXPECT_EQ(output.waveRing, nullptr);
    EXPECT_EQ(song->positionLog, nullptr);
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
    ASSERT_TRUE(waitFor([&] { return output.heardBlock.load() == 0; }));
    EXPECT_EQ(heardNow(song), (Heard{0, 0, 19}));
    ASSERT_TRUE(waitForWholePoll());
    EXPECT_EQ(output.blocksFilled.load(), 100u);

    // A failed query in mid-play holds the heard block where it was.
    fakeDevice().positionFails = true;
    fakeDevice().position = 3 * blockBytes;
    const int32_t later = fakeDevice().positionQueries.load();
    ASSERT_TRUE(waitFor([&] { return fakeDevice().positionQueries.load() >= later + 3; }));
    EXPECT_EQ(output.heardBlock.load(), 0);
    fakeDevice().positionFails = false;
    ASSERT_TRUE(waitFor([&] { return output.blocksFilled.load() == 103; }));
    EXPECT_EQ(output.heardBlock.load(), 3);
}

// The same offline, poll by poll: the device's first readings are 0.
TEST_F(OutputTest, FirstPollsAtPositionZeroRefillNothingAndHearNothing) {
    ASSERT_TRUE(playbackReset(song));
    ASSERT_TRUE(outputAllocateRings(&song->output));
    do fillBlock(song);
    while (output.nextBlock != 0);
    output.heardBlock.store(nothingHeard);
    output.device = waveOutCalls.open(mixRate, 2);
    ASSERT_NE(output.device, nullptr);
    ASSERT_TRUE(waveOutCalls.startLoop(output.device, output.waveRing, ringFrames * 4));
    for (int32_t poll = 0; poll < 3; ++poll) {
        EXPECT_EQ(refillPlayedBlocks(&song->output), 0);
        EXPECT_EQ(heardNow(song), nothingYet);
    }
    // The first reading past 0 lands in block 2: blocks 0 and 1 are behind the cursor.
    fakeDevice().position = 2 * blockBytes + 8;
    EXPECT_EQ(refillPlayedBlocks(&song->output), 2);
    EXPECT_EQ(output.heardBlock.load(), 2);
    EXPECT_EQ(songGetTime(song), loggedTime(song, 2));
    // Each rewritten block is named to the device once, after it was written, in ring order,
    // also across the ring's end (a device that plays a copy of the ring relies on it).
    fakeDevice().position = (blockCount + 1) * blockBytes + 8;
    EXPECT_EQ(refillPlayedBlocks(&song->output), blockCount - 1);
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (int32_t block = 0; block <= blockCount; ++block)
        expected.emplace_back((block % blockCount) * blockBytes, blockBytes);
    EXPECT_EQ(fakeDevice().written, expected);
    // A reading a little behind the last one moves nothing; taken as a wrapped count it would
    // refill a whole lap of the ring over sound not yet played.
    fakeDevice().position = (blockCount + 1) * blockBytes + 8 - 100;
    EXPECT_EQ(refillPlayedBlocks(&song->output), 0);
    EXPECT_EQ(output.heardBlock.load(), 1);
    fakeDevice().position = (blockCount + 2) * blockBytes + 8;
    EXPECT_EQ(refillPlayedBlocks(&song->output), 1);
    EXPECT_EQ(output.heardBlock.load(), 2);
    waveOutCalls.close(output.device);
    output.device = nullptr;
}

// The ring pre-mixed and handed to the fake device, with nothing heard yet, as songPlay
// leaves it, but without the mixing thread: the test makes its polls.
void startOffline(Song* song) {
    AudioOutput& output = song->output;
    ASSERT_TRUE(playbackReset(song));
    ASSERT_TRUE(outputAllocateRings(&output));
    do fillBlock(song);
    while (output.nextBlock != 0);
    output.heardBlock.store(nothingHeard);
    output.device = waveOutCalls.open(mixRate, 2);
    ASSERT_NE(output.device, nullptr);
    ASSERT_TRUE(waveOutCalls.startLoop(output.device, output.waveRing, ringFrames * 4));
}

// Readings of the device's 32-bit count, one poll each, and what each must refill and make
// heard. A step back of up to a block is jitter: no movement, and the count goes on from the
// reading before it. A jump back of more is a count that restarted (a Windows stream moved to
// a new default device, a resume from sleep): it moves nothing, and the count goes on from
// it at once, where waiting for it to pass the old reading again would leave the device
// looping its stale ring and the cues stalled for as long as the show had run. A count that
// crosses 2^32 by a little wrapped; one that would cross it by hours restarted.
struct Reading {
    uint32_t position;
    int32_t refilled;
    int32_t heardBlock;
};
struct ReadingCase {
    const char* name;
    std::vector<Reading> readings;
};
constexpr uint32_t B = blockBytes;
const ReadingCase readingCases[] = {
    {"restart to 0 mid-show", {{250 * B + 8, 50, 50}, {0, 0, 50}, {3 * B + 8, 3, 53}, {5 * B, 2, 55}}},
    {"restart to a small value", {{250 * B + 8, 50, 50}, {2 * B, 0, 50}, {4 * B + 100, 2, 52}}},
    {"jitter back by up to a block",
     {{250 * B + 8, 50, 50}, {250 * B + 8 - 300, 0, 50}, {249 * B + 8, 0, 50}, {251 * B + 8, 1, 51}}},
    {"a block and a frame back is a restart",
     {{250 * B + 8, 50, 50}, {249 * B + 4, 0, 50}, {250 * B + 8, 1, 51}}},
    // The 64-bit counts are 2^31 - 8, 2^32 - 2 blocks - 8 and 2^32 + 3 blocks: blocks 20, 38
    // and 43 of the ring (block 3 in the wrapped count alone).
    {"the 32-bit count wraps", {{0x80000000u - 8, 20, 20}, {0u - 2 * B - 8, 18, 38}, {3 * B, 5, 43}}},
    // 2^31 + 2^30 is block 80; read as a wrap, 0 would be 2^30 bytes on, block 40.
    {"a restart from above 2^31 to 0 is no wrap",
     {{0x80000000u - 8, 20, 20}, {0xC0000000u, 60, 80}, {0, 0, 80}, {B + 8, 1, 81}}},
};

TEST_F(OutputTest, ReadingsThatGoBackAreJitterOrARestartAndNeverStallTheRefill) {
    for (const ReadingCase& c : readingCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startOffline(song));
        Heard last = heardNow(song);
        for (size_t i = 0; i < c.readings.size(); ++i) {
            const Reading& r = c.readings[i];
            SCOPED_TRACE(i);
            fakeDevice().position = r.position;
            EXPECT_EQ(refillPlayedBlocks(&song->output), r.refilled);
            EXPECT_EQ(output.heardBlock.load(), r.heardBlock);
            const Heard now = heardNow(song);
            // The song position the show follows never goes back, and holds while nothing moves.
            EXPECT_GE(now.timeMs, last.timeMs);
            if (r.refilled == 0) {
                EXPECT_EQ(now, last);
            }
            EXPECT_EQ(output.blocksFilled.load(), 100u + static_cast<uint32_t>(r.heardBlock));
            last = now;
        }
        ASSERT_TRUE(songStop(song));
    }
}

// A device whose position queries fail for longer than the ring lasts (2004 ms) is closed and
// the default device opened afresh; shorter failures, also those broken by one answer, are
// waited out. The new device starts the ring from its first frame: the ring is brought up to
// block 0 before, and the song position goes forward with it, not back.
TEST_F(OutputTest, ADeviceWhosePositionKeepsFailingIsOpenedAgain) {
    ASSERT_NO_FATAL_FAILURE(startOffline(song));
    FakeDevice& d = fakeDevice();
    d.position = 30 * blockBytes + 8;
    EXPECT_EQ(refillPlayedBlocks(&song->output), 30);

    d.failUntilOpens = d.opens + 1;    // fails from now until it is opened again
    d.position = 40 * blockBytes + 8;  // and plays on meanwhile
    const int32_t queries = d.positionQueries;
    for (int64_t ms : {1000, 2500}) {
        d.clockMs = ms;
        EXPECT_EQ(refillPlayedBlocks(&song->output), 0);
    }
    d.failUntilOpens = 0;  // one answer
    d.clockMs = 2600;
    EXPECT_EQ(refillPlayedBlocks(&song->output), 10);
    EXPECT_EQ(output.heardBlock.load(), 40);
    d.failUntilOpens = d.opens + 1;
    for (int64_t ms : {3000, 4000, 5004}) {
        d.clockMs = ms;
        EXPECT_EQ(refillPlayedBlocks(&song->output), 0);
    }
    EXPECT_EQ(d.positionQueries, queries + 6);
    EXPECT_EQ(d.opens, 1);
    EXPECT_EQ(d.closes, 0);
    const Heard before = heardNow(song);
    EXPECT_EQ(before.timeMs, loggedTime(song, 40));

    d.clockMs = 5005;  // failing for 2005 ms
    EXPECT_EQ(refillPlayedBlocks(&song->output), 0);
    EXPECT_EQ(d.resets, 1);
    EXPECT_EQ(d.closes, 1);
    EXPECT_EQ(d.opens, 2);
    EXPECT_EQ(d.starts, 2);
    EXPECT_EQ(d.ring, output.waveRing);
    EXPECT_EQ(d.ringBytes, 353600u);
    // Blocks 40 to 99 were refilled before the new loop started on block 0.
    EXPECT_EQ(d.blocksFilledAtStart, 100u + 40 + 60);
    ASSERT_GE(d.written.size(), 60u);
    EXPECT_EQ(d.written[d.written.size() - 60].first, 40 * blockBytes);
    EXPECT_EQ(d.written.back().first, 99 * blockBytes);
    EXPECT_EQ(output.heardBlock.load(), 0);
    EXPECT_EQ(output.nextBlock, 0);
    EXPECT_GT(heardNow(song).timeMs, before.timeMs);

    // The new device answers, from 0: the refill goes on behind it.
    EXPECT_EQ(d.position.load(), 0u);
    EXPECT_EQ(refillPlayedBlocks(&song->output), 0);
    d.position = 2 * blockBytes + 8;
    EXPECT_EQ(refillPlayedBlocks(&song->output), 2);
    EXPECT_EQ(output.heardBlock.load(), 2);
    EXPECT_EQ(songGetTime(song), loggedTime(song, 2));
    EXPECT_EQ(d.opens, 2);
}

// When the default device does not open again, the show goes on silent, as when no device
// opened at the start: no device is asked anything more, nothing is refilled, the getters
// hold where they were, and songStop releases the rest.
TEST_F(OutputTest, WhenNoDeviceOpensAgainTheShowGoesOnSilent) {
    ASSERT_NO_FATAL_FAILURE(startOffline(song));
    FakeDevice& d = fakeDevice();
    d.position = 30 * blockBytes + 8;
    EXPECT_EQ(refillPlayedBlocks(&song->output), 30);
    const Heard before = heardNow(song);
    d.positionFails = true;
    d.refuseOpen = true;
    for (int64_t ms : {0, 2005}) {
        d.clockMs = ms;
        EXPECT_EQ(refillPlayedBlocks(&song->output), 0);
    }
    EXPECT_EQ(d.opens, 2);
    EXPECT_EQ(d.closes, 1);
    EXPECT_EQ(output.device, nullptr);
    const int32_t queries = d.positionQueries;
    d.positionFails = false;
    d.position = 60 * blockBytes;
    d.clockMs = 10000;
    EXPECT_EQ(refillPlayedBlocks(&song->output), 0);
    EXPECT_EQ(d.positionQueries, queries);
    EXPECT_EQ(heardNow(song), before);
    EXPECT_EQ(output.blocksFilled.load(), 130u);
    EXPECT_TRUE(songStop(song));
    EXPECT_EQ(d.closes, 1);
    EXPECT_EQ(output.waveRing, nullptr);
}

// A new device that only fails as well is not replaced again (it would loop the same two
// seconds for ever): silence. Nothing had been heard here, so the getters then give the
// start, and the show leaves its boot screen rather than wait for sound that will not come.
TEST_F(OutputTest, ANewDeviceThatFailsAsWellIsNotReplacedAgain) {
    ASSERT_NO_FATAL_FAILURE(startOffline(song));
    FakeDevice& d = fakeDevice();
    d.positionFails = true;
    for (int64_t ms : {0, 2005}) {
        d.clockMs = ms;
        EXPECT_EQ(refillPlayedBlocks(&song->output), 0);
    }
    EXPECT_EQ(d.opens, 2);
    EXPECT_EQ(d.starts, 2);
    EXPECT_EQ(d.blocksFilledAtStart, 100u);  // nothing played: the ring starts over as it was
    EXPECT_EQ(heardNow(song), nothingYet);
    for (int64_t ms : {2010, 4014}) {
        d.clockMs = ms;
        EXPECT_EQ(refillPlayedBlocks(&song->output), 0);
    }
    EXPECT_NE(output.device, nullptr);
    d.clockMs = 4015;
    EXPECT_EQ(refillPlayedBlocks(&song->output), 0);
    EXPECT_EQ(output.device, nullptr);
    EXPECT_EQ(d.opens, 2);
    EXPECT_EQ(d.closes, 2);
    EXPECT_EQ(heardNow(song), (Heard{0, 0, 19}));
}

TEST_F(OutputTest, RefillsOnlyTheBlocksBehindTheCursor) {
    ASSERT_TRUE(songPlay(song));
    int32_t block7Time = loggedTime(song, 7);
    fakeDevice().position = 7 * blockBytes + 100;  // inside block 7
    ASSERT_TRUE(waitFor([&] { return output.blocksFilled.load() == 107; }));
    ASSERT_TRUE(waitForWholePoll());
    EXPECT_EQ(output.blocksFilled.load(), 107u);
    EXPECT_EQ(output.heardBlock.load(), 7);
    EXPECT_EQ(songGetTime(song), block7Time);  // the block being heard was mixed a lap ago
    EXPECT_GT(loggedTime(song, 6), loggedTime(song, 99));
    EXPECT_LT(loggedTime(song, 7), loggedTime(song, 99));

    // The device runs more than a whole lap ahead (to block 57 of the next lap): the thread
    // refills only up to the block under the cursor, 50 blocks, not the lap it missed.
    fakeDevice().position = (100 + 57) * blockBytes;
    ASSERT_TRUE(waitFor([&] { return output.blocksFilled.load() == 157; }));
    ASSERT_TRUE(waitForWholePoll());
    EXPECT_EQ(output.blocksFilled.load(), 157u);
    EXPECT_EQ(output.heardBlock.load(), 57);
}

TEST_F(OutputTest, StopWhileCatchingUpFinishesTheBlocksUpToTheCursor) {
    ASSERT_TRUE(songPlay(song));
    fakeDevice().position = 99 * blockBytes;
    ASSERT_TRUE(waitFor([&] { return output.blocksFilled.load() > 100; }));
    EXPECT_TRUE(songStop(song));
    EXPECT_EQ(output.blocksFilled.load(), 199u);
    EXPECT_EQ(output.waveRing, nullptr);
    EXPECT_EQ(output.worker, nullptr);
    // No condition to wait on here: the worker was joined and nothing may happen any more;
    // a while in which nothing happened is all a test can show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(output.blocksFilled.load(), 199u);
}

TEST_F(OutputTest, PlayingTwiceStartsOver) {
    ASSERT_TRUE(songPlay(song));
    fakeDevice().position = 50 * blockBytes;
    ASSERT_TRUE(waitFor([&] { return output.heardBlock.load() == 50; }));
    song->voices.voices[9].sample = &dcSample;
    ASSERT_TRUE(songPlay(song));
    EXPECT_EQ(fakeDevice().opens, 2);
    EXPECT_EQ(fakeDevice().closes, 1);
    EXPECT_EQ(fakeDevice().blocksFilledAtStart, 100u);
    // 150 blocks of the first play are 150.3 ticks (151 calls), then a fresh ring of 101.
    EXPECT_EQ(fakeTicks, 151 + 101);
    // The fresh device has played nothing yet: the old song's position is gone.
    EXPECT_EQ(heardNow(song), nothingYet);
    fakeDevice().position = 4;
    ASSERT_TRUE(waitFor([&] { return output.heardBlock.load() == 0; }));
    EXPECT_EQ(heardNow(song), (Heard{0, 0, 19}));
    EXPECT_EQ(song->voices.voices[9].sample, nullptr);
    EXPECT_EQ(song->voices.voices[9].stepInt, 1);
    EXPECT_EQ(song->voices.voices[200].slot, 200);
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
    EXPECT_EQ(output.worker, nullptr);
    EXPECT_EQ(output.waveRing, nullptr);
    EXPECT_TRUE(songStop(song));
    EXPECT_EQ(song->positionLog, nullptr);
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
    ASSERT_TRUE(waitFor([&] { return output.heardBlock.load() == 0; }));
    setStreamCallbacks(
        garbageOpen, [](void*) {}, garbageRead, [](void*, int32_t, uint8_t) {}, [](void*) { return 0; });
    EXPECT_EQ(songLoad("second", nullptr), nullptr);
    EXPECT_EQ(fakeDevice().resets, 0);
    EXPECT_NE(output.waveRing, nullptr);
    ASSERT_NE(output.worker, nullptr);
    fakeDevice().position = 5 * blockBytes;
    ASSERT_TRUE(waitFor([&] { return output.blocksFilled.load() == 105; }));
    EXPECT_EQ(heardNow(song).timeMs, loggedTime(song, 5));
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
        ASSERT_TRUE(waitForWholePoll());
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
    ASSERT_TRUE(playbackReset(song));
    ASSERT_TRUE(outputAllocateRings(&song->output));
    for (Logged& entry : reference) {
        fillBlock(song);
        entry = {uint8_t(song->orderPosition), uint8_t(song->row), song->timeMs};
    }
    ASSERT_TRUE(songStop(song));
    // Hours of song time neither stall nor jump: every 20 ms block adds 17..20 ms.
    for (size_t g = 1; g < blocks; ++g) {
        int32_t added = reference[g].timeMs - reference[g - 1].timeMs;
        ASSERT_TRUE(added >= 17 && added <= 20) << "block " << g << " added " << added << " ms";
    }

    ASSERT_TRUE(playbackReset(song));
    ASSERT_TRUE(outputAllocateRings(&song->output));
    do fillBlock(song);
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
        int32_t refilled = refillPlayedBlocks(&song->output);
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
