// Names in any script reach the encoder: quillet hands LAME the names as they
// are (a wide command line); fendrel hands BladeEnc, which reads its command
// line in the ANSI code page, the short forms where a name does not fit that
// code page (the refusal where none exists: tests/unit/encoder_names_test.cpp).

#include <gtest/gtest.h>

#include "utils/utf8.h"
#include "utils/wide_calls.h"
#include "id3/tag_file.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/unicode_names.h"

using namespace engine_test;

namespace {

std::string ReadLog(const std::string& path) {
    std::string bytes;
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

TEST_F(EngineTest, QuilletHandsTheEncoderEveryNameAsItIsAndTheMp3KeepsIt) {
    MainWindow& w = Open(QuilletProfile());
    const std::string log = temp.path("runs.log");
    SetEnvironmentVariableW(L"TEST_ENCODER_LOG", Widen(log).c_str());
    temp.folder("\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0");  // Папка: a folder of its own name too
    for (const auto& name : unicode_names::Names()) Queue("\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0\\" + name.stem + ".wav");
    ASSERT_EQ(w.Queue->count(), static_cast<int>(unicode_names::Names().size()));

    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0].text);
    const std::string runs = ReadLog(log);
    for (int row = 0; row < w.Queue->count(); ++row) {
        const auto& name = unicode_names::Names()[static_cast<std::size_t>(row)];
        SCOPED_TRACE(name.what);
        EXPECT_EQ(w.Queue->text(row, 0), name.stem);
        EXPECT_EQ(StatusOf(row), "Completed in 00:00:00");
        EXPECT_NE(runs.find("\"" + JobOf(row).Wave.Path + "\""), std::string::npos) << runs;
        const std::string mp3 = temp.path("\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0\\" + name.stem + ".mp3");
        EXPECT_EQ(JobOf(row).Mp3.Path, mp3);
        EXPECT_GT(FileSize(mp3), 0);
    }
}

TEST_F(EngineTest, RealLameEncodesANonAsciiNameIntoAnMp3OfTheSameNameWithBothTags) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    w.WritesId3v2 = true;
    const std::string stem = "\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0 \xE9\x9B\xA8 \xF0\x9F\x8E\xB5";  // Сказка 雨 🎵
    ASSERT_TRUE(audio_files::WriteWav(temp.path(stem + ".wav"), 1.0, 440));
    w.DropFiles({temp.path(stem + ".wav")});
    ASSERT_EQ(w.Queue->count(), 1);
    JobOf(0).Tag.Present = true;
    JobOf(0).Tag.Title = std::string("\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0");
    JobOf(0).Tag.Genre = -1;

    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    ASSERT_TRUE(shown.empty()) << shown.front().text;
    EXPECT_EQ(StatusOf(0).rfind("Completed in ", 0), 0u) << StatusOf(0);
    const std::string mp3 = ReadLog(temp.path(stem + ".mp3"));
    const std::string v2 = Id3v2Bytes(JobOf(0).Tag);
    const auto v1 = TagBytes(JobOf(0).Tag);
    ASSERT_GT(mp3.size(), v2.size() + 128 + 1000) << "LAME wrote the MP3 beside its source, under the same name";
    EXPECT_EQ(mp3.substr(0, v2.size()), v2);
    EXPECT_EQ(mp3.substr(mp3.size() - 128), std::string(v1.begin(), v1.end()));
    EXPECT_EQ(mp3.substr(mp3.size() - 125, 6), "??????") << "the ID3v1 title in Latin-1";
}

TEST_F(EngineTest, FendrelGivesBladeEncShortNamesWhereTheCodePageCannotWriteTheName) {
    MainWindow& w = Open(FendrelProfile());
    const std::string log = temp.path("runs.log");
    SetEnvironmentVariableW(L"TEST_ENCODER_LOG", Widen(log).c_str());
    const std::string plain = Queue("plain.wav");
    const std::string cyrillic = Queue("\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0.wav");  // Сказка.wav

    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0].text);
    const std::string runs = ReadLog(log);
    // A name the code page writes goes as it is, alone.
    EXPECT_NE(runs.find(" \"" + plain + "\"\n"), std::string::npos) << runs;
    // The other goes by the short names of the source and of the output file made for it.
    const std::string output = temp.path("\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0.mp3");
    const std::string shortSource = ShortPathName(cyrillic);
    const std::string shortOutput = ShortPathName(output);
    ASSERT_TRUE(ToCodePage(shortSource, SystemAnsiCodePage())) << "the volume has short names";
    EXPECT_NE(runs.find(" \"" + shortSource + "\" \"" + shortOutput + "\"\n"), std::string::npos) << runs;
    EXPECT_EQ(runs.find("\xD0\xA1"), std::string::npos) << "no name BladeEnc could not read";
    EXPECT_EQ(StatusOf(1), "Completed in 00:00:00");
    EXPECT_EQ(JobOf(1).Mp3.Path, output);
    EXPECT_GT(FileSize(output), 0);
}

}  // namespace
