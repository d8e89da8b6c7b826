// The monitor of the running encoders: the pool's reports of each job's end
// and of the batch's end, and on each tick of Timer the progress of every
// running job and of the batch.
#include "engine/monitor.h"

#include <cstdio>

#include "app/main_window.h"
#include "app/numbers.h"
#include "app/seams.h"
#include "app/wide_calls.h"
#include "engine/job_paths.h"
#include "engine/progress.h"
#include "id3/tag_file.h"
#include "options/disk_space.h"
#include "options/target_folder.h"
#include "queue/job_record.h"

namespace {

uint32_t Now() { return SystemSeams().tickCount(); }

std::string Upper(const std::string& text) { return UpperCase(text); }

// The system's own words for an exit code that is a crash status (such as
// 0xC0000005, an access violation), or empty. Small codes are the encoder's
// own and mean nothing to the system.
std::string CrashText(uint32_t code) {
    if ((code & 0xC0000000u) != 0xC0000000u) return {};
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        GetModuleHandleW(L"ntdll.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer),
                                        0, nullptr);
    std::string text = length && buffer ? Narrow(std::wstring_view(buffer, length)) : std::string();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string FailureMessage(const std::string& encoderName, const std::string& sourceName, int32_t code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(code)));
    std::string text = encoderName + " failed on " + sourceName + " with exit code " + std::to_string(code) + " (" +
                       hex + ").";
    const std::string crash = CrashText(static_cast<uint32_t>(code));
    if (!crash.empty()) text += "\r" + crash;
    return text + "\rThe file stays queued.";
}

// The system's text for an error code, with its number.
std::string SystemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length && buffer ? Narrow(std::wstring_view(buffer, length)) : std::string();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return "Error " + std::to_string(error) + (text.empty() ? std::string() : ": " + text);
}

// BladeEnc below 0.76 wrote the MP3 beside the source: it goes into the
// target folder itself (without the copied levels), replacing an older one
// in the same call. False when it could not be moved: it stays where it is.
bool MoveIntoTargetFolder(const std::string& source, const std::string& targetFolder) {
    const std::string destination = WithTrailingBackslash(targetFolder) + FileNameOf(source);
    if (Upper(source) == Upper(destination)) return true;
    return MoveFileExW(Widen(source).c_str(), Widen(destination).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

}  // namespace

void MainWindow::TimerTimer() {
    if (!Pool.active()) return;
    // A tick that met an ended encoder shows no progress.
    if (Pool.collectEnded() || !Pool.active()) return;
    ProgressTick();
}

void MainWindow::JobEnded(TNowEncoding& slot, EncoderOutcome outcome, int32_t exitCode) {
    TFileData& job = *slot.FileData;
    ui::ListItem* row = slot.ListItem;
    const RunSettings& run = Pool.settings();

    if (outcome == EncoderOutcome::Completed) {
        slot.NowTick = Now();
        const auto seconds = static_cast<int32_t>(RoundEven((slot.NowTick - slot.StartTick) * 0.001L));
        job.EncodeSeconds = seconds;
        job.SharedClockMs = run.slots > 1 ? std::optional(static_cast<uint32_t>(slot.ClockShareMs + 0.5)) : std::nullopt;
        SetJobState(*Queue, row, JobState::Completed, SecondsToText(seconds));
        SetProgressStage(*Queue, row, kLastProgressStage);
        slot.OutHandle.close();
        if (!Pool.active()) Timer->setEnabled(false);
        if (job.Tag.Present) WriteTag(&job, WritesId3v2);
        job.Encoded = true;
        if (profile_.writesBesideSource && profile_.writesBesideSource(run.encoderVersion) &&
            !run.targetFolder.empty() && !MoveIntoTargetFolder(slot.OutName, run.targetFolder)) {
            const DWORD error = GetLastError();
            ShowMessage("The MP3 file " + slot.OutName + " could not be moved into " + run.targetFolder + ".\r" +
                            SystemErrorText(error),
                        "Error!", MB_OK | MB_ICONERROR);
        }
        if (profile_.deletesSourceAfterSuccess && job.Mp3.Delete) DeleteFileW(Widen(job.Wave.Path).c_str());
        RecoveryJobFinished(job);
        return;
    }

    // Every other end puts the job back to "Queued". With one encoder at a
    // time, the time it ran up to its last progress tick leaves the batch
    // clock; with more, the clock is the batch's own time and keeps it.
    auto requeue = [&] {
        job.Started = false;
        SetJobState(*Queue, row, JobState::Queued);
        SetProgressStage(*Queue, row, kFirstProgressStage);
        if (run.slots == 1) BatchStartTick += slot.NowTick - slot.StartTick;
    };
    ShowElapsedTime(true);
    if (outcome == EncoderOutcome::Stopped) {
        slot.OutHandle.close();
        if (run.deleteStopped) DeleteFileW(Widen(slot.OutName).c_str());
        requeue();
        QueueChange(Queue->selected(), ui::ChangeState);
        return;
    }

    // Halted or failed: the partial MP3 stays. The last running job takes the
    // run displays back to idle before its message.
    if (!Pool.active()) {
        ResetRunDisplays();
        Timer->setEnabled(false);
        Stop->setCaption("Stop");
    }
    job.Started = false;
    if (outcome == EncoderOutcome::Halted)
        ShowMessage(profile_.encoderName + " halts!", "Error!", MB_OK | MB_ICONERROR);
    else
        ShowMessage(FailureMessage(profile_.encoderName, FileNameOf(job.Wave.Path), exitCode), "Error!",
                    MB_OK | MB_ICONERROR);
    requeue();
    QueueChange(Queue->selected(), ui::ChangeState);
    slot.OutHandle.close();
}

void MainWindow::BatchEnded(BatchEnd end) {
    Timer->setEnabled(false);
    Stop->setCaption("Stop");
    ResetRunDisplays();
    RecoveryBatchEnded();
    if (end != BatchEnd::Completed) return;
    Encode->setCaption("Reset");
    if (ShutDown->down()) {
        StoreSettings(StoreMode::SaveAll);
        ShutDownAfterCountdown();
    }
    if (CloseProg->down()) close();
}

void MainWindow::ProgressTick() {
    if (WatchForStalls()) return;
    if (Pause->down()) {
        ShowElapsedTime(!ElapsedShown);
        return;
    }
    TotalBar->setText(1, DiskFreeSpace(CheckedDriveRoot(*DrivesMenu)).text);

    BatchNowTick = Now();
    const std::vector<SlotSnapshot> running = Pool.snapshot();
    // Every job's bytes first, so that each job's figures see the whole batch.
    for (const SlotSnapshot& shot : running) {
        TFileData& job = *shot.slot->FileData;
        shot.slot->NowTick = BatchNowTick;
        BatchDoneBytes -= job.Wave.DoneBytes;
        const long double mp3Bytes = shot.outputBytes > 0 ? static_cast<long double>(shot.outputBytes) : 0;
        job.Wave.DoneBytes =
            DoneBytesFromMp3Size(mp3Bytes, job.Mp3.Bitrate, job.Wave.Channels, job.Wave.Bits, job.Wave.Rate);
        BatchDoneBytes += job.Wave.DoneBytes;
    }

    // The batch's displays follow the oldest running job; the speed is that
    // of every running encoder together.
    ProgressFigures lead;
    long double speed = 0;
    for (size_t at = 0; at < running.size(); ++at) {
        const TNowEncoding& now = *running[at].slot;
        const TFileData& job = *now.FileData;
        ProgressInput input;
        input.jobElapsedMs = now.NowTick - now.StartTick;
        input.batchElapsedMs = BatchNowTick - BatchStartTick;
        input.waveSize = job.Wave.Size;
        input.waveDoneBytes = job.Wave.DoneBytes;
        input.waveSeconds = job.Wave.Seconds;
        input.batchBytes = BatchBytes;
        input.batchDoneBytes = BatchDoneBytes;
        input.estimateForBatch = EstimateForBatch;
        input.jobPosition = now.ListItem->Index + 1;
        const ProgressFigures figures = ComputeProgress(input);
        SetJobState(*Queue, now.ListItem, JobState::Running, figures.status);
        SetProgressStage(*Queue, now.ListItem, figures.image);
        speed += figures.speed;
        if (at == 0) lead = figures;
    }
    if (running.size() > 1) lead.speedText = SpeedText(speed);

    AllBar1->setText(0, lead.position);
    SetElapsedTime(lead.elapsed);
    AllBar2->setText(2, lead.speedText);
    AllBar2->setText(0, lead.estimate);
    Completed->setPosition(lead.barPosition);
    AllBar3->setText(4, lead.percentText);
    if (AppMinimized || !AppActive) {
        const std::string title = ProgressTitle(lead.percentText, profile_.appTitle);
        if (ui::Application::instance().title() != title) ui::Application::instance().setTitle(title);
    }
}
