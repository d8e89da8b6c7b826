#pragma once
// The batch clock's share of each job when several run at once. While n jobs
// run, each is credited 1/n of the time that passes, so the shares of all
// jobs add up to the time during which any of them ran, and a completed job
// that leaves the list takes only its own part of the batch clock with it.
// Pauses credit nobody.

#include <cstdint>

class SharedClock {
public:
    // A job starts at `now` (a tick count); the credit it starts from.
    double jobStarted(uint32_t now) {
        advance(now);
        ++running_;
        return credited_;
    }
    // A job that started at the credit `start` ends at `now`; its share in milliseconds.
    double jobEnded(uint32_t now, double start) {
        advance(now);
        if (running_ > 0) --running_;
        return credited_ - start;
    }
    void pause(uint32_t now) {
        advance(now);
        paused_ = true;
    }
    void resume(uint32_t now) {
        last_ = now;
        paused_ = false;
    }

private:
    void advance(uint32_t now) {
        // Tick counts wrap after 49.7 days: only the difference counts.
        if (running_ > 0 && !paused_) credited_ += static_cast<double>(now - last_) / running_;
        last_ = now;
    }

    double credited_ = 0;  // what a job running since the batch began alone would have
    uint32_t last_ = 0;
    int running_ = 0;
    bool paused_ = false;
};
