// Compressed sources in the window: a source that breaks while it is decoded
// fails its own row with the reason, the batch goes on and its end says how
// many jobs failed; Pause, Stop and the hung-encoder watch take the decoder
// with its encoder.

#include "tests/support/engine_fixture.h"

#include "programs/quillet/quillet_profile.h"

namespace engine_test {
namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// A FLAC file whose STREAMINFO promises a second of CD audio, followed by no
// frame at all: the probe takes it, the decoder finds the stream broken.
std::string BrokenFlac() {
    std::string bytes = "fLaC";
    bytes += '\x80';
    bytes += std::string("\x00\x00\x22", 3);
    const uint8_t info[34] = {0x10, 0x00, 0x10, 0x00, 0, 0, 0, 0, 0, 0,
                              0x0A, 0xC4, 0x42, 0xF0, 0x00, 0x00, 0xAC, 0x44};  // 44100 Hz, 2 ch, 16 bits, 44100 frames
    bytes.append(reinterpret_cast<const char*>(info), sizeof info);
    for (int i = 0; i < 4000; ++i) bytes += static_cast<char>((i * 7919) & 0xFF);
    return bytes;
}

int RunAndWait(std::string commandLine) {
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

TEST_F(EngineTest, ABrokenSourceFailsItsOwnRowAndTheBatchEndSaysHowManyFailed) {
    MainWindow& w = Open(QuilletProfile());
    WriteBytes(temp.path("broken.flac"), BrokenFlac());
    w.DropFiles({temp.path("broken.flac")});
    Queue("fine.wav");
    ASSERT_EQ(w.Queue->count(), 2);
    EXPECT_TRUE(JobOf(0).Wave.Decoded);
    EXPECT_TRUE(shown.empty()) << "its header is readable: it is queued";

    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(StatusOf(0).rfind("Failed: source ", 0), 0u) << StatusOf(0);
    EXPECT_EQ(JobOf(0).State, JobState::Failed);
    EXPECT_EQ(StatusOf(1).rfind("Completed", 0), 0u) << "the batch went on: " << StatusOf(1);
    EXPECT_FALSE(Exists(temp.path("broken.mp3"))) << "no partial MP3";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "1 job failed: its source could not be decoded.");
    EXPECT_EQ(shown[0].title, "Warning");

    // Reset queues the failed job again.
    w.Encode->click();
    EXPECT_EQ(StatusOf(0), "Queued");
}

TEST_F(EngineTest, ADecoderAndItsEncoderFoundHungAreBothEnded) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    ASSERT_TRUE(audio_files::WriteWav(temp.path("tone.wav"), 3.0, 440));
    ASSERT_EQ(RunAndWait("\"" + kLame + "\" --quiet \"" + temp.path("tone.wav") + "\" \"" + temp.path("song.mp3") + "\""), 0);
    w.DropFiles({temp.path("song.mp3")});
    ASSERT_EQ(w.Queue->count(), 1);
    w.Encode->click();
    ASSERT_TRUE(w.NowEncoding.Decoder.started());
    ASSERT_TRUE(w.NowEncoding.Process.started());
    // Both held where they are: neither works nor writes any more.
    w.NowEncoding.Decoder.suspend();
    w.NowEncoding.Process.suspend();
    const HANDLE decoder = w.NowEncoding.Decoder.process();
    HANDLE kept = nullptr;
    DuplicateHandle(GetCurrentProcess(), decoder, GetCurrentProcess(), &kept, SYNCHRONIZE, FALSE, 0);

    w.Timer->fire();
    tick += 120000;
    w.Timer->fire();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("song.mp3"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("had not grown for two minutes"), std::string::npos);
    EXPECT_EQ(StatusOf(0), "Queued");
    EXPECT_EQ(WaitForSingleObject(kept, 10000), static_cast<DWORD>(WAIT_OBJECT_0)) << "the decoder is ended too";
    CloseHandle(kept);
    EXPECT_FALSE(w.NowEncoding.Decoder.started());
    EXPECT_TRUE(Exists(temp.path("song.mp3"))) << "the source is untouched";
}

// The suspend count of a process's main thread, read by suspending it once more.
DWORD SuspendCount(const EncoderProcess& process) {
    const DWORD count = SuspendThread(process.thread());
    ResumeThread(process.thread());
    return count;
}

TEST_F(EngineTest, PauseHoldsTheDecoderWithItsEncoderAndStopEndsBoth) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    ASSERT_TRUE(audio_files::WriteWav(temp.path("long.wav"), 20.0, 440));
    ASSERT_EQ(RunAndWait("\"" + kLame + "\" --quiet \"" + temp.path("long.wav") + "\" \"" + temp.path("long.mp3") + "\""), 0);
    w.DropFiles({temp.path("long.mp3")});
    w.Encode->click();
    ASSERT_TRUE(w.NowEncoding.Decoder.started());
    w.Pause->click();
    EXPECT_EQ(SuspendCount(w.NowEncoding.Decoder), 1u);
    EXPECT_EQ(SuspendCount(w.NowEncoding.Process), 1u);
    w.Pause->click();
    EXPECT_EQ(SuspendCount(w.NowEncoding.Decoder), 0u);
    EXPECT_EQ(SuspendCount(w.NowEncoding.Process), 0u);
    // Stopped while paused, so that the job cannot end by itself first.
    w.Pause->click();

    HANDLE decoder = nullptr;
    DuplicateHandle(GetCurrentProcess(), w.NowEncoding.Decoder.process(), GetCurrentProcess(), &decoder, SYNCHRONIZE,
                    FALSE, 0);
    answer = [](const std::string&) { return IDYES; };
    w.Stop->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(WaitForSingleObject(decoder, 10000), static_cast<DWORD>(WAIT_OBJECT_0)) << "the decoder is ended too";
    CloseHandle(decoder);
    EXPECT_EQ(StatusOf(0), "Queued");
}

}  // namespace
}  // namespace engine_test
