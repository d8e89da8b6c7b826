// The settings page's own buttons: "Restore defaults", held for three
// seconds (with Ctrl held, the encoder's console switch instead), and
// "Integrate into shell".

#include <algorithm>

#include "engine/run_control.h"
#include "settings/registry.h"
#include "settings/restore_defaults.h"
#include "settings/running_executable.h"
#include "settings/shell_verbs.h"
#include "utils/seams.h"
#include "window/main_window.h"

using namespace restore_defaults;

void MainWindow::ResetButtonMouseDown() {
    ResetHoldTicks = 0;
    ResetPressTick = SystemSeams().tickCount();
    SettingsTimer->setEnabled(true);
}

// The hold is measured on the tick clock, so a late or dropped timer tick
// does not make the wait longer.
void MainWindow::SettingsTimerTimer() {
    if (ResetHoldTicks >= kArmedTenths) {
        ResetButton->setCaption(kReleaseCaption);
        return;
    }
    ResetHoldTicks = std::max(ResetHoldTicks, HeldTenths(ResetPressTick, SystemSeams().tickCount()));
    ResetButton->setCaption(CountdownCaption(ResetHoldTicks));
}

void MainWindow::ResetButtonMouseUp(bool ctrlDown) {
    SettingsTimer->setEnabled(false);
    ResetButton->setCaption(kRestCaption);
    if (ResetHoldTicks >= kArmedTenths) {
        if (ctrlDown)
            EncoderConsole = !EncoderConsole;
        else
            ResetButtonClick();
    }
    ResetHoldTicks = 0;
}

void MainWindow::ResetButtonClick() {
    StoreSettings(StoreMode::EraseAll);
    StoreSettings(StoreMode::LoadSettings);
    // The estimate selector shows the restored choice at once, not only after the next start.
    Selector->setCaption(EstimateForBatch ? EstimateNames[1] : EstimateNames[0]);
}

void MainWindow::RegistryButtonClick() {
    const shell_verbs::Verb verb{profile_.shellVerb, shell_verbs::CommandValue(settings::RunningExecutablePath()), profile_.ddeService,
                                 profile_.ddeTopic};
    try {
        for (const shell_verbs::Root& root : shell_verbs::Roots()) {
            if (RegistryButton->down())
                shell_verbs::AddShellVerb(root, verb);
            else
                shell_verbs::RemoveShellVerb(root, verb.name);
        }
    } catch (const registry::Error& error) {
        ShowMessage(std::string(error.what()) + ".", "Error", MB_OK | MB_ICONERROR);
    }
}
