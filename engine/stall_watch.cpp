// The watch for a hung encoder, on each progress tick of the running job:
// the output file's size and the encoder's processor time go to the stall
// rule (engine/stall_rule.h); a hung encoder is ended as a stop would end it,
// its job goes back to "Queued" and one message says what happened.

#include <windows.h>

#include "app/main_window.h"
#include "app/seams.h"
#include "engine/job_paths.h"
#include "engine/processor_time.h"

namespace {

// The exit code that the monitor takes for a stop: the job goes back to
// "Queued" and its partial MP3 is handled as after a stop.
constexpr uint32_t kEndedAsStopped = 0xFFFFFFFE;

}  // namespace

bool MainWindow::WatchForStall() {
    TNowEncoding& now = NowEncoding;
    // A paused encoder neither writes nor works; the watch starts over after it.
    if (Pause->down() || now.Process.processId() != StallWatchedProcess) {
        EncoderStall.reset();
        StallWatchedProcess = now.Process.processId();
        if (Pause->down()) return false;
    }
    // Without both figures the encoder is left alone.
    const std::optional<uint64_t> processor = ProcessorTimeOf(now.Process.processId());
    LARGE_INTEGER size{};
    if (!processor || !now.OutHandle || !GetFileSizeEx(now.OutHandle.get(), &size)) return false;
    if (!EncoderStall.observe(size.QuadPart, *processor, SystemSeams().tickCount())) return false;

    const std::string name = FileNameOf(now.FileData->Wave.Path);
    EncoderStall.reset();
    now.Process.terminate(kEndedAsStopped);
    // The monitor finishes the job at once when the process is gone, else as soon as it is.
    if (WaitForSingleObject(now.Process.process(), 5000) == WAIT_OBJECT_0) TimerTimer();
    ShowMessage(profile_.encoderName + " stopped working on " + name +
                    ": its output file had not grown for two minutes and it used no processor time.\r"
                    "It was ended; the file stays queued.",
                "Error!", MB_OK | MB_ICONERROR);
    return true;
}
