#pragma once
// The watch for hung encoders, on each progress tick, slot by slot: each
// running encoder's output size and processor time go to its slot's stall
// rule (engine/stall_rule.h). A hung encoder is ended as a stop would end it,
// at once and without waiting for its process: its job ends as stopped at the
// pool's next collectEnded (goes back to "Queued"; no further job starts).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/encoder_pool.h"
#include "engine/stall_rule.h"

class TFileData;

class StallWatch {
public:
    // One progress tick at the tick count now: the source paths of the jobs
    // whose encoders were found hung and ended.
    std::vector<std::string> check(EncoderPool& pool, uint32_t now);

private:
    struct SlotStall {
        StallRule rule;            // the slot's encoder's signs of work
        HANDLE process = nullptr;  // the encoder the rule watches
        HANDLE decoder = nullptr;  // and its decoder, where it has one
        const TFileData* job = nullptr;  // the job (a staying encoder does one after another)
    };
    std::array<SlotStall, EncoderPool::kMaxSlots> slots_;
};
