/*
 * Waits for one of the watched handles or the extra one and runs at most one callback per call.
 */
#include "engine/waiting_watcher.h"

#include <vector>

WaitingWatcher::Woken WaitingWatcher::wait(DWORD ms, HANDLE extra) {
    std::vector<HANDLE> handles;
    // The extra handle goes first because the wait reports the lowest signalled index, so it wins
    // over watched ones.
    if (extra) handles.push_back(extra);
    for (const auto& entry : watched_) handles.push_back(entry.first);
    if (handles.empty()) {
        Sleep(ms);
        return Woken::TimedOut;
    }
    const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, ms);
    // A failed wait lands here too and is reported as a timeout.
    if (result < WAIT_OBJECT_0 || result >= WAIT_OBJECT_0 + handles.size()) return Woken::TimedOut;
    const HANDLE signalled = handles[result - WAIT_OBJECT_0];
    if (signalled == extra) return Woken::Extra;
    // A copy: the call may unwatch the handle.
    const std::function<void()> call = watched_[signalled];
    call();
    return Woken::Watched;
}
