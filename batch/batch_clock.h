#pragma once
// The batch clock: how long the batch has run, with pauses, the runs of
// stopped jobs (one encoder at a time) and the shares of removed jobs left
// out. Ticks are the 32-bit millisecond tick count; every difference wraps as
// the count does, so a batch across the wrap reads right.

#include <cstdint>

namespace batch {

struct BatchClock {
    uint32_t startTick = 0;       // the virtual start: the elapsed time is nowTick - startTick
    uint32_t nowTick = 0;         // the latest reading
    uint32_t pauseStartTick = 0;  // when the running pause began

    uint32_t elapsedMs() const { return nowTick - startTick; }
    void read(uint32_t now) { nowTick = now; }
    // A batch starts: the clock goes on from the time it showed last (0 after a reset).
    void goOn(uint32_t now) { startTick = now - (nowTick - startTick); }
    void pause(uint32_t now) { pauseStartTick = now; }
    // The pause ends; its length, which counts in no time.
    uint32_t endPause(uint32_t now) {
        const uint32_t pausedMs = now - pauseStartTick;
        startTick += pausedMs;
        return pausedMs;
    }
    void leaveOut(uint32_t ms) { startTick += ms; }
    void reset() { startTick = nowTick = 0; }
};

}  // namespace batch
