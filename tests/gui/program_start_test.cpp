// The programs themselves, started under Wine with arguments: the window lists
// the supported files as queued, in command-line order; "-continue" without a
// job-list file ends at once.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "tests/gui/intake_fixtures.h"
#include "tests/support/started_program.h"

using namespace intake_test;

namespace {

using namespace started_program;

// The rows of the program's queue list once its window with the caption lists `expected` rows.
std::vector<std::vector<std::string>> WaitForRows(const StartedProgram& program, const char* caption,
                                                  std::size_t expected) {
    HWND window = WaitForWindow(program, caption);
    return window ? started_program::WaitForRows(program, window, expected) : std::vector<std::vector<std::string>>{};
}

TEST(ProgramStartTest, QuilletQueuesItsSupportedArgumentsInOrder) {
    TempTree tree;
    WriteWav(tree.path("Second Song.wav"));
    WriteWav(tree.path("first.wav"));
    WriteText(tree.path("notes.txt"));
    // Named in another letter case and relative to the program's folder: the
    // queue shows the stored names.
    StartedProgram quillet("quillet.exe", "\"second song.wav\" notes.txt FIRST.WAV", tree.root());
    ASSERT_TRUE(quillet.started());

    const auto rows = WaitForRows(quillet, "Quillet 0.99c", 2);
    const std::vector<std::vector<std::string>> expected = {{"Second Song", "Queued"}, {"first", "Queued"}};
    EXPECT_EQ(rows, expected);
}

TEST(ProgramStartTest, FendrelRefusesRatesItsEncoderCannotTake) {
    TempTree tree;
    WriteWav(tree.path("cd.wav"));  // 44100 Hz
    std::vector<uint8_t> low(44, 0);
    PutText(low, 0, "RIFF");
    PutText(low, 8, "WAVE");
    PutLittle(low, 22, 2, 2);
    PutLittle(low, 24, 22050, 4);
    PutLittle(low, 34, 16, 2);
    low.resize(44 + 88200, 0);
    WriteBytes(tree.path("low.wav"), low);

    StartedProgram fendrel("fendrel.exe", "low.wav cd.wav", tree.root());
    ASSERT_TRUE(fendrel.started());
    const auto rows = WaitForRows(fendrel, "Fendrel 2.99c", 1);
    const std::vector<std::vector<std::string>> expected = {{"cd", "Queued"}};
    EXPECT_EQ(rows, expected);
}

TEST(ProgramStartTest, ContinueWithoutAJobListEndsAtOnceWithoutAWindow) {
    TempTree tree;
    WriteWav(tree.path("song.wav"));
    const std::string jobList = std::string(TEST_BIN_DIR) + "\\quillet.dat";
    ASSERT_EQ(GetFileAttributesA(jobList.c_str()), INVALID_FILE_ATTRIBUTES) << "no job list may lie beside the program";

    StartedProgram quillet("quillet.exe", "song.wav -continue", tree.root());
    ASSERT_TRUE(quillet.started());
    EXPECT_EQ(quillet.exitCode(30000), 0u);
    EXPECT_EQ(WaitForWindow(quillet, "Quillet 0.99c", 0), nullptr);
}

}  // namespace
