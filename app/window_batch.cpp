// The window as the encoder pool's host: the claim of each next job and the
// end of each job carried out by the batch rules (batch/job_claim.h), with
// the window's questions and displays; and on each tick of Timer the
// progress of every running job and of the batch.
#include "batch/job_claim.h"
#include "batch/progress_reading.h"

#include <algorithm>
#include <cstdio>

#include "app/main_window.h"
#include "utils/seams.h"
#include "utils/wide_calls.h"
#include "engine/encoder_names.h"
#include "engine/job_paths.h"
#include "engine/progress.h"
#include "utils/files.h"
#include "options/disk_space.h"
#include "options/target_folder.h"
#include "queue/job_record.h"

namespace {

uint32_t Now() { return SystemSeams().tickCount(); }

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

    const batch::EndPlan plan = batch::PlanJobEnd(batch::EndFactsOf(outcome, job, run, profile_));

    if (plan.state == JobState::Completed) {
        slot.NowTick = Now();
        const batch::EndEffects effects = batch::CarryOutJobEnd(plan, slot, run, WritesId3v2);
        SetJobState(*Queue, row, JobState::Completed, SecondsToText(job.EncodeSeconds));
        SetProgressStage(*Queue, row, kLastProgressStage);
        if (!Pool.active()) Timer->setEnabled(false);
        if (effects.moveFailed)
            ShowMessage("The MP3 file " + slot.OutName + " could not be moved into " + run.targetFolder + ".\r" +
                            SystemErrorText(effects.moveError),
                        "Error!", MB_OK | MB_ICONERROR);
        if (plan.recordFinished) RecoveryJobFinished(job);
        return;
    }

    // The row of a job that did not complete: its state, its first progress
    // stage, and its time left out of the batch clock where the plan says so.
    auto endRow = [&](JobState state, const std::string& detail) {
        SetJobState(*Queue, row, state, detail);
        SetProgressStage(*Queue, row, kFirstProgressStage);
        if (plan.takeOutOfBatchClock) Clock.leaveOut(slot.NowTick - slot.StartTick);
    };
    if (plan.state == JobState::Failed) {
        batch::CarryOutJobEnd(plan, slot, run, WritesId3v2);
        endRow(JobState::Failed, SourceFailureText(exitCode));
        QueueChange(Queue->selected(), ui::ChangeState);
        return;
    }

    // Every other end puts the job back to "Queued".
    auto requeue = [&] { endRow(JobState::Queued, {}); };
    ShowElapsedTime(true);
    if (plan.report == batch::EndPlan::Report::None) {
        batch::CarryOutJobEnd(plan, slot, run, WritesId3v2);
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
    if (plan.report == batch::EndPlan::Report::Halted)
        ShowMessage(profile_.encoderName + " halts!", "Error!", MB_OK | MB_ICONERROR);
    else
        ShowMessage(FailureMessage(profile_.encoderName, FileNameOf(job.Wave.Path), exitCode), "Error!",
                    MB_OK | MB_ICONERROR);
    batch::CarryOutJobEnd(plan, slot, run, WritesId3v2);
    requeue();
    QueueChange(Queue->selected(), ui::ChangeState);
}

void MainWindow::BatchEnded(BatchEnd end) {
    Timer->setEnabled(false);
    Stop->setCaption("Stop");
    ResetRunDisplays();
    RecoveryBatchEnded();
    if (end != BatchEnd::Completed) return;
    ShowAwaitingReset(true);
    // Nobody is there to read it when the program closes or shuts down at the end.
    const int failed = static_cast<int>(std::count_if(Queue->items().begin(), Queue->items().end(), [](const auto& row) {
        const TFileData* job = Job(row.get());
        return job && job->State == JobState::Failed;
    }));
    if (failed > 0 && !ShutDown->down() && !CloseProg->down())
        ShowMessage(FailedJobsText(failed), "Warning", MB_OK | MB_ICONEXCLAMATION);
    if (ShutDown->down()) {
        StoreSettings(StoreMode::SaveAll);
        ShutDownAfterCountdown();
    }
    if (CloseProg->down()) close();
}

void MainWindow::ProgressTick() {
    if (WatchForStalls()) return;
    if (Pool.paused()) {
        ShowElapsedTime(!ElapsedShown);
        return;
    }
    TotalBar->setText(1, DiskFreeSpace(CheckedDriveRoot(*DrivesMenu)).text);

    const batch::ProgressReading reading = batch::ReadProgress(
        Pool, Clock, Now(), Totals, EstimateForBatch, [](const TNowEncoding& slot) { return slot.ListItem->Index + 1; });
    for (const batch::RunningFigures& job : reading.running) {
        SetJobState(*Queue, job.slot->ListItem, JobState::Running, job.figures.status);
        SetProgressStage(*Queue, job.slot->ListItem, job.figures.image);
    }

    const ProgressFigures& lead = reading.lead;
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

namespace {

// The claim's questions and displays in the window: the messages are the
// program's own, asked through the question seam.
class WindowClaimHost : public batch::ClaimHost {
public:
    WindowClaimHost(MainWindow& window, ui::ListItem* row) : window_(window), row_(row) {}

    void preparing(TFileData&) override {
        window_.Queue->setCut(row_, false);
        SetJobState(*window_.Queue, row_, JobState::Preparing);
    }

    bool confirm(batch::ClaimQuestion question, const TFileData& job, const std::string&) override {
        const std::string sourceName = FileNameOf(job.Wave.Path);
        const UINT flags = MB_YESNO | MB_ICONEXCLAMATION;
        switch (question) {
        case batch::ClaimQuestion::Overwrite:
            return window_.ShowMessage("File " + sourceName + " is already compressed.\rOverwrite?", "Warning!",
                                       flags) != IDNO;
        case batch::ClaimQuestion::SkipForSpace:
        case batch::ClaimQuestion::SkipForSpaceInTarget: {
            const std::string where =
                question == batch::ClaimQuestion::SkipForSpace ? "for encoding " : "in target folder for ";
            return window_.ShowMessage("Probably there are not enough free space " + where + "file\r" + sourceName +
                                           "\rSkip this file?",
                                       "Warning!", flags) == IDYES;
        }
        }
        return false;
    }

    bool isQueuedSource(const std::string& path) const override {
        const QueuedPathIndex* paths = PathIndexOf(*window_.Queue);
        return paths && paths->count(path) > 0;
    }

    // A job passed over counts as fully processed.
    void passedOver(TFileData& job) override {
        SetJobState(*window_.Queue, row_, job.State);
        if (!window_.Pool.active()) {
            window_.Timer->setEnabled(false);
            window_.ResetRunDisplays();
        }
        window_.RecountTotals();
        // An MP3 kept as it was: the batch ends as one that has run.
        if (job.State == JobState::Completed) window_.ShowAwaitingReset(true);
    }

    void gaveUp(TFileData&, batch::ClaimProblem problem, const std::string& detail) override {
        const UINT kError = MB_OK | MB_ICONERROR;
        const ProgramProfile& profile = window_.profile();
        switch (problem) {
        case batch::ClaimProblem::SourceNotFound:
            window_.ShowMessage("Input file not found.\r\rHandle for this situation\ris still not completed.\r"
                                "Remove this file from queue.",
                                "Error", kError);
            break;
        case batch::ClaimProblem::CannotCreateFolder:
            window_.ShowMessage("Can't create output folder.", "Error!", kError);
            break;
        case batch::ClaimProblem::UnwritableName:
            window_.ShowMessage(UnwritableNameMessage(profile.encoderName, detail), "Error", kError);
            break;
        case batch::ClaimProblem::CommandLineTooLong:
            window_.ShowMessage("The encoder was not started for " + FileNameOf(Job(row_)->Wave.Path) +
                                    ": its command line would be longer than " + std::to_string(kMaxCommandLine) +
                                    " characters.\rShorten the other parameters.",
                                "Error", kError);
            break;
        }
        SetJobState(*window_.Queue, row_, JobState::Queued);
    }

private:
    MainWindow& window_;
    ui::ListItem* row_;
};

}  // namespace

long double MainWindow::BytesYetToWrite(const std::string& folder) { return batch::BytesYetToWrite(Pool, folder); }

bool MainWindow::IsOutputOfRunningJob(const std::string& path) { return batch::IsOutputOfRunningJob(Pool, path); }

ClaimResult MainWindow::ClaimNextJob(TNowEncoding& slot, std::string& commandLine) {
    // Each launch reads the settings as they are now: a change during the
    // batch (the console switch, the encoder, its parameters) reaches the next job.
    Pool.refreshLaunchSettings(GatherRunSettings());
    const RunSettings& run = Pool.settings();
    const batch::ClaimContext context{run, profile_, Pool, !OffOverWrite->down(), !OffSpace->down()};
    for (;;) {
        if (!FileExists(run.encoderPath)) {
            ShowMessage(profile_.encoderName + " not found. Check its path!", "Error", MB_OK | MB_ICONERROR);
            return ClaimResult::Refused;
        }
        ui::ListItem* row = nullptr;
        for (const auto& candidate : Queue->items())
            if (IsQueued(candidate.get())) {
                row = candidate.get();
                break;
            }
        if (!row || !Job(row)) return ClaimResult::NoneLeft;

        WindowClaimHost host(*this, row);
        switch (batch::ClaimJob(*Job(row), slot, context, host, commandLine)) {
        case batch::ClaimOutcome::Launch:
            slot.ListItem = row;
            return ClaimResult::Claimed;
        case batch::ClaimOutcome::PassedOver:
            continue;
        case batch::ClaimOutcome::GaveUp:
            return ClaimResult::Refused;
        case batch::ClaimOutcome::Wait:
            return ClaimResult::NoneLeft;
        }
    }
}

void MainWindow::LaunchFailed(TNowEncoding& slot, DWORD error) {
    ShowMessage(profile_.launchErrorShowsCode ? "Fatal error!\rCode: " + std::to_string(error)
                                              : std::string("Fatal error!"),
                "Error", MB_OK | MB_ICONERROR);
    SetJobState(*Queue, slot.ListItem, JobState::Queued);
}
