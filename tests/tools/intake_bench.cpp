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
//       the queue operations on the full list: sorting, select all, recount;
//       then the last 1000 files once more, one macro per file; then, with
//       "Job save" on, one recovery snapshot of the full list and the
//       finished-job record appended for 1000 job ends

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
#include "queue/job_record.h"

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

int Queue(const std::string& folder, int count) {
    SystemSeams().messageBox = [](HWND, const std::string&, const std::string&, UINT) { return IDOK; };
    MainWindow window(QuilletProfile());
    window.FormCreate();
    window.show();
    ui::Application::instance().processMessages();
    ui::ListView& queue = *window.Queue;

    const double intake = Timed([&] { window.ExecuteMacro({ExecuteMacroFor(folder)}); });
    if (queue.count() != count) {
        std::fprintf(stderr, "queued %d of %d files\n", queue.count(), count);
        return 1;
    }
    // The list's own sort, from the reversed order back to the order of the keys.
    const double sortReversed = Timed([&] {
        for (const auto& row : queue.items()) Job(row.get())->Order = count - 1 - row->Index;
        queue.sort();
    });
    const double sortSorted = Timed([&] { queue.sort(); });
    // By name, backwards: the keys set from the names' ranks, then the list sorted.
    const double sortByName = Timed([&] {
        std::vector<std::pair<std::string, TFileData*>> names;
        for (const auto& row : queue.items()) names.emplace_back(Job(row.get())->Wave.Name, Job(row.get()));
        std::sort(names.begin(), names.end());
        for (std::size_t i = 0; i < names.size(); ++i) names[i].second->Order = static_cast<int>(names.size() - 1 - i);
        queue.sort();
    });
    window.RecountTotals();
    const double selectAll = Timed([&] { queue.selectAll(); });
    const int selected = queue.selectedCount();
    const double selectNone = Timed([&] { queue.selectNone(); });
    const double recount = Timed([&] { window.RecountTotals(); });
    // The last 1000 files again, one macro each (as a second start with many
    // file arguments sends them), onto the nearly full list.
    const int tail = std::min(1000, count);
    std::vector<std::string> tailPaths;
    for (int i = count - tail; i < count; ++i) tailPaths.push_back(Job(queue.item(i))->Wave.Path);
    for (int i = count - 1; i >= count - tail; --i) queue.remove(queue.item(i));
    window.RecountTotals();
    const double oneFileMacros = Timed([&] {
        for (const std::string& path : tailPaths) window.ExecuteMacro({ExecuteMacroFor(path)});
    });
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
        for (int i = 0; i < appends; ++i) window.RecoveryJobFinished(*Job(queue.item(i)));
    });
    window.DiscardRecovery();
    std::printf("rows=%d intake_ms=%.0f sort_reversed_ms=%.0f sort_in_order_ms=%.0f sort_by_name_ms=%.0f "
                "select_all_ms=%.0f (selected=%d) select_none_ms=%.0f recount_ms=%.0f one_file_macro_ms=%.2f "
                "repaint_ms=%.0f recovery_save_ms=%.0f recovery_gap_ms=%u finished_append_ms=%.3f\n",
                queue.count(), intake, sortReversed, sortSorted, sortByName, selectAll, selected, selectNone, recount,
                oneFileMacros / tail, paint, recoverySave, window.RecoverySchedule.gap(), finishedAppends / appends);
    return selected == count && queue.count() == count ? 0 : 1;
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
