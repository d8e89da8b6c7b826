// The hung-encoder rule: which sequences of progress ticks end an encoder.

#include <gtest/gtest.h>

#include <vector>

#include "engine/stall_rule.h"

namespace {

// One row of input for observe, its fields passed in this order. The time is an unsigned 32-bit
// count, so a row may lie beyond the point where the count returns to zero.
struct Tick {
    int64_t size;
    uint64_t processor;  // 100 ns units
    uint32_t at;         // ms
};

// One second of processor time: 10,000,000 units of 100 ns.
constexpr uint64_t kSecond = 10000000;

// A size that changes either way, a processor sum that falls, or a gain of a full second starts
// the two minutes again. A gain of kSecond - 1 does not, so that row still ends as hung. In the
// wrap row the second time is stored as 54464, yet the unsigned difference is still 120000.
TEST(StallRuleTest, EndsOnlyAnEncoderThatNeitherWritesNorWorksForTwoMinutes) {
    const struct {
        const char* what;
        std::vector<Tick> ticks;
        bool hung;  // after the last tick
    } cases[] = {
        {"quiet for 119.999 s", {{100, 0, 0}, {100, 0, 119999}}, false},
        {"quiet for 120 s", {{100, 0, 0}, {100, 0, 120000}}, true},
        {"idle but for a little processor time", {{100, 0, 0}, {100, kSecond - 1, 120000}}, true},
        {"busy without writing", {{100, 0, 0}, {100, kSecond, 60000}, {100, 2 * kSecond, 120000}}, false},
        {"busy once, quiet since", {{100, 0, 0}, {100, kSecond, 60000}, {100, kSecond, 180000}}, true},
        {"writing slowly", {{100, 0, 0}, {101, 0, 100000}, {101, 0, 219999}}, false},
        {"written, then quiet", {{100, 0, 0}, {101, 0, 100000}, {101, 0, 220000}}, true},
        {"a file that shrank is a sign of work", {{100, 0, 0}, {0, 0, 100000}, {0, 0, 200000}}, false},
        {"a thread ended (the sum fell)", {{100, 5 * kSecond, 0}, {100, kSecond, 100000}, {100, kSecond, 200000}},
         false},
        {"across the tick count's wrap", {{100, 0, 0xFFFF0000u}, {100, 0, 0xFFFF0000u + 120000u}}, true},
    };
    for (const auto& c : cases) {
        StallRule rule;
        bool hung = false;
        // Each tick overwrites the answer, so only the one after the last tick is compared.
        for (const Tick& t : c.ticks) hung = rule.observe(t.size, t.processor, t.at);
        EXPECT_EQ(hung, c.hung) << c.what;
    }
}

TEST(StallRuleTest, AResetStartsTheQuietTimeOver) {
    StallRule rule;
    rule.observe(100, 0, 0);
    rule.reset();  // a pause, or the next job
    // Without the reset this tick would be 120 s after the first. Now it is the new starting
    // point, so the limit falls at 240000.
    EXPECT_FALSE(rule.observe(100, 0, 120000));
    EXPECT_FALSE(rule.observe(100, 0, 239999));
    EXPECT_TRUE(rule.observe(100, 0, 240000));
}

}  // namespace
