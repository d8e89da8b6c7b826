#include "engine/stall_watch.h"

#include "engine/processor_time.h"
#include "queue/file_data.h"

std::vector<std::string> StallWatch::check(EncoderPool& pool, uint32_t now) {
    std::vector<std::string> hung;
    for (const SlotSnapshot& shot : pool.snapshot()) {
        SlotStall& watch = slots_[static_cast<size_t>(shot.index)];
        // A paused encoder neither writes nor works; the watch starts over after it, and for each new job.
        if (pool.paused() || watch.process != shot.process) {
            watch.rule.reset();
            watch.process = shot.process;
            if (pool.paused()) continue;
        }
        // Without both figures the encoder is left alone.
        const std::optional<uint64_t> processor = ProcessorTimeOf(GetProcessId(shot.process));
        if (!processor || shot.outputBytes < 0) continue;
        if (!watch.rule.observe(shot.outputBytes, *processor, now)) continue;
        watch.rule.reset();
        pool.abandon(*shot.slot);
        hung.push_back(shot.slot->FileData->Wave.Path);
    }
    return hung;
}
