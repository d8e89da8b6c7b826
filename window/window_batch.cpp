// The window as the batch's observer: the questions of a job's claim and the
// reports of its end, as the window asks and shows them; the batch's change
// notices, which the list and the bars follow; and on each tick of Timer the
// batch's tick and the progress displays.

#include <cstdio>

#include "window/main_window.h"
#include "engine/encoder_names.h"
#include "engine/progress.h"
#include "window/disk_space.h"
#include "queue/job_status.h"
#include "utils/paths.h"
#include "utils/seams.h"
#include "utils/wide_calls.h"

namespace {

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
    switch (Batch.tick()) {
    case batch::Batch::Tick::Paused:
        ShowElapsedTime(!ElapsedShown);
        return;
    case batch::Batch::Tick::Read:
        ShowProgress();
        return;
    default:
        return;
    }
}

void MainWindow::ShowProgress() {
    TotalBar->setText(1, DiskFreeSpace(DriveRoot()).text);
    const ProgressFigures lead = Batch.snapshot().lead;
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

// ---- the claim's questions and reports -----------------------------------------------

void MainWindow::refreshSettings(batch::BatchSettings& settings) { settings = GatherRunSettings(); }

void MainWindow::refreshLiveSettings(batch::BatchSettings& settings) {
    settings.estimateForBatch = EstimateForBatch;
    settings.writesId3v2 = WritesId3v2;
}

void MainWindow::encoderMissing() {
    ShowMessage(profile_.encoderName + " not found. Check its path!", "Error", MB_OK | MB_ICONERROR);
}

bool MainWindow::confirm(batch::ClaimQuestion question, const TFileData& job, const std::string&) {
    const std::string sourceName = SourceTextOf(job, FileNameOf(job.Wave.Path));
    const UINT flags = MB_YESNO | MB_ICONEXCLAMATION;
    switch (question) {
    case batch::ClaimQuestion::Overwrite:
        return ShowMessage("File " + sourceName + " is already compressed.\rOverwrite?", "Warning!", flags) != IDNO;
    case batch::ClaimQuestion::SkipForSpace:
    case batch::ClaimQuestion::SkipForSpaceInTarget: {
        const std::string where =
            question == batch::ClaimQuestion::SkipForSpace ? "for encoding " : "in target folder for ";
        return ShowMessage("Probably there are not enough free space " + where + "file\r" + sourceName +
                               "\rSkip this file?",
                           "Warning!", flags) == IDYES;
    }
    }
    return false;
}

// A job passed over counts as fully processed.
void MainWindow::passedOver(const TFileData&) {
    if (!Batch.active()) {
        Timer->setEnabled(false);
        ResetRunDisplays();
    }
    RecountTotals();
    // An MP3 kept as it was: the batch ends as one that has run.
    ShowAwaitingReset();
}

void MainWindow::gaveUp(const TFileData& job, batch::ClaimProblem problem, const std::string& detail) {
    const UINT kError = MB_OK | MB_ICONERROR;
    switch (problem) {
    case batch::ClaimProblem::SourceNotFound:
        ShowMessage("Input file not found.\r\rHandle for this situation\ris still not completed.\r"
                    "Remove this file from queue.",
                    "Error", kError);
        break;
    case batch::ClaimProblem::CannotCreateFolder:
        ShowMessage("Can't create output folder.", "Error!", kError);
        break;
    case batch::ClaimProblem::UnwritableName:
        ShowMessage(UnwritableNameMessage(profile_.encoderName, detail), "Error", kError);
        break;
    case batch::ClaimProblem::CommandLineTooLong:
        ShowMessage("The encoder was not started for " + SourceTextOf(job, FileNameOf(job.Wave.Path)) +
                        ": its command line would be longer than " + std::to_string(kMaxCommandLine) +
                        " characters.\rShorten the other parameters.",
                    "Error", kError);
        break;
    }
}

void MainWindow::launchFailed(const TFileData&, unsigned long error) {
    ShowMessage(profile_.launchErrorShowsCode ? "Fatal error!\rCode: " + std::to_string(error)
                                              : std::string("Fatal error!"),
                "Error", MB_OK | MB_ICONERROR);
}

void MainWindow::jobStarted(const TFileData&) {
    Timer->setEnabled(true);
    Encode->setEnabled(false);
    Stop->setEnabled(true);
    Pause->setEnabled(true);
}

// A halted or failed job: the last running job takes the run displays back
// to idle before its message, and the message comes before the job is queued again.
void MainWindow::jobHalting(const TFileData& job, batch::EndPlan::Report report, int32_t exitCode) {
    ShowElapsedTime(true);
    if (!Batch.active()) {
        ResetRunDisplays();
        Timer->setEnabled(false);
        Stop->setCaption("Stop");
    }
    if (report == batch::EndPlan::Report::Halted)
        ShowMessage(profile_.encoderName + " halts!", "Error!", MB_OK | MB_ICONERROR);
    else
        ShowMessage(FailureMessage(profile_.encoderName, SourceTextOf(job, FileNameOf(job.Wave.Path)), exitCode), "Error!",
                    MB_OK | MB_ICONERROR);
}

void MainWindow::jobEnded(const TFileData& job, EncoderOutcome, int32_t, uint32_t,
                          const batch::EndEffects& effects) {
    if (job.State == JobState::Completed) {
        if (!Batch.active()) Timer->setEnabled(false);
        if (effects.moveFailed)
            ShowMessage("The MP3 file " + job.Mp3.Path + " could not be moved into " +
                            Batch.pool().settings().targetFolder + ".\r" + SystemErrorText(effects.moveError),
                        "Error!", MB_OK | MB_ICONERROR);
        if (effects.recordFinished) RecoveryJobFinished(job);
        return;
    }
    if (job.State == JobState::Failed) return;
    // Every other end puts the job back to "Queued" (a halted or failed one was told at jobHalting).
    ShowElapsedTime(true);
}

void MainWindow::hung(const std::vector<std::string>& sources) {
    for (const std::string& source : sources)
        ShowMessage(profile_.encoderName + " stopped working on " + FileNameOf(source) +
                        ": its output file had not grown for two minutes and it used no processor time.\r"
                        "It was ended; the file stays queued.",
                    "Error!", MB_OK | MB_ICONERROR);
}

void MainWindow::batchEnded(BatchEnd end) {
    Timer->setEnabled(false);
    Stop->setCaption("Stop");
    ResetRunDisplays();
    RecoveryBatchEnded();
    if (end != BatchEnd::Completed) return;
    ShowAwaitingReset();
    // Nobody is there to read it when the program closes or shuts down at the end.
    const int failed = Batch.failedCount();
    const int cut = Batch.cutSourceCount();
    if ((failed > 0 || cut > 0) && !ShutDown->down() && !CloseProg->down())
        ShowMessage(BatchEndText(failed, Batch.failedCheckCount(), cut), "Warning", MB_OK | MB_ICONEXCLAMATION);
    if (ShutDown->down()) {
        StoreSettings(StoreMode::SaveAll);
        ShutDownAfterCountdown();
    }
    if (CloseProg->down()) close();
}

// ---- the change notices ------------------------------------------------------------------

void MainWindow::rowsInserted(int first, int) { Queue->rowsAppended(first); }

void MainWindow::rowsChanged() { Queue->rowsChanged(); }

void MainWindow::rowChanged(int row) { Queue->rowChanged(row); }

void MainWindow::selectionChanged(int row) {
    Queue->selectionChanged(row);
    QueueChange();
}

void MainWindow::selectedJobsChanged() { QueueChange(); }

void MainWindow::totalsChanged() { ShowTotals(); }
