// lame_wrapper.exe: lets the Windows programs, running under Wine, use the
// Linux LAME encoder. It takes LAME's command line, turns the Windows file
// names in it into Unix paths, runs /usr/bin/lame with them and returns
// lame's exit code, so it can be set up as the encoder program.
//
// Under Wine a Windows process can start a Linux program with CreateProcess,
// but it gets no process handle: it can neither wait for the program nor read
// its exit code. So lame runs under /bin/sh with a short script that
//  - writes lame's exit code to a status file, which this wrapper waits for;
//  - stops lame when this wrapper ends first (terminated by the program that
//    started it): the wrapper holds a delete-on-close marker file, which Wine
//    removes whenever the process ends, and the script watches it.
//
// Environment: LAME_WRAPPER_LAME = Unix path of the encoder (default /usr/bin/lame).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "lame_switches.h"

namespace {

const wchar_t kScript[] =
    L"PATH=/usr/local/bin:/usr/bin:/bin; export PATH\n"
    L"alive=$1 status=$2; shift 2\n"
    L"\"$@\" & enc=$!\n"
    L"(while [ -e \"$alive\" ]; do sleep 0.2; done; kill \"$enc\" 2>/dev/null) & watch=$!\n"
    L"wait \"$enc\"; code=$?\n"
    L"kill \"$watch\" 2>/dev/null\n"
    L"[ -e \"$alive\" ] && echo \"$code\" >\"$status.part\" && mv \"$status.part\" \"$status\"\n";

using UnixFileNameFn = char*(CDECL*)(LPCWSTR);

void fail(const wchar_t* what) {
  std::fwprintf(stderr, L"lame_wrapper: %ls (error %lu)\n", what, GetLastError());
  std::exit(1);
}

std::wstring fromUtf8(const char* s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  return w;
}

// The Unix path of a Windows file name (absolute or relative), through Wine's
// own conversion, the one `winepath -u` uses. The file need not exist yet.
std::wstring unixPath(const std::wstring& windowsPath) {
  static UnixFileNameFn toUnix = reinterpret_cast<UnixFileNameFn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) fail(L"this program runs only under Wine");
  DWORD n = GetFullPathNameW(windowsPath.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(windowsPath.c_str(), n, full.data(), nullptr);
  full.resize(n);
  char* unix = toUnix(full.c_str());
  if (unix == nullptr) fail((L"cannot convert " + windowsPath).c_str());
  std::wstring result = fromUtf8(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// Quotes one argument for a command line the usual Windows way.
std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring q = L"\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') ++i, ++backslashes;
    if (i == arg.size()) {
      q.append(backslashes * 2, L'\\');
      break;
    }
    q.append(arg[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    q.push_back(arg[i]);
  }
  return q + L"\"";
}

std::string ascii(const std::wstring& s) {
  std::string a;
  for (wchar_t c : s) a.push_back(c < 128 ? static_cast<char>(c) : '?');
  return a;
}

// LAME's arguments with file names made Unix paths; switch values stay as given.
std::vector<std::wstring> lameArguments(int argc, wchar_t** argv) {
  std::vector<std::wstring> out;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg.size() > 1 && arg[0] == L'-') {
      out.push_back(arg);
      if (lame_switches::takesValue(ascii(arg)) && i + 1 < argc) {
        ++i;
        out.push_back(lame_switches::takesPath(ascii(arg)) ? unixPath(argv[i]) : argv[i]);
      }
    } else {
      out.push_back(arg == L"-" ? arg : unixPath(arg));  // "-": standard input/output
    }
  }
  return out;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) fail(L"cannot read the command line");

  wchar_t lame[MAX_PATH] = L"/usr/bin/lame";
  GetEnvironmentVariableW(L"LAME_WRAPPER_LAME", lame, MAX_PATH);

  // The marker lives as long as this process; the status file appears when lame ends.
  // Their names never come back: a name from the tick count alone repeats every
  // 65 s, and the script of a wrapper ended by force could then write its code
  // into a later wrapper's status file, or leave one there for it to read.
  wchar_t tempDir[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, tempDir)) fail(L"cannot find the temporary folder");
  std::wstring marker;
  HANDLE alive = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; alive == INVALID_HANDLE_VALUE; ++attempt) {
    marker = std::wstring(tempDir) + L"lw" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt) + L".tmp";
    alive = CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (alive == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt == 100))
      fail(L"cannot create a temporary file");
  }
  std::wstring status = marker + L".status";
  DeleteFileW(status.c_str());

  std::wstring command = std::wstring(L"Z:\\bin\\sh -c ") + quoted(kScript) + L" lame_wrapper " +
                         quoted(unixPath(marker)) + L" " + quoted(unixPath(status)) + L" " +
                         quoted(lame);
  for (const std::wstring& arg : lameArguments(argc, argv)) command += std::wstring(L" ") + quoted(arg);

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // Starting a Unix program now and then fails on a busy machine (a fork
  // refused for a moment); tries spread over about seven seconds cost nothing
  // when it does not.
  bool started = false;
  for (DWORD attempt = 0, pause = 100; attempt < 7 && !started; ++attempt, pause = pause * 2 > 2000 ? 2000 : pause * 2) {
    if (attempt > 0) Sleep(pause);
    started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
  }
  if (!started) fail(L"cannot start /bin/sh");
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);

  while (GetFileAttributesW(status.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(20);
  int exitCode = 1;
  if (FILE* f = _wfopen(status.c_str(), L"r")) {
    if (std::fscanf(f, "%d", &exitCode) != 1) exitCode = 1;
    std::fclose(f);
  }
  DeleteFileW(status.c_str());
  CloseHandle(alive);
  return exitCode;
}
