#pragma once
// One progress tick of a running batch, for any display: each running job's
// done bytes read from its growing MP3, and every figure worked out.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_clock.h"
#include "engine/encoder_pool.h"
#include "engine/progress.h"

namespace batch {

struct BatchTotals {
    long double bytes = 0;      // every job's source bytes
    long double doneBytes = 0;  // of them, encoded (or passed over) so far
    long double mp3Bytes = 0;   // every job's estimated MP3 bytes
    // The same by the root of the source's path, its letters in lower case ("c:\\"): what
    // the MP3 files need on each drive when they are written beside their sources.
    std::map<std::string, long double> mp3BytesBySourceRoot;
};

struct RunningFigures {
    TNowEncoding* slot = nullptr;
    ProgressFigures figures;
};

struct ProgressReading {
    std::vector<RunningFigures> running;  // oldest start first
    // The batch's figures follow the oldest running job; its speed is that of
    // every running encoder together.
    ProgressFigures lead;
};

// Reads the clock and each running job's MP3 size (into its and the
// batch's done bytes), then works out every running job's figures.
// position: the job's 1-based place in the queue.
ProgressReading ReadProgress(EncoderPool& pool, BatchClock& clock, uint32_t now, BatchTotals& totals,
                             bool estimateForBatch, const std::function<int(const TNowEncoding&)>& position);

}  // namespace batch
