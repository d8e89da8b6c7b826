// bench_parallel.exe: the parallel baseline of the engine benchmark. Starts
// the command lines of a text file (one per line) the way the programs start
// their encoder, keeping up to N of them running at once in file order, and
// prints the wall time taken and every run that failed.
//
//   bench_parallel.exe commands.txt N      (N = 0: one per logical processor, at most 16)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Running {
  HANDLE process = nullptr;
  size_t line = 0;
};

HANDLE Start(const std::string& line) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_MINIMIZE;
  PROCESS_INFORMATION info{};
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');
  if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                      &info))
    return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_parallel.exe commands.txt N\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::vector<std::string> lines;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  int slots = std::atoi(argv[2]);
  if (slots <= 0) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    slots = static_cast<int>(system.dwNumberOfProcessors);
  }
  if (slots > 16) slots = 16;
  if (slots < 1) slots = 1;

  const ULONGLONG start = GetTickCount64();
  int failures = 0;
  size_t next = 0;
  std::vector<Running> running;
  while (next < lines.size() || !running.empty()) {
    while (next < lines.size() && running.size() < static_cast<size_t>(slots)) {
      const size_t index = next++;
      if (HANDLE process = Start(lines[index])) {
        running.push_back({process, index});
      } else {
        std::fprintf(stderr, "bench_parallel: line %zu not started, error %lu\n", index + 1, GetLastError());
        ++failures;
      }
    }
    if (running.empty()) continue;
    std::vector<HANDLE> handles;
    for (const Running& run : running) handles.push_back(run.process);
    const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
    const size_t at = woken - WAIT_OBJECT_0;
    if (at >= running.size()) {
      std::fprintf(stderr, "bench_parallel: waiting failed, error %lu\n", GetLastError());
      return 1;
    }
    DWORD code = 0;
    GetExitCodeProcess(running[at].process, &code);
    if (code != 0) {
      std::fprintf(stderr, "bench_parallel: line %zu ended with exit code %lu\n", running[at].line + 1, code);
      ++failures;
    }
    CloseHandle(running[at].process);
    running.erase(running.begin() + static_cast<std::ptrdiff_t>(at));
  }
  std::printf("bench_parallel: %zu runs on %d slots, %d failed, %.3f s\n", lines.size(), slots, failures,
              static_cast<double>(GetTickCount64() - start) / 1000.0);
  return failures == 0 ? 0 : 1;
}
