// The console programs run as a user runs them: started with a command line,
// their output read from pipes, their exit code and their MP3 files checked.

#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <map>
#include <string>
#include <vector>

#include "settings/registry.h"
#include "tests/support/audio_files.h"
#include "tests/support/clean_registry.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sources.h"
#include "tests/support/temp_folder.h"
#include "programs/quillet/quillet_profile.h"

namespace {

// TEST_BIN_DIR is a string literal joined at compile time, so all four programs must stand in the
// one folder the build names there.
const std::string kQuilletc = TEST_BIN_DIR "\\quilletc.exe";
const std::string kFendrelc = TEST_BIN_DIR "\\fendrelc.exe";
const std::string kTestEncoder = TEST_BIN_DIR "\\test_encoder.exe";
const std::string kLame = TEST_BIN_DIR "\\lame.exe";

// Reads a pipe to its end on a thread of its own, so a full pipe never blocks the child.
class PipeReader {
public:
    // The pipe is created with both ends inheritable, then the read end is taken back out of
    // inheritance: the child gets the end it writes to and nothing else of this reader.
    PipeReader() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        CreatePipe(&read_, &write_, &inherit, 0);
        SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    }
    // The write end goes first: the thread's ReadFile ends when the last write handle is closed.
    // This also covers a program that never started, where no thread exists and both ends are
    // still open. The wait is bounded, so a stuck child cannot hang the test run here.
    ~PipeReader() {
        closeWriteEnd();
        if (thread_) {
            WaitForSingleObject(thread_, 10000);
            CloseHandle(thread_);
        }
        CloseHandle(read_);
    }
    HANDLE writeEnd() const { return write_; }
    // May be called more than once, as the handle is nulled. The parent has to drop its own copy
    // once the child has inherited one, or the pipe never reports its end.
    void closeWriteEnd() {
        if (write_) CloseHandle(write_);
        write_ = nullptr;
    }
    // The lambda captures nothing, so it converts to a thread procedure, and the object travels as
    // the thread's parameter. The reader must therefore stay at its address while the thread runs.
    // The thread alone touches text_ until text() has waited for it.
    void start() {
        thread_ = CreateThread(nullptr, 0, [](void* self) -> DWORD {
            auto* reader = static_cast<PipeReader*>(self);
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(reader->read_, buffer, sizeof buffer, &got, nullptr) && got > 0) reader->text_.append(buffer, got);
            return 0;
        }, this, 0, nullptr);
    }
    // Waits for the thread before handing out the text, so the caller sees what was written up to
    // the pipe's end. Later calls find no thread and return at once.
    const std::string& text() {
        if (thread_) {
            WaitForSingleObject(thread_, 30000);
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        return text_;
    }

private:
    HANDLE read_ = nullptr;
    HANDLE write_ = nullptr;
    HANDLE thread_ = nullptr;
    std::string text_;
};

// The exit code starts at a value that no test expects, so a program that could not be started is
// not taken for one that ended with 0, 1 or 2.
struct Ran {
    DWORD exitCode = 0xDEAD;
    std::string out;
    std::string err;
};

// Steers the programs from outside: settings through the registry, the test encoder's behaviour
// through environment variables that child processes inherit. Both outlive a test within this
// process, so they are cleared before and after each one.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        clean_registry::CleanAll();
        Clear();
        // Has to come after Clear(), which removes this variable too.
        SetEnvironmentVariableA("TEST_ENCODER_STEP_MS", "0");
    }
    void TearDown() override {
        Clear();
        clean_registry::CleanAll();
    }
    // A null value deletes the variable, so a child does not see it at all, which differs from
    // seeing it empty. A new TEST_ENCODER_ variable used by a test belongs in this list, or it
    // leaks into the tests after it.
    static void Clear() {
        for (const char* name : {"TEST_ENCODER_EXIT", "TEST_ENCODER_EXIT_IF", "TEST_ENCODER_HANG", "TEST_ENCODER_STEP_MS",
                                 "TEST_ENCODER_WAIT_FOR", "TEST_ENCODER_LOG", "TEST_ENCODER_MP3S"})
            SetEnvironmentVariableA(name, nullptr);
    }

    // Starts the program with the arguments (each quoted); onStarted runs while it does.
    // newConsole: the program gets a console of its own (its output still goes to the pipes).
    Ran Start(const std::string& program, const std::vector<std::string>& args,
              const std::function<void(const PROCESS_INFORMATION&)>& whileRunning = {}, bool newConsole = false) {
        // The quotes are put around the arguments without any escaping. An argument must hold no
        // quote itself and should not end in a backslash, which by the usual Windows parsing would
        // make the closing quote part of the text.
        std::string line = "\"" + program + "\"";
        for (const std::string& arg : args) line += " \"" + arg + "\"";
        PipeReader out, err;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // With this flag the child takes the three handles below as its standard ones, even when
        // it gets a console of its own.
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out.writeEnd();
        si.hStdError = err.writeEnd();
        si.hStdInput = nullptr;
        PROCESS_INFORMATION pi{};
        // CreateProcessW may write into the command line it is given, so it needs a buffer of its
        // own and not a constant.
        std::wstring wide = Widen(line);
        Ran run;
        // Handle inheritance must be on, or the write ends in the startup info mean nothing to the
        // child. The null environment passes on this process's variables, among them those set for
        // the test encoder.
        if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, newConsole ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW, nullptr, nullptr,
                            &si, &pi)) {
            ADD_FAILURE() << "could not start " << line << ": " << GetLastError();
            return run;
        }
        // Both copies are closed before the reading starts. If one stayed open here, its reader
        // would wait for more after the child had ended, and text() would run into its time limit.
        out.closeWriteEnd();
        err.closeWriteEnd();
        out.start();
        err.start();
        // Runs on the test's thread with both readers already draining the pipes, so the program
        // cannot stall on its output meanwhile. The 30 seconds below begin after it returns.
        if (whileRunning) whileRunning(pi);
        if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << line << " did not end";
            TerminateProcess(pi.hProcess, 99);
        }
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        // Read after the process has ended, so the text is complete and not a snapshot of a run in
        // progress.
        run.out = out.text();
        run.err = err.text();
        return run;
    }

    // Checks with EXPECT, since a gtest ASSERT cannot be used in a function that returns a value.
    // The path comes back even when the writing failed.
    std::string Wav(const std::string& relative, double seconds = 0.5) {
        const std::string path = temp.path(relative);
        EXPECT_TRUE(audio_files::WriteWav(path, seconds)) << path;
        return path;
    }
    // The ASSERT leaves this function alone: a failed write marks the test as failed, but its body
    // goes on. It writes any text value of a section, not just an encoder's path.
    static void UseEncoder(const std::string& section, const std::string& name, const std::string& path) {
        ASSERT_TRUE(registry::WriteString(section, name, path));
    }
    // The search moves on by one character, so overlapping matches count: "aa" is found twice in
    // "aaa".
    static int Count(const std::string& text, const std::string& what) {
        int count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    }

    TempFolder temp{"console"};
};

// True for a folder as well as for a file.
bool Exists(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// The test encoder's processes now running.
int EncodersRunning() {
    // The snapshot covers the processes of the whole machine, so encoders of another test run at
    // the same time count too. The -1 for a failed snapshot differs from the 0 the tests compare
    // with, so it fails them.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    int count = 0;
    for (bool more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        count += _wcsicmp(entry.szExeFile, L"test_encoder.exe") == 0;
    CloseHandle(snapshot);
    return count;
}

// A file without sound inside a folder is no error of the run: the exit code is 0 and the three
// others complete.
TEST_F(ConsoleTest, AFolderIsEncodedWithTwoParallelJobsAndNamesInAnyScriptPrintedAsUtf8) {
    UseEncoder("Quillet", "LamePath", kTestEncoder);
    temp.folder("album\\disc 2");
    Wav("album\\one.wav");
    Wav("album\\Сказка 雨の日.wav");
    Wav("album\\disc 2\\three.wav");
    temp.touch("album\\notes.wav");  // no sound: left out, named on stderr
    const Ran run = Start(kQuilletc, {"-j", "2", temp.path("album")});
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    // The status is printed with two spaces before the path. Counting it with them counts finished
    // jobs and not the word elsewhere.
    EXPECT_EQ(Count(run.out, "Completed  "), 3) << run.out;
    // The pipe's bytes are compared unconverted, so this holds only if the program writes the name
    // in the same encoding as the string here.
    EXPECT_NE(run.out.find("Completed  " + temp.path("album\\Сказка 雨の日.wav")), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("notes.wav"), std::string::npos) << run.err;
    for (const char* mp3 : {"album\\one.mp3", "album\\Сказка 雨の日.mp3", "album\\disc 2\\three.mp3"})
        EXPECT_TRUE(Exists(temp.path(mp3))) << mp3;
}

// Each case has one thing wrong and is otherwise usable, so the message can be tied to it. The
// reason must come on stderr with stdout left empty, which keeps piped output free of messages.
TEST_F(ConsoleTest, BadArgumentsAndMissingThingsExitWithTwoAndSayWhy) {
    UseEncoder("Quillet", "LamePath", kTestEncoder);
    const std::string wav = Wav("a.wav");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{temp.path("missing.wav")}, "not found: " + temp.path("missing.wav")},
        {{}, "No file or folder given."},
        {{"-b", "fast", wav}, "The bitrate must be a number"},
        {{"-m", "quad", wav}, "Unknown stereo mode \"quad\"; the modes are: Stereo, J stereo, MS stereo, Mono."},
        {{"-j", "17", wav}, "The parallel jobs must be \"auto\" or a number from 1 to 16"},
        {{"--replaygain", "loud", wav}, "The ReplayGain mode must be \"track\" or \"album\", not \"loud\"."},
        {{"--frobnicate", wav}, "Unknown option --frobnicate."},
        {{temp.folder("empty")}, "nothing to do."},
    };
    for (const auto& c : cases) {
        const Ran run = Start(kQuilletc, c.args);
        EXPECT_EQ(run.exitCode, 2u) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    EXPECT_FALSE(Exists(temp.path("a.mp3"))) << "nothing was encoded";

    // The arguments are valid this time and the saved encoder path leads nowhere, so the run gets
    // past the command line and fails on the encoder.
    UseEncoder("Quillet", "LamePath", temp.path("nowhere\\lame.exe"));
    const Ran noEncoder = Start(kQuilletc, {wav});
    EXPECT_EQ(noEncoder.exitCode, 2u);
    EXPECT_NE(noEncoder.err.find("Lame not found"), std::string::npos) << noEncoder.err;

    // Help that was asked for is a success: exit code 0 and the text on stdout, unlike the
    // refusals above.
    const Ran help = Start(kFendrelc, {"--help"});
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_NE(help.out.find("Usage: fendrelc [options] FILE|FOLDER"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("--params"), std::string::npos) << "BladeEnc takes no free parameters";
}

// An exit code other than 1 ends the batch. The failing file is given first, so the missing
// good.mp3 shows that the second job was not begun. The next test has the same set-up with exit
// code 1, after which the batch goes on.
TEST_F(ConsoleTest, AFailingEncoderExitsWithOneAndTheOtherJobsStayUnencoded) {
    UseEncoder("Quillet", "LamePath", kTestEncoder);
    Wav("bad.wav");
    Wav("good.wav");
    SetEnvironmentVariableA("TEST_ENCODER_EXIT", "5");
    SetEnvironmentVariableA("TEST_ENCODER_EXIT_IF", "bad");
    const Ran run = Start(kQuilletc, {temp.path("bad.wav"), temp.path("good.wav")});
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.out.find("Failed: exit code 5  " + temp.path("bad.wav")), std::string::npos) << run.out;
    EXPECT_FALSE(Exists(temp.path("good.mp3"))) << "a failure starts no further job, as in the window";
}

TEST_F(ConsoleTest, AHaltFailsItsJobAloneItsPartialMp3GoesAndTheBatchGoesOn) {
    UseEncoder("Quillet", "LamePath", kTestEncoder);
    Wav("bad.wav");
    Wav("good.wav");
    SetEnvironmentVariableA("TEST_ENCODER_EXIT", "1");  // LAME's halt
    SetEnvironmentVariableA("TEST_ENCODER_EXIT_IF", "bad");
    const Ran run = Start(kQuilletc, {temp.path("bad.wav"), temp.path("good.wav")});
    // One failed job is enough for exit code 1, even though the other one completed.
    EXPECT_EQ(run.exitCode, 1u) << run.out;
    EXPECT_NE(run.out.find("Failed: Lame halted  " + temp.path("bad.wav")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Completed  " + temp.path("good.wav")), std::string::npos) << run.out;
    EXPECT_FALSE(Exists(temp.path("bad.mp3"))) << "its partial MP3 is removed";
    EXPECT_TRUE(Exists(temp.path("good.mp3")));
}

// The byte offsets of the frames of a constant-bitrate MPEG-1 layer III file.
std::vector<size_t> FrameOffsets(const std::string& mp3) {
    // In kbit/s, indexed by the upper four bits of a header's third byte. The zeros at 0 and 15
    // mark values without a usable rate, where the walk stops.
    static const int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kRates[4] = {44100, 48000, 32000, 0};
    std::vector<size_t> offsets;
    // Goes from header to header by the computed lengths and stops at the first position that does
    // not look like one. The last offset may belong to a frame whose bytes are cut short, as the
    // body's presence is not checked.
    for (size_t at = 0; at + 4 <= mp3.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(mp3.data() + at);
        const int bitrate = kBitrates[p[2] >> 4];
        const int rate = kRates[(p[2] >> 2) & 3];
        if (p[0] != 0xFF || bitrate == 0 || rate == 0) break;
        offsets.push_back(at);
        // Whole-number division, then the padding bit. With a third byte of 0x90 this is 144 * 128
        // * 1000 / 44100 = 417 bytes; with 0x92 the padding bit is set and it is 418.
        at += static_cast<size_t>(144 * bitrate * 1000 / rate + ((p[2] >> 1) & 1));
    }
    return offsets;
}

TEST_F(ConsoleTest, EachBadMp3FailsWithItsReasonAndIsRemovedWhileTheOthersComplete) {
    // A real MP3 of the source by our LAME, and its damaged copies, which
    // the test encoder hands back as what it wrote for each source.
    temp.folder("made");
    temp.folder("batch");
    const std::string copies = temp.folder("copies");
    const std::string source = temp.path("made\\source.wav");
    ASSERT_TRUE(audio_files::WriteWav(source, 2.0, 440));
    ASSERT_EQ(Start(kLame, {"--quiet", "-b", "128", source, temp.path("made\\source.mp3")}).exitCode, 0u);
    const std::string mp3 = sources::ReadAll(temp.path("made\\source.mp3"));
    const std::vector<size_t> frames = FrameOffsets(mp3);
    // Guards the indexes 10 and 20 used below. Two seconds at 44.1 kHz give about 76 frames of
    // 1152 samples.
    ASSERT_GT(frames.size(), 40u);
    std::string flipped = mp3;
    // 100 bytes into the frame is past its header, so the frame lengths still add up and only the
    // content is wrong. XOR with a value other than zero is sure to change the byte.
    flipped[frames[20] + 100] = static_cast<char>(flipped[frames[20] + 100] ^ 0x5A);
    // "cut" ends wherever three fifths of the size fall, while "fewer" ends exactly between two
    // frames and lacks just the last one. "inside" is complete but has the first 100 bytes of
    // another frame after it, a frame that begins and does not finish.
    const struct {
        std::string name;
        std::string bytes;  // empty: the test encoder's own output (zeros)
        std::string line;
    } cases[] = {
        {"whole", mp3, "Completed  "},
        {"cut", mp3.substr(0, mp3.size() * 3 / 5), "Failed: MP3 too short  "},
        {"flipped", flipped, "Failed: MP3 damaged  "},
        {"fewer", mp3.substr(0, frames.back()), "Failed: MP3 too short  "},
        {"zeros", "", "Failed: MP3 damaged  "},
        {"inside", mp3 + mp3.substr(frames[10], 100), "Failed: MP3 damaged  "},
    };
    // The check is asked for explicitly, because with an encoder other than the lame.exe beside
    // the program it is off by default.
    std::vector<std::string> args = {"--verify", "-j", "2"};
    for (const auto& c : cases) {
        args.push_back(temp.path("batch\\" + c.name + ".wav"));
        ASSERT_TRUE(CopyFileW(Widen(source).c_str(), Widen(args.back()).c_str(), FALSE));
        // For "zeros" no file is laid out, so the test encoder falls back to its own output.
        if (!c.bytes.empty()) sources::WriteBytes(copies + "\\" + c.name + ".mp3", c.bytes);
    }
    UseEncoder("Quillet", "LamePath", kTestEncoder);
    SetEnvironmentVariableA("TEST_ENCODER_MP3S", copies.c_str());
    const Ran run = Start(kQuilletc, args);
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    for (const auto& c : cases) {
        EXPECT_NE(run.out.find(c.line + temp.path("batch\\" + c.name + ".wav")), std::string::npos)
            << c.name << ":\n" << run.out;
        // The one comparison covers both directions: "whole" must have kept its MP3, and every
        // other case must have lost it.
        EXPECT_EQ(Exists(temp.path("batch\\" + c.name + ".mp3")), c.name == "whole")
            << c.name << ": a failed job's MP3 is removed";
    }
}

TEST_F(ConsoleTest, CtrlCStopsTheEncodersHandlesTheirPartialMp3sAndExitsWithOne) {
    UseEncoder("Quillet", "LamePath", kTestEncoder);
    ASSERT_TRUE(registry::WriteString("Quillet", "DeleteBad", "1"));  // "File delete": a stopped job's MP3 goes
    Wav("one.wav");
    Wav("two.wav");
    SetEnvironmentVariableA("TEST_ENCODER_HANG", "1");
    // An encoder left over from earlier would spoil the count at the end, so the test does not
    // start with one running.
    ASSERT_EQ(EncodersRunning(), 0);
    // The program gets its own console here because Ctrl+C reaches every process on a console. On
    // a shared one it would also hit whatever started the tests.
    const Ran run = Start(kQuilletc, {"-j", "2", temp.path("one.wav"), temp.path("two.wav")},
                          [&](const PROCESS_INFORMATION& pi) {
                              // Both encoders have written their first step.
                              for (int i = 0; i < 3000 && !(Exists(temp.path("one.mp3")) && Exists(temp.path("two.mp3"))); ++i)
                                  Sleep(10);
                              // Ctrl+C as typed on the program's console: the test joins
                              // that console for the moment, itself deaf to the key.
                              FreeConsole();
                              // A process can be attached to one console at a time, hence the
                              // FreeConsole before this. The attempts are repeated for up to three
                              // seconds.
                              for (int i = 0; i < 300 && !AttachConsole(pi.dwProcessId); ++i) Sleep(10);
                              // Must precede the event: the test is on that console now and would
                              // be ended by its own Ctrl+C.
                              SetConsoleCtrlHandler(nullptr, TRUE);
                              // Group 0 addresses all processes that share the console, not the
                              // program alone.
                              EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
                              FreeConsole();
                          },
                          true);
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    EXPECT_EQ(Count(run.out, "Stopped  "), 2) << run.out;
    EXPECT_FALSE(Exists(temp.path("one.mp3")));
    EXPECT_FALSE(Exists(temp.path("two.mp3")));
    EXPECT_EQ(EncodersRunning(), 0) << "no encoder is left";
}

}  // namespace

namespace engine_test {
namespace {

// The same job with the same settings from the window and from the console.
TEST_F(EngineTest, TheConsoleMp3EqualsTheWindowsByteForByte) {
    clean_registry::CleanAll();
    MainWindow& w = Open(QuilletProfile(), kLame);
    const std::string wav = temp.path("tone.wav");
    ASSERT_TRUE(audio_files::WriteWav(wav, 2.0, 440));
    window->DropFiles({wav});
    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    // rfind with position 0 can match only at the start, so this tests that the status begins with
    // "Completed".
    ASSERT_EQ(StatusOf(0).rfind("Completed", 0), 0u) << StatusOf(0);

    // The window was handed the encoder by Open; the console program looks it up in the registry,
    // so it is saved there for the second run.
    ASSERT_TRUE(registry::WriteString("Quillet", "LamePath", kLame));
    temp.folder("console");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The window's MP3 beside the source is no reason to keep the job back: the console writes into its target folder.
    std::string command = "\"" TEST_BIN_DIR "\\quilletc.exe\" -o \"";
    command += temp.path("console");
    command += "\" \"";
    command += wav;
    command += "\"";
    std::wstring line = Widen(command);
    // No pipes are needed, since the exit code and the file are what is checked; handles are
    // therefore not inherited.
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
    // Done before the comparisons, because a failing ASSERT below would leave the test without
    // reaching it.
    clean_registry::CleanAll();

    // Gives an empty string for a file that cannot be opened.
    auto bytes = [](const std::string& path) {
        std::string content;
        const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return content;
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
        CloseHandle(file);
        return content;
    };
    const std::string fromWindow = bytes(temp.path("tone.mp3"));
    const std::string fromConsole = bytes(temp.path("console\\tone.mp3"));
    // Two missing files would both read as empty and so be equal; the least size rules that out.
    ASSERT_GT(fromWindow.size(), 10000u);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the binary
    // contents.
    EXPECT_TRUE(fromWindow == fromConsole) << fromWindow.size() << " / " << fromConsole.size();
}

}  // namespace
}  // namespace engine_test

namespace {

TEST_F(ConsoleTest, FendrelcTakesItsOwnSettingsAndMovesAnOldEncodersMp3IntoTheTargetFolder) {
    UseEncoder("Fendrel", "BladePath", kTestEncoder);  // no version banner: an encoder that writes beside the source
    // The target folder comes from Fendrel's saved settings here, not from the command line.
    ASSERT_TRUE(registry::WriteString("Fendrel", "Output", temp.folder("target")));
    const std::string wav = Wav("song.wav");
    const Ran run = Start(kFendrelc, {"-m", "mono", wav});
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(Exists(temp.path("target\\song.mp3"))) << run.out;
    // The MP3 is moved, not copied: nothing stays beside the source.
    EXPECT_FALSE(Exists(temp.path("song.mp3")));
}

}  // namespace

namespace {

TEST_F(ConsoleTest, AnMp3ThereAlreadyIsKeptUnlessOverwriteIsGiven) {
    UseEncoder("Quillet", "LamePath", kTestEncoder);
    const std::string wav = Wav("song.wav");
    const std::string mp3 = temp.touch("song.mp3");  // empty: any encoding makes it grow
    // Keeping an existing MP3 is no failure: exit code 0, with the status line saying why nothing
    // was encoded.
    const Ran kept = Start(kQuilletc, {wav});
    EXPECT_EQ(kept.exitCode, 0u) << kept.err;
    EXPECT_NE(kept.out.find("Kept (its MP3 is there already)  " + wav), std::string::npos) << kept.out;
    EXPECT_EQ(engine_test::FileSize(mp3), 0);

    const Ran replaced = Start(kQuilletc, {"--overwrite", wav});
    EXPECT_EQ(replaced.exitCode, 0u) << replaced.err;
    EXPECT_NE(replaced.out.find("Completed  " + wav), std::string::npos) << replaced.out;
    EXPECT_GT(engine_test::FileSize(mp3), 0);
}

}  // namespace

namespace {

TEST_F(ConsoleTest, TheNamesTheVbrQualityAndADryRunComeFromTheCommandLine) {
    UseEncoder("Quillet", "LamePath", kTestEncoder);
    const std::string log = temp.path("runs.log");
    SetEnvironmentVariableW(L"TEST_ENCODER_LOG", Widen(log).c_str());
    temp.folder("A");
    temp.folder("B");
    Wav("A\\01.wav");
    Wav("B\\01.wav");
    const std::string out = temp.path("out");

    // The listing: each source and its MP3, the later one on a name with " (2)"; nothing made.
    const Ran dry = Start(kQuilletc, {"--dry-run", "-V", "2", "-o", out, temp.path("A"), temp.path("B")});
    EXPECT_EQ(dry.exitCode, 0u) << dry.out << dry.err;
    // The whole output is compared, so the order of the folders, the separator and the absence of
    // any further line are all checked. Both sources would become 01.mp3 in the one target folder,
    // and the second gives way.
    EXPECT_EQ(dry.out, temp.path("A\\01.wav") + "  ->  " + out + "\\01.mp3\n" + temp.path("B\\01.wav") + "  ->  " + out +
                           "\\01 (2).mp3\n");
    // A dry run must not even create the target folder.
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(Exists(log)) << "no encoder ran";

    // The bracketed artist part leaves nothing behind in the expected names, not even the space
    // before it.
    const Ran run = Start(kQuilletc, {"-V", "2", "-n", "%filename% [%artist%]", "-o", out, temp.path("A"), temp.path("B")});
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(Exists(out + "\\01.mp3"));
    EXPECT_TRUE(Exists(out + "\\01 (2).mp3"));
    EXPECT_EQ(Count(sources::ReadAll(log), "-v -V 2"), 2) << sources::ReadAll(log);
    // Kept as the state to compare with after the refused runs, since the log already holds the
    // two encodings.
    const std::string logOfRun = sources::ReadAll(log);

    // 32 folders below a target folder of some 230 characters: no name fits.
    std::string deep;
    for (int i = 0; i < 32; ++i) deep += "%artist%\\";
    // Comes to 231 characters whatever the temporary folder's length: with an out of 60, 60 + 1 +
    // 170. It needs out to be no longer than 230, as the subtraction is unsigned and would wrap.
    const std::string longTarget = out + "\\" + std::string(230 - out.size(), 'x');
    const struct {
        std::string program;
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {kQuilletc, {"-n", deep + "%title%", "-o", longTarget, temp.path("A")},
         "folders leave no room for the MP3's name"},
        {kQuilletc, {"-V", "10", out}, "The VBR quality must be a number from 0 to 9, not \"10\"."},
        {kQuilletc, {"-n", "%artist%\\%tilte%", out}, "unknown field: %tilte%"},
        {kQuilletc, {"--names", "[%disc%", out}, "A \"[\" has no \"]\" after it."},
        {kFendrelc, {"-V", "2", out}, "Unknown option -V."},
    };
    for (const auto& c : refused) {
        const Ran bad = Start(c.program, c.args);
        EXPECT_EQ(bad.exitCode, 2u) << c.message;
        EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
    }
    EXPECT_EQ(sources::ReadAll(log), logOfRun) << "a refused run encodes nothing";
}

}  // namespace

namespace {

TEST_F(ConsoleTest, AFolderWalkLeavesOutOnlyTheMp3AJobOfTheBatchWritesAndSaysSo) {
    UseEncoder("Quillet", "LamePath", kTestEncoder);
    temp.folder("walked");
    const std::string wav = Wav("walked\\song.wav");
    const std::string mp3 = temp.path("walked\\song.mp3");
    // Made by the real LAME so that the MP3 is a playable source in its own right. Its absence
    // from the list can then only come from the rule under test.
    ASSERT_EQ(sources::RunAndWait("\"" + kLame + "\" --quiet \"" + wav + "\" \"" + mp3 + "\""), 0);
    const std::string out = temp.path("out");
    const std::string leftOut = "Not included (the MP3 that " + wav + " is encoded to): " + mp3 + "\n";
    const struct {
        const char* what;
        std::vector<std::string> options;
        bool mp3Queued;
    } cases[] = {
        {"beside its source, the MP3 is the WAV's own", {}, false},
        {"with a target folder elsewhere it is nobody's", {"-o", out}, true},
        {"with a pattern the WAV's MP3 has another name", {"-n", "%filename% (new)"}, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--dry-run"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(temp.path("walked"));
        const Ran run = Start(kQuilletc, args);
        EXPECT_EQ(run.exitCode, 0u) << c.what << ": " << run.err;
        EXPECT_NE(run.out.find(wav + "  ->  "), std::string::npos) << c.what << ": " << run.out;
        // The MP3's path also ends the WAV's line when it is the target. With the arrow after it,
        // it is found only as a source.
        EXPECT_EQ(run.out.find(mp3 + "  ->  ") != std::string::npos, c.mp3Queued) << c.what << ": " << run.out;
        // Exact on both sides: one message when the MP3 is left out, and an empty stderr when it
        // is queued.
        EXPECT_EQ(run.err, c.mp3Queued ? "" : leftOut) << c.what;
    }
}

}  // namespace

namespace {

TEST_F(ConsoleTest, EachMp3IsCheckedWithTheLameBesideTheProgramUnlessAnotherEncoderOrASavedValueSaysOtherwise) {
    // A program folder of its own whose lame.exe is the test encoder: its
    // MP3 of zeros fails a check, and completes without one.
    const std::string program = temp.folder("program");
    // The program loads these from its own folder, so the copy needs them beside it to run apart
    // from the build folder.
    for (const char* file : {"quilletc.exe", "sourcedec.exe", "libmpg123-0.dll", "avformat-59.dll", "avcodec-59.dll",
                             "avutil-57.dll", "swresample-4.dll"})
        ASSERT_TRUE(CopyFileW(Widen(TEST_BIN_DIR "\\" + std::string(file)).c_str(), Widen(program + "\\" + file).c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(Widen(kTestEncoder).c_str(), Widen(program + "\\lame.exe").c_str(), FALSE));
    const std::string wav = Wav("song.wav");
    const struct {
        const char* what;
        std::map<std::string, std::string> saved;
        std::string line;
    } cases[] = {
        {"nothing saved: the lame.exe beside it, checked", {}, "Failed: MP3 damaged  "},
        {"a saved 0", {{"Verify", "0"}}, "Completed  "},
        {"another encoder", {{"LamePath", kTestEncoder}}, "Completed  "},
        {"a saved 1 with another encoder", {{"Verify", "1"}, {"LamePath", kTestEncoder}}, "Failed: MP3 damaged  "},
    };
    // The default "Lame.exe" is looked for in the current folder first: the program's own, here too.
    wchar_t former[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, former);
    // The child inherits the current folder, as Start names none.
    SetCurrentDirectoryW(Widen(program).c_str());
    for (const auto& c : cases) {
        // Each case starts from an empty registry, or the values saved by the one before would
        // still hold.
        clean_registry::CleanAll();
        for (const auto& [name, text] : c.saved) UseEncoder("Quillet", name, text);
        // An MP3 left by the previous case would make the program keep it and skip the encoding.
        DeleteFileW(Widen(temp.path("song.mp3")).c_str());
        const Ran run = Start(program + "\\quilletc.exe", {wav});
        EXPECT_NE(run.out.find(c.line + wav), std::string::npos) << c.what << ":\n" << run.out << run.err;
    }
    // Also frees the program folder for removal: Windows does not delete a folder that is a
    // process's current one.
    SetCurrentDirectoryW(former);
}

}  // namespace
