/*
 * Runs the countdown that precedes a shutdown, and makes the shutdown request itself in the main
 * window's part. Start notes the tick clock, disables the owner and turns the timer on; each tick
 * works out the seconds left afresh from that start. Running out and "Shut down now" both end in
 * ShutDownNowClick, while Cancel and the close box end in CancelButtonClick. The flag counting_
 * makes sure that one countdown ends only once, and both ways out pass through finish, which
 * enables the owner again.
 */
#include "window/shutdown_countdown.h"

#include "window/main_window.h"
#include "utils/seams.h"

namespace {

constexpr int kClientWidth = 260;
constexpr int kClientHeight = 88;

}  // namespace

int CountdownSecondsLeft(uint32_t elapsedMs) {
    if (elapsedMs >= ShutdownCountdown::kCountdownMs) return 0;
    // Rounds up, so 0 appears only when the time is really over: 1 ms gives 30998 / 1000 = 30,
    // 1000 ms gives 29, and 29999 ms still gives 1. The check above keeps the unsigned subtraction
    // from wrapping.
    return static_cast<int>((ShutdownCountdown::kCountdownMs - elapsedMs + 999) / 1000);
}

std::string CountdownText(int secondsLeft) {
    return "The computer shuts down in " + std::to_string(secondsLeft) + " s";
}

ShutdownCountdown::ShutdownCountdown() : ui::ModalForm("ShutdownCountdown") {
    setCaption("Shutdown");
    setDialogClientSize(kClientWidth, kClientHeight);
    // A placeholder text; Start sets the caption again before the window is shown.
    Message = make<ui::Label>(this, "Message", CountdownText(30), ui::Label::Align::Center);
    Message->setBounds(12, 16, kClientWidth - 24, 16);
    ShutDownNow = make<ui::Button>(this, "ShutDownNow", "Shut down now");
    ShutDownNow->setBounds(12, 48, 112, 25);
    CancelButton = make<ui::Button>(this, "CancelButton", "Cancel");
    CancelButton->setBounds(kClientWidth - 12 - 112, 48, 112, 25);
    CountdownTimer = own<ui::Timer>("CountdownTimer", 250, false);

    ShutDownNow->OnClick = [this] { ShutDownNowClick(); };
    CancelButton->OnClick = [this] { CancelButtonClick(); };
    CountdownTimer->OnTimer = [this] { CountdownTimerTimer(); };
}

LRESULT ShutdownCountdown::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The close box cancels, as Cancel does.
    if (message == WM_CLOSE) {
        CancelButtonClick();
        // The message stops here, because the default handling of WM_CLOSE destroys the window,
        // and the same object is started again for a later batch.
        return 0;
    }
    return ui::ModalForm::handleMessage(message, wParam, lParam);
}

void ShutdownCountdown::Start(HWND owner) {
    startTick_ = SystemSeams().tickCount();
    counting_ = true;
    owner_ = owner;
    Message->setCaption(CountdownText(CountdownSecondsLeft(0)));
    createHandle();
    if (handle()) {
        // Owned by the main window, in the middle of it.
        SetWindowLongPtrA(handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
        RECT area{};
        // Centres on the owner's rectangle: edges at 100 and 900 with a width of 300 give a left
        // edge of (1000 - 300) / 2 = 350.
        if (owner && GetWindowRect(owner, &area))
            setBounds((area.left + area.right - width()) / 2, (area.top + area.bottom - height()) / 2, width(),
                      height());
        if (owner) EnableWindow(owner, FALSE);
        show();
        SetForegroundWindow(handle());
    }
    CountdownTimer->setEnabled(true);
}

void ShutdownCountdown::CountdownTimerTimer() {
    if (!counting_) return;
    // The difference is taken as an unsigned 32-bit number, so it stays right when the tick clock
    // wraps past zero during the countdown.
    const int left = CountdownSecondsLeft(SystemSeams().tickCount() - startTick_);
    Message->setCaption(CountdownText(left));
    if (left == 0) ShutDownNowClick();
}

void ShutdownCountdown::ShutDownNowClick() {
    if (!counting_) return;
    // Ends the countdown before the callback, so the owner is enabled again when OnShutDown runs
    // and a second click or tick finds counting_ false.
    finish();
    if (OnShutDown) OnShutDown();
}

void ShutdownCountdown::CancelButtonClick() {
    if (counting_) finish();
}

void ShutdownCountdown::finish() {
    counting_ = false;
    CountdownTimer->setEnabled(false);
    // Enabled before the window is hidden: with its owner still disabled, Windows would hand the
    // activation to some other window.
    if (owner_) EnableWindow(owner_, TRUE);
    setVisible(false);
}

// ---- the main window's end of a batch with "Shutdown" on ----------------------

void MainWindow::ShutDownAfterCountdown() {
    // Nobody can stop a countdown that is not on screen: with the window
    // hidden the request is made at once.
    if (!handle() || !IsWindowVisible(handle())) {
        RequestShutdown();
        return;
    }
    // Built on first use and kept; later batches start the same window again.
    if (!Countdown) {
        Countdown = std::make_unique<ShutdownCountdown>();
        Countdown->OnShutDown = [this] { RequestShutdown(); };
    }
    Countdown->Start(handle());
}

void MainWindow::RequestShutdown() {
    // A batch started meanwhile (files handed over with Autostart on) ends with a countdown of its own.
    if (Batch.active()) return;
    if (!SystemSeams().requestShutdown())
        ShowMessage("Windows refused to shut down the computer.", "Warning", MB_OK | MB_ICONWARNING);
}
