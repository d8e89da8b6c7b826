#pragma once
// A fixture for the engine's tests: a main window of either program set up
// to encode with the test encoder, scripted questions, the tick clock under
// the test's control, live timers off (the monitor's tick runs only through
// Timer->fire()), no stored settings before or after, and message pumping
// until a condition holds.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/main_window.h"
#include "utils/seams.h"
#include "tests/support/audio_files.h"
#include "tests/support/clean_registry.h"
#include "tests/support/temp_folder.h"

namespace engine_test {

inline const std::string kTestEncoder = TEST_BIN_DIR "\\test_encoder.exe";
// The LAME encoder that ships beside quillet.
inline const std::string kLame = TEST_BIN_DIR "\\lame.exe";

struct Shown {
    std::string text;
    std::string title;
    UINT flags;
};

inline long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &info)) return -1;
    return (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

inline bool Exists(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Timer::setLive(false);
        SystemSeams().tickCount = [this] { return tick; };
        SystemSeams().messageBox = [this](HWND, const std::string& text, const std::string& title, UINT flags) {
            shown.push_back({text, title, flags});
            return answer ? answer(text) : IDOK;
        };
        SystemSeams().requestShutdown = [this] {
            ++shutdowns;
            return true;
        };
        for (const char* name : kEncoderVariables) SetEnvironmentVariableA(name, nullptr);
        SetEnvironmentVariableA("TEST_ENCODER_STEP_MS", "0");
    }

    void TearDown() override {
        // A job still running is ended, so no encoder outlives its test.
        for (int index = 0; window && index < EncoderPool::kMaxSlots; ++index) {
            EncoderProcess& process = window->Batch.pool().slot(index).Process;
            if (!process.started()) continue;
            process.terminate(0xFFFFFFFE);
            WaitForSingleObject(process.process(), 5000);
            ui::Application::instance().unwatch(process.process());
        }
        window.reset();
        for (const char* name : kEncoderVariables) SetEnvironmentVariableA(name, nullptr);
        ResetSystemSeams();
        ui::Timer::setLive(true);
    }

    MainWindow& Open(const ProgramProfile& profile, const std::string& encoder = kTestEncoder) {
        window = std::make_unique<MainWindow>(profile);
        window->FormCreate();
        window->EncoderPath->setText(encoder);
        return *window;
    }

    // Writes a WAV file of the given playing time below the temporary folder and queues it.
    std::string Queue(const std::string& relative, double seconds = 0.5) {
        const std::string path = temp.path(relative);
        EXPECT_TRUE(audio_files::WriteWav(path, seconds)) << path;
        window->DropFiles({path});
        return path;
    }

    // Pumps messages and watched handles until the condition holds; false
    // after 30 s of real time (a failing test, never a slow one).
    bool RunUntil(const std::function<bool()>& done) {
        ui::Application& application = ui::Application::instance();
        const ULONGLONG give_up = GetTickCount64() + 30000;
        while (!done()) {
            if (GetTickCount64() > give_up) return false;
            application.processMessages();
            if (!done()) application.waitForWork(20);
        }
        return true;
    }

    bool RunToIdle() {
        return RunUntil([this] { return !window->Batch.running(); });
    }

    std::string StatusOf(int row) const { return batch::Batch::StatusOf(window->Batch.job(row)); }
    TFileData& JobOf(int row) const { return window->Batch.job(row); }

    // Messages shown whose text is the given one.
    int CountShown(const std::string& text) const {
        int count = 0;
        for (const Shown& s : shown) count += s.text == text;
        return count;
    }

    static constexpr const char* kEncoderVariables[] = {"TEST_ENCODER_EXIT", "TEST_ENCODER_STEPS",
                                                        "TEST_ENCODER_STEP_MS", "TEST_ENCODER_HANG",
                                                        "TEST_ENCODER_WAIT_FOR", "TEST_ENCODER_LOG",
                                                        "TEST_ENCODER_BUSY"};

    uint32_t tick = 1000000;
    std::vector<Shown> shown;
    std::function<int(const std::string&)> answer;
    int shutdowns = 0;
    TempFolder temp{"engine"};
    std::unique_ptr<MainWindow> window;
};

}  // namespace engine_test
