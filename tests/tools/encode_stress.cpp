// encode_stress.exe: runs one encoder command many times, N at once, as the
// programs start their encoders, and counts what went wrong. Each run must
// end within the time-out (else it is a hang: ended by force and counted),
// end with exit code 0 and leave an MP3 file that starts with an MPEG frame
// or an ID3v2 tag. Each run is started by the programs' own EncoderProcess
// (detached, in the encoder job, a start that fails for a passing reason
// tried again); such tries are counted apart, and only a start that fails
// every time counts as a failed run.
//
//   encode_stress.exe ENCODER WAV WORK_FOLDER COUNT N TIMEOUT_MS
//
// Run i writes WORK_FOLDER\<i>.mp3 (removed again when it was good). The last
// line reads "<count> passed, <failed> failed" and the exit code is 0 only
// when every run passed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "utils/utf8.h"
#include "engine/encoder_process.h"

namespace {

struct Run {
  std::unique_ptr<EncoderProcess> process;
  int index = 0;
  ULONGLONG started = 0;
};

// True when the file starts as an MP3 does: an ID3v2 tag or a frame sync.
bool LooksLikeMp3(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  unsigned char head[3] = {};
  DWORD read = 0;
  const bool ok = ReadFile(file, head, sizeof head, &read, nullptr) && read == sizeof head &&
                  ((head[0] == 'I' && head[1] == 'D' && head[2] == '3') || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0));
  CloseHandle(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: encode_stress.exe ENCODER WAV WORK_FOLDER COUNT N TIMEOUT_MS\n");
    return 2;
  }
  const std::string encoder = argv[1];
  const std::string wav = argv[2];
  const std::wstring work = Widen(argv[3]);
  const int count = std::atoi(argv[4]);
  const int slots = std::max(1, std::min(std::atoi(argv[5]), MAXIMUM_WAIT_OBJECTS));
  const ULONGLONG timeout = static_cast<ULONGLONG>(std::atoll(argv[6]));
  CreateDirectoryW(work.c_str(), nullptr);
  auto outputOf = [&](int index) { return work + L"\\" + std::to_wstring(index) + L".mp3"; };
  const std::string outputFolder = argv[3];

  int failed = 0, hangs = 0, startRetries = 0, next = 0;
  std::vector<Run> running;
  const ULONGLONG begin = GetTickCount64();
  while (next < count || !running.empty()) {
    while (next < count && static_cast<int>(running.size()) < slots) {
      const int index = next++;
      DeleteFileW(outputOf(index).c_str());
      const std::string line = "\"" + encoder + "\" --silent -b 128 \"" + wav + "\" \"" + outputFolder + "\\" +
                               std::to_string(index) + ".mp3\"";
      auto process = std::make_unique<EncoderProcess>();
      const DWORD error = process->start(line, DETACHED_PROCESS);
      startRetries += process->startAttempts() - 1;
      if (error == 0) {
        running.push_back({std::move(process), index, GetTickCount64()});
      } else {
        std::fprintf(stderr, "encode_stress: run %d not started, error %lu\n", index, error);
        ++failed;
      }
    }
    if (running.empty()) continue;
    // Wake for the first run to end, or for the first time-out to fall due.
    ULONGLONG firstDue = ~0ULL;
    std::vector<HANDLE> handles;
    for (const Run& run : running) {
      handles.push_back(run.process->process());
      firstDue = std::min(firstDue, run.started + timeout);
    }
    const ULONGLONG now = GetTickCount64();
    const DWORD wait = firstDue > now ? static_cast<DWORD>(std::min<ULONGLONG>(firstDue - now, 60000)) : 0;
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, wait);
    for (size_t at = 0; at < running.size();) {
      Run& run = running[at];
      const bool ended = run.process->ended();
      if (!ended && GetTickCount64() < run.started + timeout) {
        ++at;
        continue;
      }
      if (!ended) {
        std::fprintf(stderr, "encode_stress: run %d hung (no end within %llu ms): ended by force\n", run.index,
                     timeout);
        run.process->terminate(99);
        WaitForSingleObject(run.process->process(), 10000);
        ++hangs;
        ++failed;
      } else {
        int32_t code = 1;
        run.process->exitCode(code);
        if (code != 0 || !LooksLikeMp3(outputOf(run.index))) {
          std::fprintf(stderr, "encode_stress: run %d failed: exit code %d%s\n", run.index, code,
                       code == 0 ? ", no MP3 written" : "");
          ++failed;
        } else {
          DeleteFileW(outputOf(run.index).c_str());
        }
      }
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  const double seconds = static_cast<double>(GetTickCount64() - begin) / 1000.0;
  std::printf("encode_stress: %d runs, %d at once, %.1f s, %d hangs, %d starts tried again\n", count, slots,
              seconds, hangs, startRetries);
  std::printf("%d passed, %d failed\n", count - failed, failed);
  std::fflush(stdout);
  return failed == 0 ? 0 : 1;
}
