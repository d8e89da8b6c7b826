#pragma once
// The pool's waits without a window: the watched process handles are waited
// for by the caller's own loop (the console programs, the model's tests).

#include <windows.h>

#include <functional>
#include <map>

#include "engine/encoder_pool.h"

class WaitingWatcher : public HandleWatcher {
public:
    void watch(HANDLE handle, std::function<void()> signalled) override { watched_[handle] = std::move(signalled); }
    void unwatch(HANDLE handle) override { watched_.erase(handle); }

    enum class Woken { Watched, Extra, TimedOut };
    // Waits up to ms for a watched handle, or for extra when given; calls
    // what a signalled watched handle stands for.
    Woken wait(DWORD ms, HANDLE extra = nullptr);

private:
    std::map<HANDLE, std::function<void()>> watched_;
};
