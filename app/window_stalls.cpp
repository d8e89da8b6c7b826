// The watch for hung encoders, on each progress tick, slot by slot: each
// running encoder's output size and processor time go to its slot's stall
// rule (engine/stall_rule.h); a hung encoder is ended as a stop would end it
// (its job goes back to "Queued", the batch starts no further job) at once,
// without waiting for its process, and one message names the file and says
// what happened.

#include <windows.h>

#include "app/main_window.h"
#include "app/seams.h"
#include "engine/job_paths.h"
#include "engine/processor_time.h"

bool MainWindow::WatchForStalls() {
    std::vector<std::string> hung;
    for (const SlotSnapshot& shot : Pool.snapshot()) {
        SlotStall& watch = SlotStalls[static_cast<size_t>(shot.index)];
        // A paused encoder neither writes nor works; the watch starts over after it, and for each new job.
        if (Pause->down() || watch.process != shot.process) {
            watch.rule.reset();
            watch.process = shot.process;
            if (Pause->down()) continue;
        }
        // Without both figures the encoder is left alone.
        const std::optional<uint64_t> processor = ProcessorTimeOf(GetProcessId(shot.process));
        if (!processor || shot.outputBytes < 0) continue;
        if (!watch.rule.observe(shot.outputBytes, *processor, SystemSeams().tickCount())) continue;
        watch.rule.reset();
        Pool.abandon(*shot.slot);
        hung.push_back(FileNameOf(shot.slot->FileData->Wave.Path));
    }
    if (hung.empty()) return false;
    // Their jobs end now, as after a stop; nothing waits for the processes to be gone.
    Pool.collectEnded();
    for (const std::string& name : hung)
        ShowMessage(profile_.encoderName + " stopped working on " + name +
                        ": its output file had not grown for two minutes and it used no processor time.\r"
                        "It was ended; the file stays queued.",
                    "Error!", MB_OK | MB_ICONERROR);
    return true;
}
