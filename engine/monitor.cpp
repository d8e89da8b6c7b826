// The monitor of the running encoder: on each tick of Timer, and at once when
// the process ends, it shows the progress or finishes the job as completed,
// stopped, halted or failed, and then goes on with the next queued job.
#include "engine/monitor.h"

#include <cstdio>

#include "app/main_window.h"
#include "app/numbers.h"
#include "app/seams.h"
#include "engine/job_paths.h"
#include "engine/progress.h"
#include "id3/tag_file.h"
#include "options/disk_space.h"
#include "options/target_folder.h"
#include "queue/job_record.h"

EncoderOutcome OutcomeOfExitCode(int32_t code, bool exitCodeOneIsHalt) {
    switch (code) {
    case 0:
        return EncoderOutcome::Completed;
    case -2:
        return EncoderOutcome::Stopped;
    case -1:
        return EncoderOutcome::Halted;
    case 1:
        return exitCodeOneIsHalt ? EncoderOutcome::Halted : EncoderOutcome::Failed;
    default:
        return EncoderOutcome::Failed;
    }
}

namespace {

uint32_t Now() { return SystemSeams().tickCount(); }

std::string Upper(std::string text) {
    if (!text.empty()) CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The system's own words for an exit code that is a crash status (such as
// 0xC0000005, an access violation), or empty. Small codes are the encoder's
// own and mean nothing to the system.
std::string CrashText(uint32_t code) {
    if ((code & 0xC0000000u) != 0xC0000000u) return {};
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        GetModuleHandleA("ntdll.dll"), code, 0, reinterpret_cast<char*>(&buffer), 0,
                                        nullptr);
    std::string text = length && buffer ? std::string(buffer, length) : std::string();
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

// BladeEnc below 0.76 wrote the MP3 beside the source: it goes into the
// target folder itself (without the copied levels), replacing an older one.
void MoveIntoTargetFolder(const std::string& source, const std::string& targetFolder) {
    const std::string destination = WithTrailingBackslash(targetFolder) + FileNameOf(source);
    if (GetFileAttributesA(destination.c_str()) != INVALID_FILE_ATTRIBUTES && Upper(source) != Upper(destination))
        DeleteFileA(destination.c_str());
    MoveFileA(source.c_str(), destination.c_str());
}

}  // namespace

void MainWindow::TimerTimer() {
    if (!NowEncoding.Process.started()) return;
    // 259 is also what a still running process reports, so the end is told by the handle.
    if (!NowEncoding.Process.ended()) {
        ProgressTick();
        return;
    }
    int32_t code = 0;
    if (!NowEncoding.Process.exitCode(code)) return;

    TNowEncoding& now = NowEncoding;
    TFileData& job = *now.FileData;
    ui::ListItem* row = now.ListItem;
    const EncoderOutcome outcome = OutcomeOfExitCode(code, profile_.exitCodeOneIsHalt);

    // The process is done with: its handles go before anything else can run.
    ui::Application::instance().unwatch(now.Process.process());
    now.Process.close();

    if (outcome == EncoderOutcome::Completed) {
        now.NowTick = Now();
        const auto seconds = static_cast<int32_t>(RoundEven((now.NowTick - now.StartTick) * 0.001L));
        job.EncodeSeconds = seconds;
        SetStatus(*Queue, row, CompletedInText(SecondsToText(seconds)));
        SetProgressStage(*Queue, row, kLastProgressStage);
        now.OutHandle.close();
        Timer->setEnabled(false);
        if (job.Tag.Present) WriteTag(&job);
        job.Encoded = true;
        const std::string version = BEVersion ? BEVersion->caption() : std::string();
        if (profile_.writesBesideSource && profile_.writesBesideSource(version) && !OutputFolder->text().empty())
            MoveIntoTargetFolder(now.OutName, OutputFolder->text());
        if (profile_.deletesSourceAfterSuccess && job.Mp3.Delete) DeleteFileA(job.Wave.Path.c_str());
        RecoveryJobFinished(job);

        if (StopRequested) {
            // Stop or close was confirmed as the encoder ended by itself: no next job.
            StopRequested = false;
            Stop->setCaption("Stop");
            ResetRunDisplays();
            return;
        }
        const int result = StartNextJob();
        if (result != 1) return;
        ResetRunDisplays();
        Encode->setCaption("Reset");
        RecoveryBatchEnded();
        if (ShutDown->down()) {
            StoreSettings(StoreMode::SaveAll);
            ShutDownAfterCountdown();
        }
        if (CloseProg->down()) close();
        return;
    }

    // Every other end puts the job back to "Queued"; the time it ran up to its
    // last progress tick leaves the batch clock.
    auto requeue = [&] {
        job.Started = false;
        SetStatus(*Queue, row, kStatusQueued);
        SetProgressStage(*Queue, row, kFirstProgressStage);
        BatchStartTick += now.NowTick - now.StartTick;
    };
    ShowElapsedTime(true);
    if (outcome == EncoderOutcome::Stopped) {
        now.OutHandle.close();
        Stop->setCaption("Stop");
        StopRequested = false;
        ResetRunDisplays();
        Timer->setEnabled(false);
        if (DeleteFileButton->down()) DeleteFileA(now.OutName.c_str());
        requeue();
        QueueChange(Queue->selected(), ui::ChangeState);
        return;
    }

    // Halted or failed: the partial MP3 stays.
    ResetRunDisplays();
    Timer->setEnabled(false);
    if (StopRequested) {
        StopRequested = false;
        Stop->setCaption("Stop");
    }
    job.Started = false;
    if (outcome == EncoderOutcome::Halted)
        ShowMessage(profile_.encoderName + " halts!", "Error!", MB_OK | MB_ICONERROR);
    else
        ShowMessage(FailureMessage(profile_.encoderName, FileNameOf(job.Wave.Path), code), "Error!",
                    MB_OK | MB_ICONERROR);
    requeue();
    QueueChange(Queue->selected(), ui::ChangeState);
    now.OutHandle.close();
}

void MainWindow::EncoderEnded() {
    if (Timer->enabled() && NowEncoding.Process.ended()) TimerTimer();
}

void MainWindow::ProgressTick() {
    if (WatchForStall()) return;
    if (Pause->down()) {
        ShowElapsedTime(!ElapsedShown);
        return;
    }
    TNowEncoding& now = NowEncoding;
    TFileData& job = *now.FileData;

    TotalBar->setText(1, DiskFreeSpace(CheckedDriveRoot(*DrivesMenu)).text);

    now.NowTick = Now();
    BatchNowTick = Now();

    BatchDoneBytes -= job.Wave.DoneBytes;
    LARGE_INTEGER size{};
    const long double mp3Bytes =
        now.OutHandle && GetFileSizeEx(now.OutHandle.get(), &size) ? static_cast<long double>(size.QuadPart) : 0;
    job.Wave.DoneBytes = DoneBytesFromMp3Size(mp3Bytes, job.Mp3.Bitrate, job.Wave.Channels, job.Wave.Bits, job.Wave.Rate);
    BatchDoneBytes += job.Wave.DoneBytes;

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

    AllBar1->setText(0, figures.position);
    SetStatus(*Queue, now.ListItem, figures.status);
    SetProgressStage(*Queue, now.ListItem, figures.image);
    SetElapsedTime(figures.elapsed);
    AllBar2->setText(2, figures.speedText);
    AllBar2->setText(0, figures.estimate);
    Completed->setPosition(figures.barPosition);
    AllBar3->setText(4, figures.percentText);
    if (AppMinimized || !AppActive) {
        const std::string title = ProgressTitle(figures.percentText, profile_.appTitle);
        if (ui::Application::instance().title() != title) ui::Application::instance().setTitle(title);
    }
}
