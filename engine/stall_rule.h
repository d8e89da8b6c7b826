#pragma once
// The rule that tells a hung encoder from a slow one, without any process:
// an encoder whose output file has not grown for two minutes while it used
// (next to) no processor time is hung. Either sign of work starts the two
// minutes again. Fed on each progress tick with what the tick measured.

#include <cstdint>

class StallRule {
public:
    static constexpr uint32_t kQuietMs = 120000;
    // Processor time below this much over the quiet time counts as none: an
    // idle process may still be woken now and then by the system.
    static constexpr uint64_t kIdleProcessor100ns = 10000000;  // 1 s

    // One progress tick: the output file's size in bytes, the processor time
    // of all the encoder's threads in units of 100 ns, and the tick count.
    // True when the encoder counts as hung.
    bool observe(int64_t outputSize, uint64_t processorTime, uint32_t now);
    // A new job, or the job was paused: the watch starts over at the next tick.
    void reset() { watching_ = false; }

private:
    bool watching_ = false;
    int64_t size_ = 0;         // at the last sign of work
    uint64_t processor_ = 0;   // at the last sign of work
    uint32_t since_ = 0;       // tick of the last sign of work
};
