#include "show/helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/faults.h"
#include "platform/resources.h"
#include "shell/resource_stream.h"
#include "show/show_state.h"

namespace {

TEST(AllocZeroed, GivesZeroFilledBlocksAndABlockForZeroBytes) {
    // Dirty the heap first so that a block that merely happens to be zero would be caught.
    for (int round = 0; round < 4; ++round) {
        auto* dirty = static_cast<uint8_t*>(allocZeroed(4096));
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xA5, 4096);
        freeBlock(dirty);
        auto* block = static_cast<uint8_t*>(allocZeroed(4096));
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
        freeBlock(block);
    }
    auto* empty = static_cast<uint8_t*>(allocZeroed(0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);  // the one byte it holds is readable and zero
    freeBlock(empty);
    freeBlock(nullptr);
}

// A stream over a test's own 100 bytes, as resourceOpen would make it.
struct StreamFixture : ::testing::Test {
    uint8_t bytes[100];
    ResourceStream stream = {100, 0, bytes};
    void SetUp() override {
        for (int i = 0; i < 100; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    }
};

TEST_F(StreamFixture, ReadsStopAtTheEndWithoutOverrunningTheDestination) {
    uint8_t out[64];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(resourceRead(out, 60, &stream), 60);
    EXPECT_EQ(0, std::memcmp(out, bytes, 60));
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(resourceRead(out, 60, &stream), 40);
    EXPECT_EQ(0, std::memcmp(out, bytes + 60, 40));
    EXPECT_EQ(out[40], 0xEE);  // nothing written past what was left
    EXPECT_EQ(resourceRead(out, 60, &stream), 0);
    EXPECT_EQ(resourceTell(&stream), 100);
}

TEST_F(StreamFixture, NegativeAndHugeCountsNeverLeaveTheData) {
    uint8_t out[100];
    resourceSeek(&stream, 50, 0);
    EXPECT_EQ(resourceRead(out, -5, &stream), 0);
    EXPECT_EQ(resourceTell(&stream), 50);
    // position + count overflows 32 bits: still only the 50 bytes that are left.
    EXPECT_EQ(resourceRead(out, INT32_MAX, &stream), 50);
    EXPECT_EQ(0, std::memcmp(out, bytes + 50, 50));
    EXPECT_EQ(resourceTell(&stream), 100);
}

TEST_F(StreamFixture, SeeksLandInsideTheData) {
    struct Case {
        int32_t start;
        int32_t offset;
        uint8_t origin;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 40, 0, 40}, {0, 150, 0, 100}, {0, -10, 2, 90},         {20, 30, 1, 50},       {20, -500, 1, 0},
        {0, -1, 0, 0},  {70, 5, 3, 70},   {50, INT32_MAX, 1, 100}, {50, INT32_MIN, 2, 0}, {10, 0, 2, 100},
    };
    for (const Case& c : cases) {
        stream.position = c.start;
        resourceSeek(&stream, c.offset, c.origin);
        EXPECT_EQ(resourceTell(&stream), c.expected)
            << "from " << c.start << " seek " << c.offset << " origin " << int(c.origin);
    }
    // A read after a clamped seek reads from the clamped place.
    stream.position = 10;
    resourceSeek(&stream, -30, 1);
    uint8_t first;
    EXPECT_EQ(resourceRead(&first, 1, &stream), 1);
    EXPECT_EQ(first, bytes[0]);
}

TEST(ResourceOpen, ReadsTheEmbeddedModuleAndGivesEmptyStreamsForMissingNames) {
    const uint8_t* data;
    uint32_t size;
    ASSERT_TRUE(platformFindResource(313, RESOURCE_DATA, &data, &size));
    void* module = resourceOpen(reinterpret_cast<const void*>(intptr_t{313}));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(resourceTell(module), 0);
    uint8_t* copy = new uint8_t[size + 16];
    EXPECT_EQ(resourceRead(copy, static_cast<int32_t>(size) + 16, module), static_cast<int32_t>(size));
    EXPECT_EQ(0, std::memcmp(copy, data, size));
    delete[] copy;
    resourceClose(module);

    // An identifier without a data resource (220 is the icon, a different kind) and a pointer
    // that is not an integer identifier both read as empty.
    static const char namedResource[] = "quorvex";
    for (const void* name :
         {reinterpret_cast<const void*>(intptr_t{999}), reinterpret_cast<const void*>(intptr_t{220}),
          static_cast<const void*>(namedResource)}) {
        void* empty = resourceOpen(name);
        ASSERT_NE(empty, nullptr);
        uint8_t byte = 0x55;
        EXPECT_EQ(resourceRead(&byte, 1, empty), 0);
        EXPECT_EQ(byte, 0x55);
        resourceSeek(empty, 10, 0);
        EXPECT_EQ(resourceTell(empty), 0);
        resourceClose(empty);
    }
}

TEST(ResourceOpen, IsNullOnlyWhenItsRecordCannotBeAllocated) {
    platformHooks.fault = [](const char* step) { return std::strcmp(step, "memory") == 0; };
    EXPECT_EQ(resourceOpen(reinterpret_cast<const void*>(intptr_t{313})), nullptr);
    platformHooks.fault = nullptr;
}

TEST(RandomNext, RunsTheGivenSequenceFromTheInitialState) {
    resetShow();
    EXPECT_EQ(static_cast<uint32_t>(randomNext()), 0x5DED9A78u);
    const int32_t second = randomNext();
    EXPECT_EQ(static_cast<uint32_t>(second), 0xA04D823Du);
    EXPECT_LT(second, 0);  // returned signed: remainders of it can be negative
    EXPECT_EQ(static_cast<uint32_t>(randomNext()), 0x4FC02510u);
    EXPECT_EQ(show.randomState, 0x4FC02510u);  // the state is the last result
}

}  // namespace
