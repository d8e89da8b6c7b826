// The real program closed and started again keeps its settings, its window
// position and its unfinished jobs with their options and tags.

#include <gtest/gtest.h>

#include "settings/job_list.h"
#include "settings/registry.h"
#include "tests/gui/intake_fixtures.h"
#include "tests/support/clean_registry.h"
#include "tests/support/started_program.h"

using namespace intake_test;
using namespace started_program;

namespace {

// Runs the built executables as processes of their own and works them from outside through window
// messages. What an earlier session would have left is put into the registry and the job-list file
// before a start; what the session saved is read back once the process has ended. Each test then
// starts the program a second time to see that the state lasts, or that a one-time step is not
// repeated.
const std::string kJobList = std::string(TEST_BIN_DIR) + "\\quillet.dat";

std::string ReadAll(const std::string& path) {
    std::string bytes;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

class RestartTest : public ::testing::Test {
protected:
    // The list lies in the folder of the executables, outside the temporary tree, so it has to be
    // removed here or the next start of the program would restore it.
    void TearDown() override { DeleteFileA(kJobList.c_str()); }
};

RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

TEST_F(RestartTest, QuilletKeepsSettingsPositionAndUnfinishedJobsAcrossRestarts) {
    TempTree tree;
    WriteWav(tree.path("first.wav"));
    WriteWav(tree.path("second.wav"));
    // What an earlier session left: job save on, a few settings, two unfinished jobs, one tagged.
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"Savelist", "1"}, {"Bitrate", "192"}, {"Top", "100"}, {"Left", "120"}})
        ASSERT_TRUE(registry::WriteString("Quillet", name, text));
    settings::SavedJob first;
    first.path = tree.path("first.wav");
    first.options.Bitrate = 64;
    first.options.VBR = 2;
    first.options.Copy = true;
    first.tag.Present = true;
    first.tag.Title = "Title";
    first.tag.Artist = "Artist";
    first.tag.Year = "1999";
    first.tag.Genre = 3;
    settings::SavedJob second;
    second.path = tree.path("second.wav");
    second.options.Bitrate = 192;
    second.options.InfoTag = true;
    // Kept for the end of the first session, whose own save must give exactly these bytes again.
    const std::string saved = settings::JobListBytes("QLFILES", settings::Program::Quillet, {first, second});
    WriteBytes(kJobList, std::vector<uint8_t>(saved.begin(), saved.end()));

    {
        StartedProgram quillet("quillet.exe", "", tree.root());
        ASSERT_TRUE(quillet.started());
        HWND window = WaitForWindow(quillet, "Quillet 0.99c");
        ASSERT_NE(window, nullptr);
        const auto rows = WaitForRows(quillet, window, 2);
        EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"first", "Queued"}, {"second", "Queued"}}));
        // The rows are waited for first: once both jobs are shown the restore has happened, and
        // the file can be expected gone.
        EXPECT_EQ(GetFileAttributesA(kJobList.c_str()), INVALID_FILE_ATTRIBUTES) << "read and deleted at start";
        EXPECT_EQ(WindowRect(window).left, 120);
        EXPECT_EQ(WindowRect(window).top, 100);

        // The user moves the window and turns CRC on, then closes the program.
        SetWindowPos(window, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        HWND crc = FindChild(window, "Button", "CRC");
        ASSERT_NE(crc, nullptr);
        // SendMessage returns after the click has been handled, so the state read next is the new
        // one.
        SendMessageA(crc, BM_CLICK, 0, 0);
        EXPECT_EQ(SendMessageA(crc, BM_GETCHECK, 0, 0), BST_CHECKED);
        // Posted, so the test goes on to wait for the end of the process, for at most 30 seconds.
        // The settings are written during the close and must not be read before it is over.
        PostMessageA(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(quillet.ended(30000));
    }
    EXPECT_EQ(registry::ReadString("Quillet", "CRC").value_or(""), "1");
    EXPECT_EQ(registry::ReadString("Quillet", "Left").value_or(""), "200");
    EXPECT_EQ(registry::ReadString("Quillet", "Top").value_or(""), "150");
    // CRC was turned on while both jobs were queued; equal bytes show that the change did not
    // reach them.
    EXPECT_EQ(ReadAll(kJobList), saved) << "the same jobs, options and tag, byte for byte";

    StartedProgram again("quillet.exe", "", tree.root());
    ASSERT_TRUE(again.started());
    HWND window = WaitForWindow(again, "Quillet 0.99c");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WaitForRows(again, window, 2).size(), 2u);
    EXPECT_EQ(WindowRect(window).left, 200);
    EXPECT_EQ(WindowRect(window).top, 150);
    EXPECT_EQ(SendMessageA(FindChild(window, "Button", "CRC"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(FindChild(window, "Button", "Job save"), BM_GETCHECK, 0, 0), BST_CHECKED);
    // 192 is the stored default; the first job's own 64 must not take its place on the button.
    HWND bitrate = FindChild(window, "Button", "192kbps");
    EXPECT_NE(bitrate, nullptr) << "the default bitrate's button";
}

TEST_F(RestartTest, FendrelTakesOverTheOlderFrontEndsSettingsAtItsFirstStartOnly) {
    ASSERT_TRUE(registry::WriteString("Orvish", "Bitrate", "192"));
    {
        StartedProgram fendrel("fendrel.exe", "");
        ASSERT_TRUE(fendrel.started());
        // The message and the main window differ by one letter in their titles, so the lookup has
        // to match whole titles.
        HWND message = WaitForWindow(fendrel, "Fendrel 2.99");
        ASSERT_NE(message, nullptr);
        EXPECT_NE(FindChild(message, "Static", "System registry updated succesfully."), nullptr);
        HWND ok = FindChild(message, "Button", "OK");
        ASSERT_NE(ok, nullptr);
        // The main window is looked for after OK, because the message holds up the start until it
        // is answered.
        PostMessageA(ok, BM_CLICK, 0, 0);
        HWND window = WaitForWindow(fendrel, "Fendrel 2.99c");
        ASSERT_NE(window, nullptr);
        // The old section held no position; 8 and 8 are what the migration stores for it.
        EXPECT_EQ(WindowRect(window).left, 8);
        EXPECT_EQ(WindowRect(window).top, 8);
        EXPECT_NE(FindChild(window, "Button", "192kbps"), nullptr);
    }
    EXPECT_FALSE(registry::SectionExists("Orvish"));
    EXPECT_EQ(registry::ReadString("Fendrel", "Bitrate").value_or(""), "192");

    StartedProgram again("fendrel.exe", "");
    ASSERT_TRUE(again.started());
    ASSERT_NE(WaitForWindow(again, "Fendrel 2.99c"), nullptr);
    // The main window is already up, and a message would have come before it, so one look without
    // waiting is enough.
    EXPECT_EQ(WaitForWindow(again, "Fendrel 2.99", 0), nullptr) << "no message at the next start";
}

}  // namespace
