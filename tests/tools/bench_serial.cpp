// bench_serial.exe: the baseline of the engine benchmark. Starts each command
// line of a text file (one per line) the way the programs start their
// encoder, one after another, waiting for each to end, and prints the wall
// time taken. Nothing else happens between two runs.
//
//   bench_serial.exe commands.txt
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_serial.exe commands.txt\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::vector<std::string> lines;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  const ULONGLONG start = GetTickCount64();
  int failures = 0;
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_MINIMIZE;
    PROCESS_INFORMATION info{};
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &info)) {
      std::fprintf(stderr, "bench_serial: line %zu not started, error %lu\n", index + 1, GetLastError());
      ++failures;
      continue;
    }
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    if (code != 0) {
      std::fprintf(stderr, "bench_serial: line %zu ended with exit code %lu\n", index + 1, code);
      ++failures;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  std::printf("bench_serial: %zu runs, %d failed, %.3f s\n", lines.size(), failures,
              static_cast<double>(GetTickCount64() - start) / 1000.0);
  return failures == 0 ? 0 : 1;
}
