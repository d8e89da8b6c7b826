#pragma once
// The small window that counts down before the computer is asked to shut down
// at the end of a batch, so that a person still at the machine can stop it:
// "The computer shuts down in 27 s", "Shut down now" and "Cancel". It counts
// with the tick clock; it leaves the request itself to its owner.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/ui.h"

// Seconds left of the countdown after the given time, from 30 down to 0.
int CountdownSecondsLeft(uint32_t elapsedMs);
// "The computer shuts down in 27 s".
std::string CountdownText(int secondsLeft);

class ShutdownCountdown : public ui::ModalForm {
public:
    static constexpr uint32_t kCountdownMs = 30000;

    ShutdownCountdown();

    ui::Label* Message = nullptr;
    ui::Button* ShutDownNow = nullptr;
    ui::Button* CancelButton = nullptr;
    ui::Timer* CountdownTimer = nullptr;  // 250 ms: the text and the end follow the tick clock

    // Shows the window above its owner, which stays disabled while it counts.
    void Start(HWND owner);
    bool counting() const { return counting_; }
    void CountdownTimerTimer();
    void ShutDownNowClick();
    void CancelButtonClick();

    // The countdown has run out or "Shut down now" was pressed.
    std::function<void()> OnShutDown;

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Hides the window and gives its owner back the input.
    void finish();
    bool counting_ = false;
    uint32_t startTick_ = 0;
    HWND owner_ = nullptr;
};
