// The soak test's Windows side (scripts/soak.sh and the ctest test "soak"
// run it): quillet with the test encoder, under faults.
//
// 1. A batch of JOBS short jobs, with "Job save", Autostart and "Close" on.
//    At FORCED_ENDS random moments the program is ended by force
//    (TerminateProcess) and started again with "-continue". At the end every
//    source must have its MP3, and no job may have run again except the one
//    running at each forced end (the test encoder logs every run).
// 2. INTAKE files queued, ended by force, restored, queued again (every file
//    a duplicate), closed cleanly: the job-list file must hold each file once.
// 3. With DECODED_JOBS, a batch of that many MP3 sources in fendrel, whose
//    encoder (the test encoder) reads the WAV file that sourcedec.exe writes
//    beside each MP3, ended by force at FORCED_ENDS random moments. Each start
//    after a forced end restores the jobs without going on, and no decoded
//    WAV file may be left; then the batch goes on ("-continue"). At the end
//    every source must have its MP3, no job may have run again but the ones
//    running at each forced end (two jobs at once), and no decoded WAV file
//    may be left.
// Prints the figures; exit code 0 when everything held, 1 otherwise.
//
// 4. With TRACK_JOBS, the same with that many tracks of WAV disc images
//    queued by their cue sheets (the folder walk takes the sheets, not the
//    images): no track lost or run twice but the ones running at each forced end.
//
//   soak_driver.exe WORK JOBS FORCED_ENDS INTAKE [SEED [DECODED_JOBS [TRACK_JOBS]]]
//
// quillet.exe and fendrel.exe are copied into WORK, so that their job-list
// and recovery files are their own. The settings are written to, and removed
// from, the registry.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "settings/job_list.h"
#include "settings/recovery.h"
#include "settings/registry.h"

namespace {

const std::string kSection = "Quillet";
const std::string kDecodingSection = "Fendrel";
int failures = 0;

void Check(bool holds, const std::string& what) {
    if (holds) return;
    std::printf("soak: FAILED: %s\n", what.c_str());
    ++failures;
}

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A short stereo, 16-bit, 44100 Hz WAV file.
void WriteWav(const std::string& path, uint32_t dataBytes) {
    std::string bytes(44 + dataBytes, '\0');
    const auto put = [&bytes](std::size_t at, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    bytes.replace(0, 4, "RIFF");
    put(4, 36 + dataBytes, 4);
    bytes.replace(8, 8, "WAVEfmt ");
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 2, 2);
    put(24, 44100, 4);
    put(28, 176400, 4);
    put(32, 4, 2);
    put(34, 16, 2);
    bytes.replace(36, 4, "data");
    put(40, dataBytes, 4);
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::vector<std::string> MakeSources(const std::string& folder, int count, uint32_t dataBytes) {
    CreateDirectoryA(folder.c_str(), nullptr);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "\\s%05d.wav", i);
        paths.push_back(folder + name);
        WriteWav(paths.back(), dataBytes);
    }
    return paths;
}

class Program {
public:
    Program(const std::string& exe, const std::string& arguments) {
        std::string commandLine = "\"" + exe + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        if (CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &info_))
            CloseHandle(info_.hThread);
    }
    ~Program() {
        if (!info_.hProcess) return;
        if (!ended(0)) kill();
        CloseHandle(info_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    bool started() const { return info_.hProcess != nullptr; }
    bool ended(DWORD waitMs) const { return WaitForSingleObject(info_.hProcess, waitMs) == WAIT_OBJECT_0; }
    void kill() const {
        TerminateProcess(info_.hProcess, 9);
        WaitForSingleObject(info_.hProcess, 30000);
    }
    // True once the program shows a window (its start, with the restore, is over).
    bool windowShown() const {
        struct Search {
            DWORD id;
            bool found = false;
        } search{info_.dwProcessId};
        EnumWindows(
            [](HWND window, LPARAM parameter) -> BOOL {
                auto* s = reinterpret_cast<Search*>(parameter);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner == s->id && IsWindowVisible(window)) s->found = true;
                return !s->found;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // Asks the main window to close, as its close box would.
    void close() const {
        EnumWindows(
            [](HWND window, LPARAM id) -> BOOL {
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner == static_cast<DWORD>(id) && IsWindowVisible(window)) PostMessageA(window, WM_CLOSE, 0, 0);
                return TRUE;
            },
            static_cast<LPARAM>(info_.dwProcessId));
    }

private:
    PROCESS_INFORMATION info_{};
};

void Settings(const std::string& encoder, bool autostart, bool closeAtEnd) {
    registry::DeleteSection(kSection);
    registry::WriteString(kSection, "LamePath", encoder);
    registry::WriteString(kSection, "Savelist", "1");
    registry::WriteString(kSection, "Autostart", autostart ? "1" : "0");
    registry::WriteString(kSection, "Close", closeAtEnd ? "1" : "0");
    registry::WriteString(kSection, "Shutdown", "0");
    registry::WriteString(kSection, "OffOverwrite", "1");  // a job run again overwrites without asking
    registry::WriteString(kSection, "Output", "");
}

// The source named on each line of the encoder's log (one line per run).
std::map<std::string, int> RunsPerSource(const std::string& log) {
    std::map<std::string, int> runs;
    const std::string text = ReadAll(log);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        const std::size_t wav = line.find(".wav");
        const std::size_t start = line.rfind('\\', wav);
        if (wav != std::string::npos && start != std::string::npos) ++runs[line.substr(start + 1, wav + 4 - start - 1)];
        at = end + 1;
    }
    return runs;
}

int CountLines(const std::string& path) {
    const std::string text = ReadAll(path);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::vector<std::string> SavedPaths(const std::string& file) {
    std::vector<std::string> paths;
    for (const auto& job : settings::ParseJobList(ReadAll(file), "QLFILES", settings::Program::Quillet).jobs)
        paths.push_back(job.path);
    return paths;
}

bool WaitFor(const std::function<bool()>& done, double seconds) {
    const double until = Seconds() + seconds;
    while (!done()) {
        if (Seconds() > until) return false;
        Sleep(20);
    }
    return true;
}

// The files in the folder that match the mask, by name.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\" + mask).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

ULONGLONG FileTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

bool WrittenSince(const std::string& path, ULONGLONG time) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return false;
    return ((ULONGLONG{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime) >= time;
}

int DecodedWavsIn(const std::string& folder) { return static_cast<int>(FilesIn(folder, "*.decoding.wav").size()); }

// The key of a job in the encoder's log and in its MP3's name: "d" and five digits.
std::string DecodedKeyOf(const std::string& name) {
    for (std::size_t at = name.find('d'); at != std::string::npos; at = name.find('d', at + 1))
        if (at + 6 <= name.size() && name.find_first_not_of("0123456789", at + 1) >= at + 6) return name.substr(at, 6);
    return {};
}

// Writes the sheets of the track jobs: each a WAV image of up to 30 tracks of 2 s
// ("NN - dKKKKK"); the MP3 names the jobs write.
std::vector<std::pair<std::string, std::string>> MakeTrackSheets(const std::string& folder, int jobs) {
    std::vector<std::pair<std::string, std::string>> expected;
    constexpr int kPerImage = 30;
    for (int image = 0; image * kPerImage < jobs; ++image) {
        const int tracks = std::min(kPerImage, jobs - image * kPerImage);
        char name[32];
        std::snprintf(name, sizeof name, "\\image%02d", image);
        WriteWav(folder + name + ".wav", static_cast<uint32_t>(tracks) * 2 * 176400);
        std::string sheet = std::string("FILE \"") + (name + 1) + ".wav\" WAVE\r\n";
        for (int track = 1; track <= tracks; ++track) {
            char lines[160], key[16];
            std::snprintf(key, sizeof key, "d%05d", image * kPerImage + track - 1);
            std::snprintf(lines, sizeof lines, "  TRACK %02d AUDIO\r\n    TITLE \"%s\"\r\n    INDEX 01 %02d:%02d:00\r\n",
                          track, key, 2 * (track - 1) / 60, 2 * (track - 1) % 60);
            sheet += lines;
            char mp3[48];
            std::snprintf(mp3, sizeof mp3, "%02d - %s.mp3", track, key);
            expected.emplace_back(key, mp3);
        }
        const HANDLE file = CreateFileA((folder + name + ".cue").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, sheet.data(), static_cast<DWORD>(sheet.size()), &written, nullptr);
        CloseHandle(file);
    }
    return expected;
}

// tracks: the jobs are the tracks of disc images with their cue sheets, else MP3 sources.
void DecodedUnderFaults(const std::string& work, const std::string& exe, const std::string& encoder, int jobs,
                        int forcedEnds, std::mt19937& random, bool tracks) {
    const std::string kind = tracks ? "tracks" : "decoded";
    const std::string folder = work + "\\" + kind;
    // The MP3s go into a target folder: beside their sources, a folder still being walked would queue them too.
    const std::string target = work + "\\" + kind + "-mp3";
    const std::string log = work + "\\" + kind + "-runs.log";
    DeleteFileA(log.c_str());
    for (const std::string* made : {&folder, &target}) {
        CreateDirectoryA(made->c_str(), nullptr);
        for (const std::string& name : FilesIn(*made, "*")) DeleteFileA((*made + "\\" + name).c_str());
    }
    // Each job's key and the MP3 it writes.
    std::vector<std::pair<std::string, std::string>> expected;
    if (tracks) {
        expected = MakeTrackSheets(folder, jobs);
    } else {
        // One MP3 source made by lame.exe, copied: 2 s each.
        const std::string wav = work + "\\tone.wav";
        const std::string mp3 = work + "\\tone.mp3";
        WriteWav(wav, 44100 * 4 * 2);
        {
            Program lame(std::string(TEST_BIN_DIR) + "\\lame.exe", "--quiet \"" + wav + "\" \"" + mp3 + "\"");
            Check(lame.started() && lame.ended(60000), "lame.exe makes the MP3 source");
        }
        for (int i = 0; i < jobs; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "d%05d.mp3", i);
            CopyFileA(mp3.c_str(), (folder + "\\" + name).c_str(), FALSE);
            expected.emplace_back(std::string(name, 6), name);
        }
    }
    auto settingsFor = [&](bool autostart) {
        registry::DeleteSection(kDecodingSection);
        registry::WriteString(kDecodingSection, "BladePath", encoder);
        registry::WriteString(kDecodingSection, "Savelist", "1");
        registry::WriteString(kDecodingSection, "Autostart", autostart ? "1" : "0");
        registry::WriteString(kDecodingSection, "Close", "1");
        registry::WriteString(kDecodingSection, "Shutdown", "0");
        registry::WriteString(kDecodingSection, "OffOverwrite", "1");
        registry::WriteString(kDecodingSection, "Output", target + "\\");
        registry::WriteString(kDecodingSection, "Parallel", "2");
    };
    settingsFor(true);
    SetEnvironmentVariableA("TEST_ENCODER_LOG", log.c_str());
    SetEnvironmentVariableA("TEST_ENCODER_STEPS", "2");
    SetEnvironmentVariableA("TEST_ENCODER_STEP_MS", "20");

    // Each forced end comes a few runs after the queue's first snapshot since the last start (a
    // forced end before it would leave nothing to restore).
    std::uniform_int_distribution<int> gap(1, std::max(1, jobs / (4 * std::max(1, forcedEnds))));
    const double begin = Seconds();
    int ends = 0, leftAfterRestore = 0, leftBeforeRestore = 0;
    const std::string recovery = settings::RecoveryFileFor(JobListFileFor(exe));
    auto program = std::make_unique<Program>(exe, "\"" + folder + "\"");
    for (int end = 0; end < forcedEnds; ++end) {
        if (!WaitFor([&] { return Exists(recovery) || program->ended(0); }, 600)) break;
        const int next = CountLines(log) + gap(random);
        if (!WaitFor([&] { return CountLines(log) >= next || program->ended(0); }, 600)) break;
        if (program->ended(0)) break;
        program->kill();
        ++ends;
        leftBeforeRestore += DecodedWavsIn(target);
        // The restore alone, without going on: the jobs' decoded WAV files go.
        settingsFor(false);
        {
            const ULONGLONG started = FileTimeNow();
            Program restore(exe, "");
            // The restored queue writes its own snapshot once it is whole: closed before, it would keep less.
            Check(WaitFor([&] { return restore.windowShown() && WrittenSince(recovery, started); }, 300),
                  "the start after a forced end restores the queue");
            leftAfterRestore += DecodedWavsIn(target);
            restore.close();
            Check(restore.ended(300 * 1000), "the program closes");
        }
        settingsFor(true);
        program = std::make_unique<Program>(exe, "-continue");
    }
    Check(program->ended(1800 * 1000), "the decoded batch ends and the program closes itself");
    const double took = Seconds() - begin;
    program.reset();

    // The test encoder's command line names the decoded WAV file of its source.
    std::map<std::string, int> runs;
    for (const auto& [name, count] : RunsPerSource(log)) runs[DecodedKeyOf(name)] += count;
    int missing = 0, again = 0, noMp3 = 0;
    for (const auto& [key, mp3] : expected) {
        const auto found = runs.find(key);
        if (found == runs.end()) ++missing;
        else again += found->second - 1;
        if (!Exists(target + "\\" + mp3)) ++noMp3;
    }
    std::printf("soak: decoded batch of %d %s with %d forced ends: %.1f s\n", jobs,
                tracks ? "tracks of disc images" : "MP3 sources", ends, took);
    std::printf("soak:   decoded WAV files left by the forced ends: %d; after the restores: %d; at the end: %d\n",
                leftBeforeRestore, leftAfterRestore, DecodedWavsIn(target));
    std::printf("soak:   jobs run again: %d; never run: %d; without MP3: %d\n", again, missing, noMp3);
    Check(ends == forcedEnds, "every forced end of the decoded batch came before its end");
    Check(missing == 0 && noMp3 == 0, "every MP3 source has its MP3");
    // Two jobs at once: two may have been running at each forced end.
    Check(again <= 2 * ends, "no decoded job ran again but the ones running at each forced end");
    Check(leftAfterRestore == 0, "a restore after a forced end leaves no decoded WAV file of its jobs");
    Check(DecodedWavsIn(target) == 0, "no decoded WAV file is left at the end");
    const std::string list = JobListFileFor(exe);
    Check(!Exists(list) && !Exists(settings::RecoveryFileFor(list)) && !Exists(settings::FinishedRecordFor(list)),
          "nothing of the decoded batch left to restore after the clean close");
    SetEnvironmentVariableA("TEST_ENCODER_LOG", nullptr);
    registry::DeleteSection(kDecodingSection);
}

void BatchUnderFaults(const std::string& work, const std::string& exe, const std::string& encoder, int jobs,
                      int forcedEnds, std::mt19937& random) {
    const std::string sources = work + "\\batch";
    const std::string log = work + "\\runs.log";
    DeleteFileA(log.c_str());
    const std::vector<std::string> paths = MakeSources(sources, jobs, 8820);
    Settings(encoder, true, true);
    SetEnvironmentVariableA("TEST_ENCODER_LOG", log.c_str());
    SetEnvironmentVariableA("TEST_ENCODER_STEPS", "2");
    SetEnvironmentVariableA("TEST_ENCODER_STEP_MS", "20");

    // The forced ends come after random numbers of started runs.
    std::uniform_int_distribution<int> moment(jobs / 10, jobs * 9 / 10);
    std::vector<int> at;
    for (int i = 0; i < forcedEnds; ++i) at.push_back(moment(random));
    std::sort(at.begin(), at.end());

    const double begin = Seconds();
    std::vector<double> lost;  // from each forced end to the next run of the encoder
    auto program = std::make_unique<Program>(exe, "\"" + sources + "\"");
    for (int next : at) {
        if (!WaitFor([&] { return CountLines(log) >= next || program->ended(0); }, 600)) break;
        if (program->ended(0)) break;
        program->kill();
        const double killed = Seconds();
        const int runs = CountLines(log);
        program = std::make_unique<Program>(exe, "-continue");
        WaitFor([&] { return CountLines(log) > runs || program->ended(0); }, 120);
        lost.push_back(Seconds() - killed);
        std::printf("soak:   forced end %zu after %d runs: %.2f s until the encoder ran again\n", lost.size(), runs,
                    lost.back());
    }
    Check(program->ended(1800 * 1000), "the batch ends and the program closes itself");
    const double took = Seconds() - begin;
    program.reset();

    const std::map<std::string, int> runs = RunsPerSource(log);
    int missing = 0, again = 0, noMp3 = 0;
    for (const std::string& path : paths) {
        const std::string name = path.substr(path.rfind('\\') + 1);
        const auto found = runs.find(name);
        if (found == runs.end()) ++missing;
        else again += found->second - 1;
        const std::string mp3 = path.substr(0, path.size() - 4) + ".mp3";
        if (!Exists(mp3)) ++noMp3;
    }
    std::printf("soak: batch of %d jobs with %zu forced ends: %.1f s\n", jobs, lost.size(), took);
    std::printf("soak:   jobs run again: %d (%.2f per forced end); never run: %d; without MP3: %d\n", again,
                lost.empty() ? 0.0 : static_cast<double>(again) / static_cast<double>(lost.size()), missing, noMp3);
    Check(static_cast<int>(lost.size()) == forcedEnds, "every forced end came before the batch's end");
    Check(missing == 0 && noMp3 == 0, "every source has its MP3");
    Check(again <= static_cast<int>(lost.size()), "no job ran again but the one running at each forced end");
    const std::string list = JobListFileFor(exe);
    Check(!Exists(list) && !Exists(settings::RecoveryFileFor(list)) && !Exists(settings::FinishedRecordFor(list)),
          "nothing left to restore after the clean close");
    SetEnvironmentVariableA("TEST_ENCODER_LOG", nullptr);
}

void LargeIntake(const std::string& work, const std::string& exe, const std::string& encoder, int count,
                 std::mt19937& random) {
    const std::string folder = work + "\\intake";
    const std::vector<std::string> paths = MakeSources(folder, count, 4096);
    Settings(encoder, false, false);
    const std::string list = JobListFileFor(exe);
    const std::string recovery = settings::RecoveryFileFor(list);

    {
        // A forced end during the intake leaves the last whole snapshot, or none;
        // the next start brings back exactly its jobs.
        Program early(exe, "\"" + folder + "\"");
        std::uniform_int_distribution<int> wait(300, 3000);
        const int after = wait(random);
        Sleep(static_cast<DWORD>(after));
        early.kill();
        const std::string bytes = ReadAll(recovery);
        const auto snapshot = settings::ParseJobList(bytes, "QLFILES", settings::Program::Quillet);
        std::vector<std::string> kept;
        for (const auto& job : snapshot.jobs) kept.push_back(job.path);
        std::printf("soak: forced end %d ms into the intake: %zu jobs kept\n", after, kept.size());
        Check(bytes.empty() || snapshot.complete, "a forced end during an intake leaves a whole snapshot or none");
        if (!bytes.empty()) {
            Program next(exe, "-continue");
            Check(WaitFor([&] { return next.windowShown(); }, 900), "the start after it shows its window");
            next.close();
            Check(next.ended(300 * 1000), "the program closes");
            Check(SavedPaths(list) == kept, "the start after it restores exactly the kept jobs");
        }
        DeleteFileA(list.c_str());
        DeleteFileA(recovery.c_str());
        DeleteFileA(settings::FinishedRecordFor(list).c_str());
    }

    double begin = Seconds();
    {
        Program first(exe, "\"" + folder + "\"");
        Check(WaitFor([&] { return SavedPaths(recovery).size() == paths.size(); }, 900),
              "the queued folder reaches the recovery file");
        std::printf("soak: %d files queued and kept in %.1f s\n", count, Seconds() - begin);
        first.kill();
    }
    begin = Seconds();
    Program second(exe, "-continue");
    // The restored queue writes its own snapshot once it is whole.
    Check(WaitFor([&] { return second.windowShown(); }, 900) && SavedPaths(recovery).size() == paths.size(),
          "the forced end's queue is restored");
    std::printf("soak: %d files restored after a forced end in %.1f s\n", count, Seconds() - begin);
    {
        // The same folder again, handed over by a second start: every file is already queued.
        Program again(exe, "\"" + folder + "\"");
        Check(again.ended(900 * 1000), "the second start hands the folder over");
    }
    second.close();
    Check(second.ended(300 * 1000), "the program closes");
    const std::vector<std::string> saved = SavedPaths(list);
    const std::set<std::string> unique(saved.begin(), saved.end());
    std::printf("soak: after queueing again and a clean close the job-list file holds %zu jobs, %zu different\n",
                saved.size(), unique.size());
    Check(saved.size() == paths.size() && unique.size() == paths.size(), "no job lost or doubled");
    Check(!Exists(recovery), "no recovery file after a clean close");
    DeleteFileA(list.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Each figure shows as soon as it is known, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 5) {
        std::fprintf(stderr, "usage: soak_driver WORK JOBS FORCED_ENDS INTAKE [SEED [DECODED_JOBS [TRACK_JOBS]]]\n");
        return 2;
    }
    std::string work = argv[1];
    std::replace(work.begin(), work.end(), '/', '\\');
    const int jobs = std::atoi(argv[2]);
    const int forcedEnds = std::atoi(argv[3]);
    const int intake = std::atoi(argv[4]);
    const unsigned seed = argc > 5 ? static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10)) : GetTickCount();
    const int decodedJobs = argc > 6 ? std::atoi(argv[6]) : 0;
    const int trackJobs = argc > 7 ? std::atoi(argv[7]) : 0;
    std::printf("soak: seed %u\n", seed);
    std::mt19937 random(seed);

    CreateDirectoryA(work.c_str(), nullptr);
    // Copies of the program and the encoder: a build while the soak runs changes neither.
    const std::string exe = work + "\\quillet.exe";
    const std::string encoder = work + "\\test_encoder.exe";
    const std::string decodingExe = work + "\\fendrel.exe";
    std::vector<std::string> copies = {exe, encoder, decodingExe};
    // The decoder with the libraries it loads.
    for (const char* file : {"sourcedec.exe", "libmpg123-0.dll", "avformat-59.dll", "avcodec-59.dll", "avutil-57.dll",
                             "swresample-4.dll"})
        copies.push_back(work + "\\" + file);
    for (const std::string& copy : copies) {
        const std::string name = copy.substr(copy.rfind('\\'));
        if (!CopyFileA((std::string(TEST_BIN_DIR) + name).c_str(), copy.c_str(), FALSE)) {
            std::printf("soak: cannot copy %s into %s\n", name.c_str() + 1, work.c_str());
            return 1;
        }
    }
    if (jobs > 0) BatchUnderFaults(work, exe, encoder, jobs, forcedEnds, random);
    if (intake > 0) LargeIntake(work, exe, encoder, intake, random);
    if (decodedJobs > 0) DecodedUnderFaults(work, decodingExe, encoder, decodedJobs, forcedEnds, random, false);
    if (trackJobs > 0) DecodedUnderFaults(work, decodingExe, encoder, trackJobs, forcedEnds, random, true);
    registry::DeleteSection(kSection);
    std::printf(failures ? "soak: FAILED\n" : "soak: passed\n");
    return failures ? 1 : 0;
}
