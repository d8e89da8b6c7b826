#pragma once
// One of the real programs, started by a test from the build's folder, and
// what a test reads of it from outside: its main window, its queue list's
// texts and its buttons. The process is ended (only it) when the test is done.

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "utils/utf8.h"

namespace started_program {

class StartedProgram {
public:
    StartedProgram(const std::string& name, const std::string& arguments, const std::string& folder = {}) {
        const std::string program = std::string(TEST_BIN_DIR) + "\\" + name;
        std::wstring commandLine = Widen("\"" + program + "\" " + arguments);
        const std::wstring startFolder = Widen(folder);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(Widen(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  folder.empty() ? nullptr : startFolder.c_str(), &startup, &process_);
        if (started_) CloseHandle(process_.hThread);
    }
    ~StartedProgram() {
        if (!started_) return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, 10000);
        }
        CloseHandle(process_.hProcess);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    bool started() const { return started_; }
    DWORD id() const { return process_.dwProcessId; }
    HANDLE handle() const { return process_.hProcess; }
    // True when the process has ended within the time.
    bool ended(DWORD waitMs) const { return WaitForSingleObject(process_.hProcess, waitMs) == WAIT_OBJECT_0; }
    // The exit code once the process has ended within the time, else STILL_ACTIVE.
    DWORD exitCode(DWORD waitMs) const {
        WaitForSingleObject(process_.hProcess, waitMs);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

// The program's window with this caption, waiting for it up to the time; null when none came.
inline HWND WaitForWindow(const StartedProgram& program, const char* caption, DWORD timeoutMs = 30000) {
    struct Search {
        DWORD processId;
        const char* caption;
        HWND found = nullptr;
    } search{program.id(), caption};
    const DWORD start = GetTickCount();
    do {
        EnumWindows(
            [](HWND window, LPARAM parameter) -> BOOL {
                auto* s = reinterpret_cast<Search*>(parameter);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                char text[64] = {};
                GetWindowTextA(window, text, sizeof text);
                if (owner != s->processId || lstrcmpA(text, s->caption) != 0 || !IsWindowVisible(window)) return TRUE;
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
    } while (WaitForSingleObject(program.handle(), 100) == WAIT_TIMEOUT && GetTickCount() - start < timeoutMs);
    return nullptr;
}

// The child window of the class with the text (any text when null).
inline HWND FindChild(HWND parent, const char* className, const char* text = nullptr) {
    struct Search {
        const char* className;
        const char* text;
        HWND found = nullptr;
    } search{className, text};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            char caption[256] = {};
            GetWindowTextA(window, caption, sizeof caption);
            if (lstrcmpiA(name, s->className) != 0 || (s->text && lstrcmpA(caption, s->text) != 0)) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The texts of a list view in another process (UTF-8), read as an automation tool would.
inline std::vector<std::vector<std::string>> ReadRows(HWND list, DWORD processId) {
    std::vector<std::vector<std::string>> rows;
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process) return rows;
    constexpr SIZE_T kText = 512;
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kText * sizeof(wchar_t), MEM_COMMIT | MEM_RESERVE,
                       PAGE_READWRITE));
    const auto count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> texts;
        for (int column = 0; column < 2; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            item.cchTextMax = kText;
            item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
            WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
            SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote));
            wchar_t text[kText] = {};
            ReadProcessMemory(process, remote + sizeof(LVITEMW), text, (kText - 1) * sizeof(wchar_t), nullptr);
            texts.push_back(Narrow(text));
        }
        rows.push_back(texts);
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return rows;
}

// The rows of the window's queue list once it holds at least `expected` (or what it holds when time runs out).
inline std::vector<std::vector<std::string>> WaitForRows(const StartedProgram& program, HWND window,
                                                         std::size_t expected, DWORD timeoutMs = 30000) {
    std::vector<std::vector<std::string>> rows;
    const DWORD start = GetTickCount();
    do {
        if (HWND list = FindChild(window, WC_LISTVIEWA)) {
            rows = ReadRows(list, program.id());
            if (rows.size() >= expected) break;
        }
    } while (WaitForSingleObject(program.handle(), 100) == WAIT_TIMEOUT && GetTickCount() - start < timeoutMs);
    return rows;
}

}  // namespace started_program
