// Run control: the Encode, Stop and Pause commands, the run's settings
// gathered at Encode, the display reset that every way back to idle uses,
// and the stop of Stop and of the close question.
#include "engine/run_control.h"


#include "window/main_window.h"

#include "window/target_folder.h"
#include "settings/encoder_location.h"
#include "settings/settings_values.h"
#include "utils/paths.h"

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

batch::BatchSettings MainWindow::GatherRunSettings() {
    // Read at every claim: the box is written only when the backslash is missing.
    const std::string& folder = OutputFolder->text();
    if (!folder.empty() && folder != WithTrailingBackslash(folder)) OutputFolder->setText(WithTrailingBackslash(folder));
    batch::BatchSettings settings;
    RunSettings& run = settings.run;
    run.encoderPath = encoder_location::LocateEncoder(EncoderPath->text());
    run.encoderVersion = EncoderVersion;
    run.otherParams = OtherParam ? OtherParam->text() : std::string();
    run.targetFolder = OutputFolder->text();
    run.treeDepth = run.targetFolder.empty() ? 0 : DefaultTreeDepth;
    run.deleteStopped = DeleteFileButton->down();
    run.encoderConsole = EncoderConsole;
    run.exitCodeOneIsHalt = profile_.exitCodeOneIsHalt;
    run.slots = SlotsFor(ParallelJobs);
    run.checksMp3 = ChecksEachMp3();
    run.replayGain = ReplayGainMode;
    run.salvagesDamaged = SalvagesDamaged;
    settings.asksOverwrite = !OffOverWrite->down();
    settings.checksSpace = !OffSpace->down();
    settings.writesId3v2 = WritesId3v2;
    settings.estimateForBatch = EstimateForBatch;
    // "Output names": with a pattern two jobs never write one MP3. A pattern
    // the dialog refuses is passed as it is: Encode asks the batch about it.
    settings.outputPattern = OutputPattern;
    settings.keepsOutputsApart = !settings.outputPattern.empty();
    settings.copiesCover = CopiesCover;
    return settings;
}

batch::NamingRules MainWindow::NamingInForce() const {
    const std::string& folder = OutputFolder->text();
    const std::string target = folder.empty() ? folder : WithTrailingBackslash(folder);
    return {target, target.empty() ? 0 : DefaultTreeDepth, OutputPattern};
}

bool MainWindow::ChecksEachMp3() const {
    return settings::ChecksEachMp3(ChecksMp3, ChecksMp3Chosen, profile_, EncoderPath->text());
}

void MainWindow::EncodeClick() {
    if (Batch.running()) return;
    if (!Batch.awaitsReset()) {
        const batch::BatchSettings settings = GatherRunSettings();
        // Names the pattern cannot give would put the MP3s where nobody asked for them: nothing starts.
        if (const std::optional<std::string> problem = Batch.namingProblem(settings)) {
            ShowMessage("The \"Output names\" cannot be used. " + *problem +
                            "\nChange them in the \"Tags\" dialog of the Settings page.",
                        "Warning", MB_OK | MB_ICONEXCLAMATION);
        } else {
            const EncoderPool::StartResult result = Batch.start(settings);
            if (result == EncoderPool::StartResult::Started) return;
            if (result == EncoderPool::StartResult::NothingToDo)
                ShowMessage("Nothing to do!", "Warning", MB_OK | MB_ICONEXCLAMATION);
        }
        Timer->setEnabled(false);
        ResetRunDisplays();
        return;
    }
    Batch.reset();
    SetElapsedTime("00:00:00");
    RecountTotals();
    ShowAwaitingReset();
    ResetRunDisplays();
}

void MainWindow::ShowAwaitingReset() { Encode->setCaption(Batch.awaitsReset() ? "Reset" : "Encode"); }

void MainWindow::StopClick() {
    // Ends met while the question is open are handled after the stop.
    EncoderPool::Hold hold(Batch.pool());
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
    Batch.stop();
    Stop->setCaption("Stoping...");
}

void MainWindow::PauseClick() {
    if (!Batch.paused()) {
        Batch.pause();
    } else {
        Batch.resume();
        ShowElapsedTime(true);
    }
    Pause->setDown(Batch.paused());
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
