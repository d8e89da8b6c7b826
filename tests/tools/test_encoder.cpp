// test_encoder.exe: a stand-in for the command-line MP3 encoders, used by the
// tests in place of LAME and BladeEnc. It reads either command line, records
// each run, and writes an output file that grows in steps to roughly the size
// an MP3 of the input would have, so tests can watch an encode progress,
// succeed, fail or hang.
//
// Command lines (the style is chosen per run):
//   BladeEnc style, when an argument starts with -QUIT or -PRIO=:
//     -QUIT [-CRC] [-MONO] [-DELETE] [-NNN] [-PRIO=Name] [-OUTDIR=dir] in.wav [out.mp3]...
//     Output: out.mp3 when an argument ending in ".mp3" follows the input, else
//     the input name with .mp3, beside the input or in OUTDIR. Like BladeEnc it
//     reads its command line in the ANSI code page (a name that code page
//     cannot write arrives with "?" and is not found).
//     Bitrate -NNN (kbps, default 128). -DELETE removes the input on success.
//   LAME style otherwise, reading the command line as UTF-16 (any name):
//     [switches] in.wav [out.mp3]
//     Output: out.mp3, or the input name with .mp3. Bitrate -b N or --abr N
//     (kbps, default 128).
//
// Environment:
//   TEST_ENCODER_LOG      file to which the command line (GetCommandLineW, as
//                         UTF-8) is appended, one line ending in "\n" per run
//   TEST_ENCODER_EXIT     exit code of a run that finds its input (default 0)
//   TEST_ENCODER_STEPS    steps in which the output grows (default 4)
//   TEST_ENCODER_STEP_MS  pause after each step, in ms (default 50)
//   TEST_ENCODER_HANG=1   write the first step, then wait until terminated
//   TEST_ENCODER_BUSY=1   write the first step, then keep a processor busy
//                         without writing until terminated
//   TEST_ENCODER_WAIT_FOR file: after the first step, wait until it exists,
//                         then go on (lets a test decide when a run ends)
//   TEST_ENCODER_EXIT_IF  text: only a run whose input path contains it ends
//                         with TEST_ENCODER_EXIT, right after its first step
//                         (no hang, no wait); the other runs end with 0
//   TEST_ENCODER_MP3S     folder: a run whose input is NAME.wav ends by making
//                         its output a copy of NAME.mp3 in that folder, when
//                         there is one (a real MP3 for a check to read)
//
// Output size: input size * bitrate / 1411 bytes (what 16-bit stereo 44.1 kHz
// PCM shrinks to). A missing input prints an error and exits with 1.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lame_switches.h"

namespace {

struct Job {
  std::string input;
  std::string output;
};

struct Request {
  std::vector<Job> jobs;
  long long bitrate = 128;
  bool deleteSource = false;
};

// Texts here are UTF-8; the file calls are wide.
std::wstring widen(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string fromCodePage(UINT codePage, const wchar_t* wide) {
  const int n = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
  if (n > 1) WideCharToMultiByte(codePage, 0, wide, -1, text.data(), n, nullptr, nullptr);
  return text;
}

std::string ansiToUtf8(const char* ansi) {
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), n);
  return fromCodePage(CP_UTF8, wide.c_str());
}

bool endsWithMp3(const std::string& s) {
  return s.size() > 4 && lstrcmpiA(s.c_str() + s.size() - 4, ".mp3") == 0;
}

long long envNumber(const char* name, long long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::strtoll(value, nullptr, 10);
}

bool startsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// "dir\name.wav" -> "dir\name.mp3"; a name without extension gets ".mp3".
std::string withMp3Extension(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + ".mp3";
  return path.substr(0, dot) + ".mp3";
}

std::string fileName(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Request parseBladeEnc(const std::vector<std::string>& args) {
  Request r;
  std::string outDir;
  std::vector<Job> inputs;
  for (const std::string& a : args) {
    if (a == "-DELETE") {
      r.deleteSource = true;
    } else if (startsWith(a, "-OUTDIR=")) {
      outDir = a.substr(8);
    } else if (a.size() > 1 && a[0] == '-' &&
               a.find_first_not_of("0123456789", 1) == std::string::npos) {
      r.bitrate = std::atoll(a.c_str() + 1);
    } else if (!inputs.empty() && endsWithMp3(a) && inputs.back().output.empty()) {
      inputs.back().output = a;
    } else if (a.empty() || a[0] != '-') {
      inputs.push_back({a, ""});
    }  // -QUIT, -CRC, -MONO, -PRIO=... and others change nothing here.
  }
  for (Job job : inputs) {
    if (job.output.empty()) {
      job.output = withMp3Extension(job.input);
      if (!outDir.empty()) {
        char last = outDir.back();
        job.output = outDir + (last == '\\' || last == '/' ? "" : "\\") + fileName(job.output);
      }
    }
    r.jobs.push_back(job);
  }
  return r;
}

Request parseLame(const std::vector<std::string>& args) {
  Request r;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && a[0] == '-') {
      if (lame_switches::takesValue(a) && i + 1 < args.size()) {
        if (a == "-b" || a == "--abr") r.bitrate = std::atoll(args[i + 1].c_str());
        ++i;
      }
    } else {
      files.push_back(a);
    }
  }
  if (!files.empty())
    r.jobs.push_back({files[0], files.size() > 1 ? files[1] : withMp3Extension(files[0])});
  return r;
}

void appendToLog() {
  const char* log = std::getenv("TEST_ENCODER_LOG");
  if (log == nullptr || *log == '\0') return;
  HANDLE h = CreateFileW(widen(log).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string line = fromCodePage(CP_UTF8, GetCommandLineW()) + "\n";
  DWORD written = 0;
  WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(h);
}

bool writeZeros(HANDLE h, long long count) {
  static const char zeros[65536] = {};
  while (count > 0) {
    DWORD chunk = static_cast<DWORD>(count < 65536 ? count : 65536);
    DWORD written = 0;
    if (!WriteFile(h, zeros, chunk, &written, nullptr) || written != chunk) return false;
    count -= chunk;
  }
  return true;
}

void waitForFile() {
  const char* path = std::getenv("TEST_ENCODER_WAIT_FOR");
  if (path == nullptr || *path == '\0') return;
  while (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) Sleep(10);
}

// Writes the output of one job in steps; returns false when a file fails.
bool encode(const Job& job, long long bitrate, bool endAfterFirstStep) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(widen(job.input).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    std::fprintf(stderr, "test_encoder: cannot open input %s\n", job.input.c_str());
    return false;
  }
  long long inputSize = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  long long target = inputSize * bitrate / 1411;

  HANDLE out = CreateFileW(widen(job.output).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "test_encoder: cannot create output %s\n", job.output.c_str());
    return false;
  }
  long long steps = envNumber("TEST_ENCODER_STEPS", 4);
  if (steps < 1) steps = 1;
  DWORD stepMs = static_cast<DWORD>(envNumber("TEST_ENCODER_STEP_MS", 50));
  bool hang = envNumber("TEST_ENCODER_HANG", 0) == 1;
  bool busy = envNumber("TEST_ENCODER_BUSY", 0) == 1;
  long long done = 0;
  for (long long step = 1; step <= steps; ++step) {
    long long upTo = target * step / steps;
    if (!writeZeros(out, upTo - done)) {
      CloseHandle(out);
      return false;
    }
    done = upTo;
    if (endAfterFirstStep) break;
    if (hang) Sleep(INFINITE);  // until the caller terminates the process
    if (busy) {
      // Works without output, as an encoder stuck in a slow stretch would.
      volatile unsigned long long spin = 0;
      for (;;) spin = spin + 1;
    }
    if (step == 1) waitForFile();
    Sleep(stepMs);
  }
  CloseHandle(out);
  const char* mp3s = std::getenv("TEST_ENCODER_MP3S");
  if (mp3s != nullptr && *mp3s != '\0') {
    const std::string name = fileName(withMp3Extension(job.input));
    const std::wstring copy = widen(std::string(mp3s) + "\\" + name);
    if (GetFileAttributesW(copy.c_str()) != INVALID_FILE_ATTRIBUTES)
      return CopyFileW(copy.c_str(), widen(job.output).c_str(), FALSE) != 0;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  appendToLog();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(ansiToUtf8(argv[i]));
  bool bladeEnc = false;
  for (const std::string& a : args)
    if (startsWith(a, "-QUIT") || startsWith(a, "-PRIO=")) bladeEnc = true;
  bool nonAscii = false;
  for (const wchar_t* c = GetCommandLineW(); *c; ++c) nonAscii = nonAscii || *c > 0x7F;
  if (!bladeEnc && nonAscii) {
    // LAME reads the wide command line.
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
      args.clear();
      for (int i = 1; i < count; ++i) args.push_back(fromCodePage(CP_UTF8, wide[i]));
      LocalFree(wide);
    }
  }
  Request request = bladeEnc ? parseBladeEnc(args) : parseLame(args);
  if (request.jobs.empty()) {
    std::fprintf(stderr, "test_encoder: no input file\n");
    return 1;
  }
  int exitCode = static_cast<int>(envNumber("TEST_ENCODER_EXIT", 0));
  const char* exitIf = std::getenv("TEST_ENCODER_EXIT_IF");
  bool selected = false;
  if (exitIf != nullptr && *exitIf != '\0') {
    for (const Job& job : request.jobs) selected = selected || job.input.find(exitIf) != std::string::npos;
    if (!selected) exitCode = 0;
  }
  for (const Job& job : request.jobs) {
    if (!encode(job, request.bitrate, selected)) return 1;
    if (request.deleteSource && exitCode == 0) DeleteFileW(widen(job.input).c_str());
  }
  return exitCode;
}
