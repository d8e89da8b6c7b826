#pragma once
// Compressed sources for tests: bytes laid out by hand, and a program run to
// its end (lame.exe making an MP3 source).

#include <windows.h>

#include <cstdint>
#include <string>

#include "utils/utf8.h"

namespace sources {

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

inline std::string ReadAll(const std::string& path) {
    std::string bytes;
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// A FLAC file whose STREAMINFO promises a second of CD audio, followed by no
// frame at all: the probe takes it, the decoder finds the stream broken.
inline std::string BrokenFlac() {
    std::string bytes = "fLaC";
    bytes += '\x80';
    bytes += std::string("\x00\x00\x22", 3);
    const uint8_t info[34] = {0x10, 0x00, 0x10, 0x00, 0, 0, 0, 0, 0, 0,
                              0x0A, 0xC4, 0x42, 0xF0, 0x00, 0x00, 0xAC, 0x44};  // 44100 Hz, 2 ch, 16 bits, 44100 frames
    bytes.append(reinterpret_cast<const char*>(info), sizeof info);
    for (int i = 0; i < 4000; ++i) bytes += static_cast<char>((i * 7919) & 0xFF);
    return bytes;
}

// Runs the command line without a console and waits up to a minute: its exit code, -1 when it did not start.
inline int RunAndWait(std::string commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &info))
        return -1;
    WaitForSingleObject(info.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<int>(code);
}

}  // namespace sources
