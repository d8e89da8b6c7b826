// The recent target folders and the folder the picker opens at.

#include <gtest/gtest.h>

#include <windows.h>

#include "window/target_folder.h"

using Folders = std::vector<std::string>;

TEST(RecentFolders, ANewFolderGoesOnTopAndTheOldestDropsOut) {
    // An empty list is padded to five entries, and a full one stays at five: once "6" goes on top,
    // "5" is pushed out.
    EXPECT_EQ(RecentAfterChoice({}, "C:\\A\\"), (Folders{"C:\\A\\", "", "", "", ""}));
    EXPECT_EQ(RecentAfterChoice({"1", "2", "3", "4", "5"}, "6"), (Folders{"6", "1", "2", "3", "4"}));
}

TEST(RecentFolders, AKnownFolderMovesToTheTopAndNothingIsLost) {
    // Only the entries above the chosen one shift down: choosing "3" moves "1" and "2", while "4"
    // and "5" stay.
    EXPECT_EQ(RecentAfterChoice({"1", "2", "3", "4", "5"}, "3"), (Folders{"3", "1", "2", "4", "5"}));
    EXPECT_EQ(RecentAfterChoice({"1", "2", "3", "4", "5"}, "1"), (Folders{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(RecentAfterChoice({"1", "2", "3", "4", "5"}, "5"), (Folders{"5", "1", "2", "3", "4"}));
}

TEST(RecentFolders, LetterCaseMakesTwoFolders) {
    EXPECT_EQ(RecentAfterChoice({"C:\\MP3\\", "", "", "", ""}, "C:\\Mp3\\"),
              (Folders{"C:\\Mp3\\", "C:\\MP3\\", "", "", ""}));
}

TEST(RecentFolders, ChoosingARecentFolderMovesItToTheTop) {
    EXPECT_EQ(RecentAfterReuse({"1", "2", "3", "", ""}, 2), (Folders{"3", "1", "2", "", ""}));
    EXPECT_EQ(RecentAfterReuse({"1", "2", "3", "", ""}, 0), (Folders{"1", "2", "3", "", ""}));
    // The index counts from 0, so 2 above picks "3"; 9 is past the end and leaves the list as it
    // was.
    EXPECT_EQ(RecentAfterReuse({"1", "2", "3", "4", "5"}, 9), (Folders{"1", "2", "3", "4", "5"}));
}

TEST(TargetFolder, TrailingBackslashAndPickerStart) {
    EXPECT_EQ(WithTrailingBackslash("C:\\MP3"), "C:\\MP3\\");
    EXPECT_EQ(WithTrailingBackslash("D:\\"), "D:\\");
    EXPECT_EQ(PickerStartFolder(""), "C:\\");
    EXPECT_EQ(PickerStartFolder("C:\\surely\\not\\here\\"), "C:\\");
    // The Windows folder exists on any machine the test runs on, so it must come back unchanged,
    // with no backslash added.
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(PickerStartFolder(windows), windows);
}
