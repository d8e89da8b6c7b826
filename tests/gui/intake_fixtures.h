#pragma once
// Helpers of the intake tests: a temporary folder tree with small valid WAV
// and AIFF files, the queue's paths, a scripted message box that counts its
// calls, and message pumping until a condition holds.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "window/main_window.h"
#include "utils/seams.h"
#include "tests/support/temp_folder.h"

namespace intake_test {

using TempTree = TempFolder;

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const HANDLE file =
        CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size()) << path;
}

inline void PutLittle(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutBig(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

inline void PutText(std::vector<uint8_t>& bytes, std::size_t at, const char* text) {
    for (std::size_t i = 0; text[i]; ++i) bytes[at + i] = static_cast<uint8_t>(text[i]);
}

// The plain 44-byte header of a PCM WAV file: stereo, 16 bits, 44100 Hz,
// with its RIFF and data sizes for dataBytes of sound.
inline std::vector<uint8_t> CdWavHeader(uint32_t dataBytes) {
    std::vector<uint8_t> bytes(44, 0);
    PutText(bytes, 0, "RIFF");
    PutLittle(bytes, 4, 36 + dataBytes, 4);
    PutText(bytes, 8, "WAVE");
    PutText(bytes, 12, "fmt ");
    PutLittle(bytes, 16, 16, 4);
    PutLittle(bytes, 20, 1, 2);           // PCM
    PutLittle(bytes, 22, 2, 2);           // channels
    PutLittle(bytes, 24, 44100, 4);       // sample rate
    PutLittle(bytes, 28, 44100 * 4, 4);   // bytes per second
    PutLittle(bytes, 32, 4, 2);           // block align
    PutLittle(bytes, 34, 16, 2);          // bits
    PutText(bytes, 36, "data");
    PutLittle(bytes, 40, dataBytes, 4);
    return bytes;
}

// A plain 44-byte-header PCM WAV file: stereo, 16 bits, 44100 Hz, with a
// little silence.
inline void WriteWav(const std::string& path, uint32_t dataBytes = 17640) {
    std::vector<uint8_t> bytes = CdWavHeader(dataBytes);
    bytes.resize(44 + dataBytes, 0);
    WriteBytes(path, bytes);
}

// A CD-quality WAV file of any length up to 4 GB without writing its sound:
// the header, then the file's end set behind the data, so the file is sparse
// and reads as silence. Returns the whole file's size.
inline int64_t WriteSparseWav(const std::string& path, uint32_t dataBytes) {
    WriteBytes(path, CdWavHeader(dataBytes));
    const int64_t size = 44 + int64_t{dataBytes};
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    LARGE_INTEGER end;
    end.QuadPart = size;
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file)) << path;
    CloseHandle(file);
    return size;
}

// An AIFF file with its COMM chunk right behind the form header: stereo,
// 16 bits, 44100 Hz, followed by a sound data chunk.
inline void WriteAiff(const std::string& path, uint32_t frames = 4410) {
    const uint32_t soundBytes = frames * 4;
    std::vector<uint8_t> bytes(12 + 26 + 16 + soundBytes, 0);
    PutText(bytes, 0, "FORM");
    PutBig(bytes, 4, static_cast<uint32_t>(bytes.size() - 8), 4);
    PutText(bytes, 8, "AIFF");
    PutText(bytes, 12, "COMM");
    PutBig(bytes, 16, 18, 4);
    PutBig(bytes, 20, 2, 2);         // channels
    PutBig(bytes, 22, frames, 4);    // sample frames
    PutBig(bytes, 26, 16, 2);        // bits
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};  // 44100 as 80-bit extended
    for (int i = 0; i < 10; ++i) bytes[28 + static_cast<std::size_t>(i)] = rate[i];
    PutText(bytes, 38, "SSND");
    PutBig(bytes, 42, 8 + soundBytes, 4);
    WriteBytes(path, bytes);
}

inline void WriteText(const std::string& path) {
    const std::string text = "not audio at all\r\n";
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The paths of the queued jobs in row order.
inline std::vector<std::string> QueuedPaths(const MainWindow& window) {
    std::vector<std::string> paths;
    for (int row = 0; row < window.Batch.count(); ++row) paths.push_back(window.Batch.job(row).Wave.Path);
    return paths;
}

// Scripts the message box seam: every call is counted and answered with OK.
struct MessageLog {
    int count = 0;
    std::string text;
    std::string title;
    UINT flags = 0;
    HWND owner = nullptr;

    void install() {
        SystemSeams().messageBox = [this](HWND o, const std::string& t, const std::string& c, UINT f) {
            ++count;
            owner = o;
            text = t;
            title = c;
            flags = f;
            return IDOK;
        };
    }
};

inline const std::string kUnsupportedMessage = "There were unsupported files, they were not included.";

// Dispatches messages until the condition holds or the time is up; waits for
// messages (or the optional handle) in between, never sleeps blindly.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs, HANDLE alsoWaitFor = nullptr) {
    const DWORD start = GetTickCount();
    for (;;) {
        ui::Application::instance().processMessages();
        if (condition()) return true;
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        const DWORD slice = std::min<DWORD>(timeoutMs - elapsed, 100);
        MsgWaitForMultipleObjects(alsoWaitFor ? 1 : 0, alsoWaitFor ? &alsoWaitFor : nullptr, FALSE, slice,
                                  QS_ALLINPUT);
    }
}

inline std::string CurrentFolder() {
    char folder[MAX_PATH * 2] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    return folder;
}

// A plain visible top-level window that takes the foreground away from the
// main window, so that bringing the main window forward can be seen.
class OtherWindow {
public:
    OtherWindow() {
        handle_ = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 100, 200, 100,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetForegroundWindow(handle_);
        ui::Application::instance().processMessages();
    }
    ~OtherWindow() { DestroyWindow(handle_); }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    HWND handle() const { return handle_; }

private:
    HWND handle_ = nullptr;
};

}  // namespace intake_test
