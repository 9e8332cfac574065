/*
 * Checks the frame timer against the platform clock. A new timer copies the counter frequency and
 * starts at zero seconds, each update measures from the timer's own creation rather than from the
 * previous update, and a simulated memory fault gives a null timer that update and destroy both
 * accept.
 */
#include "show/timer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock.h"
#include "platform/faults.h"

namespace {

TEST(FrameTimer, CountsRealTimeFromItsCreation) {
    FrameTimer* timer = createTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->frequency, platformCounterFrequency());
    EXPECT_EQ(timer->frequencySeconds, static_cast<double>(platformCounterFrequency()));
    EXPECT_EQ(timer->totalSeconds, 0.0f);

    // The first update covers everything since creation, however long before it came.
    platformSleepMs(30);
    updateTimer(timer);
    EXPECT_GE(timer->totalSeconds, 0.030f);
    // totalSeconds is the counter distance from the origin divided by the double frequency, then
    // narrowed to float, so an exact comparison holds.
    EXPECT_EQ(timer->totalSeconds,
              static_cast<float>((timer->nowCount - timer->originCount) / timer->frequencySeconds));

    const float first = timer->totalSeconds;
    platformSleepMs(20);
    updateTimer(timer);
    // Only the difference is checked, because the total keeps counting from creation.
    EXPECT_GE(timer->totalSeconds - first, 0.020f);
    destroyTimer(timer);
}

TEST(FrameTimer, TwoTimersStartFromTheirOwnCreation) {
    FrameTimer* old = createTimer();
    ASSERT_NE(old, nullptr);
    platformSleepMs(50);
    FrameTimer* fresh = createTimer();
    ASSERT_NE(fresh, nullptr);
    updateTimer(old);
    updateTimer(fresh);
    EXPECT_GE(old->totalSeconds - fresh->totalSeconds, 0.045f);
    destroyTimer(old);
    destroyTimer(fresh);
}

TEST(FrameTimer, NoMemoryGivesNullAndNullIsHarmless) {
    // The hook faults only the step named "memory", and it is cleared straight after creation so
    // no later call sees it.
    platformHooks.fault = [](const char* step) { return std::strcmp(step, "memory") == 0; };
    FrameTimer* timer = createTimer();
    platformHooks.fault = nullptr;
    EXPECT_EQ(timer, nullptr);
    updateTimer(nullptr);
    destroyTimer(nullptr);
}

}  // namespace
