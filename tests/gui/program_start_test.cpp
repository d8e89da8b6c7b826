// The programs themselves, started under Wine with arguments: the window lists
// the supported files as queued, in command-line order; "-continue" without a
// job-list file ends at once.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "tests/gui/intake_fixtures.h"

using namespace intake_test;

namespace {

// A program started by this test; ended (only this process) when the test is done.
class StartedProgram {
public:
    StartedProgram(const std::string& name, const std::string& arguments, const std::string& folder = {}) {
        const std::string program = std::string(TEST_BIN_DIR) + "\\" + name;
        std::string commandLine = "\"" + program + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  folder.empty() ? nullptr : folder.c_str(), &startup, &process_);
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
    bool started() const { return started_; }
    DWORD id() const { return process_.dwProcessId; }
    HANDLE handle() const { return process_.hProcess; }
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

struct WindowSearch {
    DWORD processId;
    const char* caption;
    HWND found = nullptr;
};

BOOL CALLBACK FindProcessWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    if (owner == search->processId && lstrcmpA(caption, search->caption) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindListView(HWND window, LPARAM parameter) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpiA(name, WC_LISTVIEWA) != 0) return TRUE;
    *reinterpret_cast<HWND*>(parameter) = window;
    return FALSE;
}

// The texts of a list view in another process, read as an automation tool would.
std::vector<std::vector<std::string>> ReadRows(HWND list, DWORD processId) {
    std::vector<std::vector<std::string>> rows;
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process) return rows;
    constexpr SIZE_T kText = 512;
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, sizeof(LVITEMA) + kText, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    const auto count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> texts;
        for (int column = 0; column < 2; ++column) {
            LVITEMA item{};
            item.iSubItem = column;
            item.cchTextMax = kText;
            item.pszText = remote + sizeof(LVITEMA);
            WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
            SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(remote));
            char text[kText] = {};
            ReadProcessMemory(process, remote + sizeof(LVITEMA), text, kText - 1, nullptr);
            texts.push_back(text);
        }
        rows.push_back(texts);
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return rows;
}

// Waits until the program's main window lists `expected` rows (or time runs out).
std::vector<std::vector<std::string>> WaitForRows(const StartedProgram& program, const char* caption,
                                                  size_t expected) {
    std::vector<std::vector<std::string>> rows;
    for (int attempt = 0; attempt < 300; ++attempt) {
        WindowSearch search{program.id(), caption};
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
        HWND list = nullptr;
        if (search.found) EnumChildWindows(search.found, FindListView, reinterpret_cast<LPARAM>(&list));
        if (list) {
            rows = ReadRows(list, program.id());
            if (rows.size() >= expected) return rows;
        }
        if (WaitForSingleObject(program.handle(), 100) == WAIT_OBJECT_0) break;
    }
    return rows;
}

TEST(ProgramStartTest, QuilletQueuesItsSupportedArgumentsInOrder) {
    TempTree tree;
    WriteWav(tree.path("Second Song.wav"));
    WriteWav(tree.path("first.wav"));
    WriteText(tree.path("notes.txt"));
    // Named in another letter case and relative to the program's folder: the
    // queue shows the stored names.
    StartedProgram quillet("quillet.exe", "\"second song.wav\" notes.txt FIRST.WAV", tree.root());
    ASSERT_TRUE(quillet.started());

    const auto rows = WaitForRows(quillet, "Quillet 0.99c", 2);
    const std::vector<std::vector<std::string>> expected = {{"Second Song", "Queued"}, {"first", "Queued"}};
    EXPECT_EQ(rows, expected);
}

TEST(ProgramStartTest, FendrelRefusesRatesItsEncoderCannotTake) {
    TempTree tree;
    WriteWav(tree.path("cd.wav"));  // 44100 Hz
    std::vector<uint8_t> low(44, 0);
    PutText(low, 0, "RIFF");
    PutText(low, 8, "WAVE");
    PutLittle(low, 22, 2, 2);
    PutLittle(low, 24, 22050, 4);
    PutLittle(low, 34, 16, 2);
    low.resize(44 + 88200, 0);
    WriteBytes(tree.path("low.wav"), low);

    StartedProgram fendrel("fendrel.exe", "low.wav cd.wav", tree.root());
    ASSERT_TRUE(fendrel.started());
    const auto rows = WaitForRows(fendrel, "Fendrel 2.99c", 1);
    const std::vector<std::vector<std::string>> expected = {{"cd", "Queued"}};
    EXPECT_EQ(rows, expected);
}

TEST(ProgramStartTest, ContinueWithoutAJobListEndsAtOnceWithoutAWindow) {
    TempTree tree;
    WriteWav(tree.path("song.wav"));
    const std::string jobList = std::string(TEST_BIN_DIR) + "\\quillet.dat";
    ASSERT_EQ(GetFileAttributesA(jobList.c_str()), INVALID_FILE_ATTRIBUTES) << "no job list may lie beside the program";

    StartedProgram quillet("quillet.exe", "song.wav -continue", tree.root());
    ASSERT_TRUE(quillet.started());
    EXPECT_EQ(quillet.exitCode(30000), 0u);
    WindowSearch search{quillet.id(), "Quillet 0.99c"};
    EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    EXPECT_EQ(search.found, nullptr);
}

}  // namespace
