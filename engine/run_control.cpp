// Run control: the Encode, Stop and Pause commands, the display reset that
// every way back to idle uses, and the terminate request of Stop and of the
// close question.
#include "engine/run_control.h"

#include "app/main_window.h"
#include "app/seams.h"
#include "queue/job_record.h"

bool EncoderConsole = false;

namespace {

// The exit code that tells the monitor the user stopped the encoder.
constexpr uint32_t kStoppedByUser = 0xFFFFFFFE;

uint32_t Now() { return SystemSeams().tickCount(); }

}  // namespace

void AttachEngineHandlers(MainWindow& window) {
    window.Encode->OnClick = [&window] { window.EncodeClick(); };
    window.Stop->OnClick = [&window] { window.StopClick(); };
    window.Pause->OnClick = [&window] { window.PauseClick(); };
    window.Timer->OnTimer = [&window] { window.TimerTimer(); };
}

// The Encode command: starts the batch, or resets the queue after a finished
// one. A running batch has the button disabled, so calls from the intake's
// autostart then change nothing.
void MainWindow::EncodeClick() {
    if (!Encode->enabled()) return;
    if (Encode->caption() != "Reset") {
        const int result = StartNextJob();
        if (result == 0) {
            // The batch clock goes on from the time it showed last (0 after a reset).
            BatchStartTick = Now() - (BatchNowTick - BatchStartTick);
        } else if (result == 1) {
            ShowMessage("Nothing to do!", "Warning", MB_OK | MB_ICONEXCLAMATION);
            Timer->setEnabled(false);
            ResetRunDisplays();
        }
        return;
    }
    for (const auto& row : Queue->items()) {
        SetStatus(*Queue, row.get(), kStatusQueued);
        SetProgressStage(*Queue, row.get(), kFirstProgressStage);
        if (TFileData* job = Job(row.get())) {
            job->Wave.DoneBytes = 0;
            job->Started = false;
        }
    }
    BatchStartTick = 0;
    BatchNowTick = 0;
    SetElapsedTime("00:00:00");
    RecountTotals();
    QueueChange(Queue->selected(), ui::ChangeState);
    Encode->setCaption("Encode");
    ResetRunDisplays();
}

void MainWindow::StopClick() {
    if (ShowMessage("Task is not completed.\rAre you sure to lose changes?", "Warning", MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
        // The click on Stop has released Encode.
        Encode->setDown(true);
        return;
    }
    TerminateEncoder();
}

void MainWindow::TerminateEncoder() {
    NowEncoding.Process.terminate(kStoppedByUser);
    // Should the encoder have ended by itself just before, the monitor meets
    // its real exit code; this keeps it from launching the next job then.
    StopRequested = true;
    Stop->setCaption("Stoping...");
}

void MainWindow::PauseClick() {
    if (Pause->down()) {
        NowEncoding.Process.suspend();
        PauseTick = Now();
        return;
    }
    NowEncoding.Process.resume();
    // From here on PauseTick holds the length of the pause, which counts in
    // neither the job's nor the batch's time.
    PauseTick = Now() - PauseTick;
    NowEncoding.StartTick += PauseTick;
    BatchStartTick += PauseTick;
    ShowElapsedTime(true);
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
