#include "settings/restore_defaults.h"

#include <algorithm>

#include "app/main_window.h"
#include "utils/seams.h"
#include "engine/run_control.h"

namespace restore_defaults {

int HeldTenths(uint32_t pressTick, uint32_t nowTick) {
    const uint32_t held = (nowTick - pressTick) / kTenthMs;
    return static_cast<int>(std::min<uint32_t>(held, kArmedTenths));
}

std::string CountdownCaption(int heldTenths) {
    const int left = kArmedTenths - std::clamp(heldTenths, 0, kArmedTenths);
    return "Wait " + std::to_string(left / 10) + "." + std::to_string(left % 10) + " seconds";
}

}  // namespace restore_defaults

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
