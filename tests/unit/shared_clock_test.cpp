// Each job's share of the batch clock when jobs overlap: the shares add up to
// the time during which any job ran, and pauses credit nobody.

#include <gtest/gtest.h>

#include "engine/shared_clock.h"

namespace {

TEST(SharedClock, OverlappingJobsShareTheTimeTheyRanTogether) {
    SharedClock clock;
    const double a = clock.jobStarted(1000);
    const double b = clock.jobStarted(1000);
    EXPECT_DOUBLE_EQ(clock.jobEnded(11000, a), 5000) << "10 s beside one other job";
    const double c = clock.jobStarted(11000);
    EXPECT_DOUBLE_EQ(clock.jobEnded(21000, c), 5000);
    EXPECT_DOUBLE_EQ(clock.jobEnded(31000, b), 20000) << "5 + 5 beside others, then 10 alone";
    // 5 + 5 + 20: the 30 s during which any job ran.

    const double d = clock.jobStarted(40000);
    EXPECT_DOUBLE_EQ(clock.jobEnded(43000, d), 3000) << "the idle 9 s before it belong to nobody";
}

TEST(SharedClock, APauseCreditsNobodyAndTicksMayWrap) {
    SharedClock clock;
    const uint32_t start = 0xFFFFF000u;  // 4096 ms before the tick count wraps
    const double a = clock.jobStarted(start);
    const double b = clock.jobStarted(start);
    clock.pause(start + 2000);
    clock.resume(start + 62000);
    EXPECT_DOUBLE_EQ(clock.jobEnded(start + 66000, a), 3000);
    EXPECT_DOUBLE_EQ(clock.jobEnded(start + 66000, b), 3000);
}

}  // namespace
