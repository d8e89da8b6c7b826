// Run control: the Encode, Stop and Pause commands, the run's settings
// gathered at Encode, the display reset that every way back to idle uses,
// and the stop of Stop and of the close question.
#include "engine/run_control.h"

#include <cstdlib>

#include "app/main_window.h"
#include "utils/seams.h"
#include "options/target_folder.h"
#include "queue/job_record.h"
#include "settings/encoder_location.h"

namespace {

uint32_t Now() { return SystemSeams().tickCount(); }

}  // namespace

void ApplicationHandleWatcher::watch(HANDLE handle, std::function<void()> signalled) {
    ui::Application::instance().watch(handle, std::move(signalled));
}

void ApplicationHandleWatcher::unwatch(HANDLE handle) { ui::Application::instance().unwatch(handle); }

void AttachEngineHandlers(MainWindow& window) {
    window.Encode->OnClick = [&window] { window.EncodeClick(); };
    window.Stop->OnClick = [&window] { window.StopClick(); };
    window.Pause->OnClick = [&window] { window.PauseClick(); };
    window.Timer->OnTimer = [&window] { window.TimerTimer(); };
}

RunSettings MainWindow::GatherRunSettings() {
    // Read at every claim: the box is written only when the backslash is missing.
    const std::string& folder = OutputFolder->text();
    if (!folder.empty() && folder != WithTrailingBackslash(folder)) OutputFolder->setText(WithTrailingBackslash(folder));
    RunSettings run;
    run.encoderPath = encoder_location::LocateEncoder(EncoderPath->text());
    run.encoderVersion = EncoderVersion;
    run.otherParams = OtherParam ? OtherParam->text() : std::string();
    run.targetFolder = OutputFolder->text();
    run.treeDepth = run.targetFolder.empty() ? 0 : DefaultTreeDepth;
    run.deleteStopped = DeleteFileButton->down();
    run.encoderConsole = EncoderConsole;
    run.exitCodeOneIsHalt = profile_.exitCodeOneIsHalt;
    run.slots = SlotsFor(ParallelJobs);
    return run;
}

// The Encode command: starts the batch, or resets the queue after a finished
// one. A running batch has the button disabled, so calls from the intake's
// autostart then change nothing.
void MainWindow::EncodeClick() {
    if (!Encode->enabled()) return;
    if (!AwaitsReset) {
        // The batch clock goes on from the time it showed last (0 after a reset).
        const uint32_t batchStart = Clock.startTick;
        Clock.goOn(Now());
        const EncoderPool::StartResult result = Pool.begin(GatherRunSettings());
        if (result == EncoderPool::StartResult::Started) return;
        Clock.startTick = batchStart;
        if (result == EncoderPool::StartResult::NothingToDo)
            ShowMessage("Nothing to do!", "Warning", MB_OK | MB_ICONEXCLAMATION);
        Timer->setEnabled(false);
        ResetRunDisplays();
        return;
    }
    for (const auto& row : Queue->items()) {
        SetJobState(*Queue, row.get(), JobState::Queued);
        SetProgressStage(*Queue, row.get(), kFirstProgressStage);
        if (TFileData* job = Job(row.get())) {
            job->Wave.DoneBytes = 0;
            job->Started = false;
        }
    }
    Clock.reset();
    SetElapsedTime("00:00:00");
    RecountTotals();
    QueueChange(Queue->selected(), ui::ChangeState);
    ShowAwaitingReset(false);
    ResetRunDisplays();
}

void MainWindow::ShowAwaitingReset(bool awaits) {
    AwaitsReset = awaits;
    Encode->setCaption(awaits ? "Reset" : "Encode");
}

void MainWindow::StopClick() {
    // Ends met while the question is open are handled after the stop.
    EncoderPool::Hold hold(Pool);
    if (ShowMessage("Task is not completed.\rAre you sure to lose changes?", "Warning", MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
        // The click on Stop has released Encode.
        Encode->setDown(true);
        return;
    }
    TerminateEncoder();
}

void MainWindow::TerminateEncoder() {
    // Should an encoder have ended by itself just before, the monitor meets
    // its real exit code; the pool then launches no next job all the same.
    Pool.stopAll();
    Stop->setCaption("Stoping...");
}

void MainWindow::PauseClick() {
    if (Pause->down()) {
        Pool.pauseAll();
        Clock.pause(Now());
        return;
    }
    // The pause counts in neither the jobs' nor the batch's time.
    Pool.resumeAll(Clock.endPause(Now()));
    ShowElapsedTime(true);
}

void MainWindow::JobStarted(TNowEncoding& slot) {
    slot.FileData->Started = true;
    if (Queue->selected() == slot.ListItem) QueueChange(slot.ListItem, ui::ChangeState);
    Timer->setEnabled(true);
    Encode->setEnabled(false);
    Stop->setEnabled(true);
    Pause->setEnabled(true);
}

void MainWindow::ResetRunDisplays() {
    Encode->setDown(false);
    Stop->setDown(false);
    Encode->setEnabled(true);
    Stop->setEnabled(false);
    Pause->setEnabled(false);
    Pause->setDown(false);
    AllBar1->setText(0, "000");
    AllBar2->setText(0, "00:00:00");
    AllBar2->setText(2, "0.00x");
    AllBar3->setText(4, "0%");
    Completed->setPosition(0);
    ui::Application::instance().setTitle(SavedTitle);
}

void MainWindow::SetElapsedTime(const std::string& text) {
    ElapsedText = text;
    ElapsedShown = true;
    AllBar3->setText(1, text);
}

void MainWindow::ShowElapsedTime(bool shown) {
    if (shown == ElapsedShown) return;
    ElapsedShown = shown;
    AllBar3->setText(1, shown ? ElapsedText : std::string());
}
