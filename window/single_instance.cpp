/*
 * Detects an instance that is already running by a named mutex and passes the second start's paths
 * to it. The mutex answers whether there is another instance, the window search finds where to
 * send the paths, and the hand-over then uses a posted message for restoring and DDE for the
 * paths.
 */
#include "window/single_instance.h"

#include "window/main_window.h"
#include "app/startup.h"
#include "utils/utf8.h"
#include "queue/dde.h"

namespace {

constexpr DWORD kWindowPollMs = 50;

}  // namespace

std::string InstanceMutexName(const ProgramProfile& profile) { return "Kelvarin." + profile.ddeService + ".Instance"; }

HWND FindInstanceWindow(const ProgramProfile& profile) {
    return FindWindowW(L"UiForm", Widen(profile.windowCaption).c_str());
}

HWND FindRunningInstance(const ProgramProfile& profile, HANDLE& mutexOut, unsigned waitMs) {
    // Created without ownership: only the existence of the name matters, so nobody ever waits on
    // the mutex or releases it. A handle is returned in the second instance too, and the caller
    // has to close it.
    mutexOut = CreateMutexW(nullptr, FALSE, Widen(InstanceMutexName(profile)).c_str());
    const bool existed = mutexOut && GetLastError() == ERROR_ALREADY_EXISTS;
    if (!existed) return nullptr;
    // The other instance may have claimed the mutex and not yet created its window.
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = FindInstanceWindow(profile)) return window;
        // Checked after the search, so the window is looked for at least once even with waitMs at
        // 0.
        if (GetTickCount() - start >= waitMs) return nullptr;
        Sleep(kWindowPollMs);
    }
}

// mutex_ is filled through the reference while running_ is being initialised. This needs mutex_
// declared before running_; in the other order its own initialiser would set the handle back to
// null afterwards.
SingleInstance::SingleInstance(const ProgramProfile& profile, unsigned waitMs)
    : running_(FindRunningInstance(profile, mutex_, waitMs)) {}

SingleInstance::~SingleInstance() {
    if (mutex_) CloseHandle(mutex_);
}

void HandOverToRunningInstance(HWND running, const ProgramProfile& profile, const std::vector<std::string>& args) {
    const std::vector<std::string> paths = ResolveSecondStartArguments(args);

    // Posted rather than sent, so a busy instance does not hold up this process here.
    PostMessageW(running, MainWindow::kRestoreRequest, 0, 0);
    if (!paths.empty()) {
        std::vector<std::string> macros;
        macros.reserve(paths.size());
        for (const std::string& path : paths) macros.push_back(ExecuteMacroFor(path));
        // Patient: the running instance may be busy with a long folder walk.
        DdeExecute(profile.ddeService, profile.ddeTopic, macros, true, running);
    }
    SetForegroundWindow(running);
}
