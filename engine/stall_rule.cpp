/*
 * Remembers the figures at the last sign of work and reports a hang once kQuietMs pass without
 * another.
 */
#include "engine/stall_rule.h"

bool StallRule::observe(int64_t outputSize, uint64_t processorTime, uint32_t now) {
    const bool grew = outputSize != size_;
    const bool busy = processorTime >= processor_ && processorTime - processor_ >= kIdleProcessor100ns;
    // The baseline moves only here, so small amounts of processor time add up across quiet ticks
    // until they count as work.
    if (!watching_ || grew || busy || processorTime < processor_) {
        watching_ = true;
        size_ = outputSize;
        processor_ = processorTime;
        since_ = now;
        return false;
    }
    // Tick counts wrap: only the difference counts.
    return now - since_ >= kQuietMs;
}
