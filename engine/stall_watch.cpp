#include "engine/stall_watch.h"

#include "engine/processor_time.h"
#include "queue/file_data.h"

std::vector<std::string> StallWatch::check(EncoderPool& pool, uint32_t now) {
    std::vector<std::string> hung;
    for (const SlotSnapshot& shot : pool.snapshot()) {
        SlotStall& watch = slots_[static_cast<size_t>(shot.index)];
        // A paused encoder neither writes nor works; the watch starts over
        // after it, for each new job, and when a decoder's encoder starts.
        if (pool.paused() || watch.process != shot.process || watch.decoder != shot.decoder ||
            watch.job != shot.slot->FileData) {
            watch.rule.reset();
            watch.process = shot.process;
            watch.decoder = shot.decoder;
            watch.job = shot.slot->FileData;
            if (pool.paused()) continue;
        }
        // Without both figures the job is left alone. A decoder and its
        // encoder work as one: either's processor time counts.
        std::optional<uint64_t> processor = 0;
        for (HANDLE process : {shot.process, shot.decoder}) {
            if (!process || !processor) continue;
            const std::optional<uint64_t> time = ProcessorTimeOf(GetProcessId(process));
            processor = time ? std::optional(*processor + *time) : std::nullopt;
        }
        if (!processor || shot.outputBytes < 0) continue;
        if (!watch.rule.observe(shot.outputBytes, *processor, now)) continue;
        watch.rule.reset();
        pool.abandon(*shot.slot);
        hung.push_back(shot.slot->FileData->Wave.Path);
    }
    return hung;
}
