// The intake benchmark's Windows side (scripts/bench-intake.sh drives it):
//
//   intake_bench.exe generate FOLDER COUNT
//       writes COUNT small WAV files into FOLDER (made if missing)
//   intake_bench.exe program PROGRAM.exe FOLDER COUNT
//       starts the program, sends it the folder macro over DDE (waiting until
//       it was carried out), checks that its list holds COUNT rows, and prints
//       the time and the program's resident memory per queued job
//   intake_bench.exe queue FOLDER COUNT
//       builds the main window in this process, queues the folder and times
//       the queue operations on the full list through the window's handlers:
//       the six sorts, select all, one drag step, select all + Cut + Paste,
//       recount, Reset after a batch, remove completed (half of the jobs),
//       remove all; then the last 1000 files once more, one macro per file,
//       against one folder macro for the same number of files; then, with
//       "Job save" on, one recovery snapshot of the full list and the
//       finished-job record appended for 1000 job ends; and the decision of
//       every job's MP3 that a batch's start makes with "Output names" set

#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window/main_window.h"
#include "utils/seams.h"
#include "app/startup.h"
#include "programs/quillet/quillet_profile.h"
#include "queue/dde.h"

namespace {

class Stopwatch {
public:
    Stopwatch() {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&start_);
    }
    double ms() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - start_.QuadPart) * 1000.0 / static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_{}, start_{};
};

// A one-second, stereo, 16-bit, 44100 Hz header over a little silence.
std::vector<char> SmallWav() {
    constexpr uint32_t kData = 4096;
    std::vector<char> bytes(44 + kData, 0);
    const auto put = [&bytes](std::size_t at, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    std::copy_n("RIFF", 4, bytes.begin());
    put(4, 36 + kData, 4);
    std::copy_n("WAVEfmt ", 8, bytes.begin() + 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 2, 2);
    put(24, 44100, 4);
    put(28, 44100 * 4, 4);
    put(32, 4, 2);
    put(34, 16, 2);
    std::copy_n("data", 4, bytes.begin() + 36);
    put(40, kData, 4);
    return bytes;
}

int Generate(std::string folder, int count) {
    CreateDirectoryA(folder.c_str(), nullptr);
    if (folder.back() != '\\') folder += '\\';
    const std::vector<char> wav = SmallWav();
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "take%06d.wav", i);
        const HANDLE file = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
        DWORD written = 0;
        WriteFile(file, wav.data(), static_cast<DWORD>(wav.size()), &written, nullptr);
        CloseHandle(file);
    }
    return 0;
}

struct WindowSearch {
    DWORD processId;
    HWND found = nullptr;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (owner == search->processId && std::string(className) == "UiForm" && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindList(HWND window, LPARAM parameter) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::string(className) != WC_LISTVIEWA) return TRUE;
    *reinterpret_cast<HWND*>(parameter) = window;
    return FALSE;
}

SIZE_T ResidentBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(process, &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

int Program(const std::string& program, const std::string& folder, int count) {
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        return 1;
    }
    CloseHandle(process.hThread);
    WaitForInputIdle(process.hProcess, 20000);
    WindowSearch search{process.dwProcessId};
    for (int tries = 0; tries < 400 && !search.found; ++tries) {
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(50);
    }
    HWND list = nullptr;
    if (search.found) EnumChildWindows(search.found, FindList, reinterpret_cast<LPARAM>(&list));
    int result = 1;
    if (list) {
        Sleep(500);  // let the start settle before the first reading
        const SIZE_T before = ResidentBytes(process.hProcess);
        const Stopwatch watch;
        const bool sent = DdeExecute(QuilletProfile().ddeService, QuilletProfile().ddeTopic,
                                     {ExecuteMacroFor(folder)}, true, search.found);
        const double ms = watch.ms();
        const auto rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        const SIZE_T after = ResidentBytes(process.hProcess);
        const double perJob = rows > 0 ? (static_cast<double>(after) - static_cast<double>(before)) / rows : 0;
        std::printf("sent=%d rows=%d ms=%.0f resident_before_kb=%llu resident_after_kb=%llu bytes_per_job=%.0f\n",
                    sent ? 1 : 0, rows, ms, static_cast<unsigned long long>(before / 1024),
                    static_cast<unsigned long long>(after / 1024), perJob);
        result = sent && rows == count ? 0 : 1;
    } else {
        std::fprintf(stderr, "the program's list did not show up\n");
    }
    // Only the process started here is ended.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    return result;
}

template <typename Step>
double Timed(Step step) {
    const Stopwatch watch;
    step();
    return watch.ms();
}

// The list's client point over a row, where a right click would open the
// menu whose Paste puts the cut rows behind it.
POINT PointOverRow(MainWindow& window, int row) {
    POINT point = window.Queue->rowScreenPosition(row);
    ScreenToClient(window.Queue->handle(), &point);
    return {point.x + 4, point.y + 4};
}

// Every other job completed, as a batch would have left it.
void CompleteEveryOther(batch::Batch& jobs) {
    for (int row = 0; row < jobs.count(); row += 2) {
        TFileData& job = jobs.job(row);
        job.State = JobState::Completed;
        job.Encoded = true;
        job.EncodeSeconds = 1;
    }
}

int Queue(const std::string& folder, int count) {
    SystemSeams().messageBox = [](HWND, const std::string&, const std::string&, UINT) { return IDOK; };
    MainWindow window(QuilletProfile());
    window.FormCreate();
    window.show();
    ui::Application::instance().processMessages();
    batch::Batch& jobs = window.Batch;

    const double intake = Timed([&] { window.ExecuteMacro({ExecuteMacroFor(folder)}); });
    if (jobs.count() != count || window.Queue->count() != count) {
        std::fprintf(stderr, "queued %d of %d files\n", jobs.count(), count);
        return 1;
    }
    // Each of the six sorts through its menu entry, from the order the last one left.
    double sorts[6] = {};
    int sort = 0;
    for (const auto& entry : window.SortMenu->items())
        if (!entry->isSeparator() && sort < 6) sorts[sort++] = Timed([&] { window.SortClick(*entry); });
    window.RecountTotals();
    const double selectAll = Timed([&] { jobs.selectAll(); });
    const int selected = jobs.selectedCount();
    // One drag step: every row selected (no room to move), then all but the last (all move down by one).
    window.FirstSelected = 0;
    window.LastSelected = count - 1;
    const double dragAll = Timed([&] { window.MoveSelection(1); });
    jobs.setSelected(count - 1, false);
    window.LastSelected = count - 2;
    const double dragAllButLast = Timed([&] { window.MoveSelection(1); });
    jobs.selectAll();
    // Select all, Cut, Paste behind the first row.
    const double cutPaste = Timed([&] {
        jobs.selectAll();
        window.CutGroupClick();
        window.PopupPoint = PointOverRow(window, 0);
        window.PasteGroupClick();
    });
    const double selectNone = Timed([&] { jobs.selectNone(); });
    const double recount = Timed([&] { window.RecountTotals(); });
    // What a batch's start adds with "Output names" set: every job's MP3 decided (none without a pattern).
    const double decide = Timed([&] { jobs.decideOutputs(window.GatherRunSettings()); });
    // And Encode's check before it that the pattern can name every queued job.
    const double namingCheck = Timed([&] { (void)jobs.namingProblem(window.GatherRunSettings()); });
    // Reset after a batch whose jobs all completed.
    CompleteEveryOther(jobs);
    for (int row = 1; row < count; row += 2) jobs.job(row).State = JobState::Completed;
    jobs.setAwaitsReset(true);
    const double reset = Timed([&] { window.EncodeClick(); });
    // Remove completed, half of the jobs completed.
    CompleteEveryOther(jobs);
    const double removeCompleted = Timed([&] { window.RemoveCompletedClick(); });
    const int leftAfterRemoveCompleted = jobs.count();
    // Remove all: select all, Remove.
    const double removeAll = Timed([&] {
        jobs.selectAll();
        window.RemoveFileClick();
    });
    const int leftAfterRemoveAll = jobs.count();
    window.ExecuteMacro({ExecuteMacroFor(folder)});
    // The last 1000 files again, one macro each (as a second start with many
    // file arguments sends them), onto the nearly full list; then the same
    // files by one folder macro.
    const int tail = std::min(1000, count);
    std::vector<std::string> tailPaths;
    for (int i = count - tail; i < count; ++i) tailPaths.push_back(jobs.job(i).Wave.Path);
    auto removeTail = [&] {
        jobs.selectNone();
        jobs.setSelected(count - tail, count - 1, true);
        window.RemoveFileClick();
    };
    removeTail();
    // The conversation's end shows the last of them, as a second start's does.
    const double oneFileMacros = Timed([&] {
        for (const std::string& path : tailPaths) window.ExecuteMacro({ExecuteMacroFor(path)});
        window.DdeConversationClosed();
    });
    removeTail();
    const std::string tailFolder = folder + "_tail";
    Generate(tailFolder, tail);
    const double tailFolderMacro = Timed([&] { window.ExecuteMacro({ExecuteMacroFor(tailFolder)}); });
    removeTail();
    for (const std::string& path : tailPaths) window.ExecuteMacro({ExecuteMacroFor(path)});
    window.DdeConversationClosed();
    const double paint = Timed([&] {
        InvalidateRect(window.handle(), nullptr, TRUE);
        UpdateWindow(window.handle());
        ui::Application::instance().processMessages();
    });
    // What "Job save" adds: one snapshot of the full list into the recovery
    // file (a coalesced save, written at most once per its gap), and the
    // finished-job record appended at each job's end.
    window.JobListFile = folder + ".lst";
    window.SaveListButton->setDown(true);
    window.RecoveryLookedFor = true;
    const double recoverySave = Timed([&] { window.SaveRecovery(); });
    const int appends = std::min(1000, count);
    const double finishedAppends = Timed([&] {
        for (int i = 0; i < appends; ++i) window.RecoveryJobFinished(jobs.job(i));
    });
    window.DiscardRecovery();
    std::printf("rows=%d intake_ms=%.0f sort_name_up_ms=%.0f sort_name_down_ms=%.0f sort_path_up_ms=%.0f "
                "sort_path_down_ms=%.0f sort_space_up_ms=%.0f sort_space_down_ms=%.0f select_all_ms=%.0f "
                "(selected=%d) drag_all_ms=%.1f drag_all_but_last_ms=%.1f cut_paste_ms=%.0f select_none_ms=%.0f "
                "recount_ms=%.2f reset_ms=%.0f remove_completed_ms=%.0f remove_all_ms=%.0f one_file_macro_ms=%.2f "
                "one_file_macros_ms=%.0f folder_macro_ms=%.0f repaint_ms=%.0f recovery_save_ms=%.0f "
                "recovery_gap_ms=%u finished_append_ms=%.3f decide_ms=%.0f naming_check_ms=%.0f\n",
                jobs.count(), intake, sorts[0], sorts[1], sorts[2], sorts[3], sorts[4], sorts[5], selectAll, selected,
                dragAll, dragAllButLast, cutPaste, selectNone, recount, reset, removeCompleted, removeAll,
                oneFileMacros / tail, oneFileMacros, tailFolderMacro, paint, recoverySave,
                window.RecoverySchedule.gap(), finishedAppends / appends, decide, namingCheck);
    const bool whole = selected == count && jobs.count() == count && leftAfterRemoveCompleted == count / 2 &&
                       leftAfterRemoveAll == 0;
    return whole ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "generate") return Generate(args[1], std::atoi(args[2].c_str()));
    if (args.size() == 4 && args[0] == "program") return Program(args[1], args[2], std::atoi(args[3].c_str()));
    if (args.size() == 3 && args[0] == "queue") {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        return Queue(args[1], std::atoi(args[2].c_str()));
    }
    std::fprintf(stderr,
                 "usage: intake_bench.exe generate FOLDER COUNT | program PROGRAM.exe FOLDER COUNT | queue FOLDER COUNT\n");
    return 2;
}
