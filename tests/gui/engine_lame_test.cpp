// One batch with the real LAME encoder (the lame.exe that ships beside quillet):
// real audio in, an MP3 out that LAME itself decodes again, ending with the
// job's 128-byte tag.

#include "tests/support/engine_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "programs/quillet/quillet_profile.h"

namespace engine_test {
namespace {

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs a program to its end; its exit code, or -1 when it could not start.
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

TEST_F(EngineTest, RealLameEncodesABatchIntoMp3FilesThatDecodeAndCarryTheirTags) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    const std::string wav = temp.path("tone.wav");
    ASSERT_TRUE(audio_files::WriteWav(wav, 2.0, 440));
    w.DropFiles({wav});
    const std::string wav2 = temp.path("tone2.wav");
    ASSERT_TRUE(audio_files::WriteWav(wav2, 1.0, 660, 1, 22050));
    w.DropFiles({wav2});
    ASSERT_EQ(w.Queue->count(), 2);
    TFileData& job = JobOf(0);
    job.Tag.Present = true;
    job.Tag.Title = std::string("Tone");
    job.Tag.Artist = std::string("Engine test");
    job.Tag.Year = std::string("2026");
    job.Tag.Genre = -1;

    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    ASSERT_TRUE(shown.empty()) << shown.front().text;
    EXPECT_EQ(StatusOf(0).rfind("Completed in ", 0), 0u) << StatusOf(0);
    EXPECT_EQ(StatusOf(1).rfind("Completed in ", 0), 0u) << StatusOf(1);
    EXPECT_EQ(w.Encode->caption(), "Reset");

    const std::vector<char> mp3 = ReadAll(temp.path("tone.mp3"));
    ASSERT_GT(mp3.size(), 128u + 1000u);
    const char* tag = mp3.data() + mp3.size() - 128;
    EXPECT_EQ(std::string(tag, 3), "TAG");
    EXPECT_EQ(std::string(tag + 3, 5), std::string("Tone\0", 5));
    EXPECT_EQ(std::string(tag + 33, 11), "Engine test");
    EXPECT_EQ(std::string(tag + 93, 4), "2026");

    // LAME reads the file back into about two seconds of 16-bit stereo sound.
    const std::string decoded = temp.path("decoded.wav");
    ASSERT_EQ(RunAndWait("\"" + kLame + "\" --quiet --decode \"" + temp.path("tone.mp3") + "\" \"" + decoded +
                         "\""),
              0);
    const std::vector<char> pcm = ReadAll(decoded);
    ASSERT_GT(pcm.size(), 44u);
    EXPECT_EQ(std::string(pcm.data(), 4), "RIFF");
    EXPECT_GT(pcm.size(), 2 * 176400u * 9 / 10);
    EXPECT_LT(pcm.size(), 2 * 176400u * 12 / 10);

    const std::vector<char> untagged = ReadAll(temp.path("tone2.mp3"));
    ASSERT_GT(untagged.size(), 128u);
    EXPECT_NE(std::string(untagged.data() + untagged.size() - 128, 3), "TAG") << "no tag assigned, none written";
}

}  // namespace
}  // namespace engine_test
