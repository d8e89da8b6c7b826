// The target folder: the folder picker dialog itself, and the main window's
// "Target folder", "Clear" and recent-folder menu with the picker scripted
// through its seam.

#include <gtest/gtest.h>

#include "window/main_window.h"
#include "utils/seams.h"
#include "window/folder_picker.h"
#include "programs/quillet/quillet_profile.h"
#include "tests/support/jobs.h"
#include "tests/support/temp_folder.h"

namespace {

// Joins each entry's label and path with "=", so that one vector comparison checks order,
// indentation and target path together. The label keeps its leading spaces, as in "  MP3=C:\MP3".
std::vector<std::string> Texts(const std::vector<FolderListEntry>& entries) {
    std::vector<std::string> texts;
    for (const FolderListEntry& entry : entries) texts.push_back(entry.text + "=" + entry.path);
    return texts;
}

// Hidden entries are left out, so the result can be shorter than the menu: five slots of which two
// are empty give three captions, in menu order.
std::vector<std::string> VisibleRecent(const MainWindow& window) {
    std::vector<std::string> captions;
    for (const auto& entry : window.RecentMenu->items())
        if (entry->visible()) captions.push_back(entry->caption());
    return captions;
}

// Scripts the picker: each call answers with the next folder; an empty one cancels.
struct ScriptedPicker {
    explicit ScriptedPicker(std::vector<std::string> folders) : answers(std::move(folders)) {}
    std::vector<std::string> answers;
    // Every call is recorded here before its answer is looked up, so cancelled calls are recorded
    // too.
    std::vector<FolderPickRequest> requests;
    // The installed function holds a pointer to this object, so the object has to stay alive for
    // as long as the picker can be called.
    void install() {
        SystemSeams().pickFolder = [this](const FolderPickRequest& request, std::string& folder) {
            requests.push_back(request);
            // Once the answers run out, each further call gets an empty one and therefore cancels.
            const std::string answer = answers.empty() ? std::string() : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            // A cancel returns before the output parameter is written, so the caller's string
            // stays as it was.
            if (answer.empty()) return false;
            folder = answer;
            return true;
        };
    }
};

class FolderPickerTest : public testing::Test {
protected:
    void SetUp() override { window.FormCreate(); }
    // The seams outlive a single test. Without the reset, a later test would call a function that
    // points to a destroyed ScriptedPicker.
    void TearDown() override { ResetSystemSeams(); }
    MainWindow window{QuilletProfile()};
};

}  // namespace

TEST(FolderListEntries, ShowTheWayDownFromTheRootAndThenTheSubfolders) {
    // Each level adds two spaces: the root has none, MP3 two, Rock four, and the subfolders of
    // Rock six. The backslash at the end of the input adds no empty level.
    EXPECT_EQ(Texts(FolderListEntries("C:\\MP3\\Rock\\", {"Live", "Studio"})),
              (std::vector<std::string>{"C:\\=C:\\", "  MP3=C:\\MP3", "    Rock=C:\\MP3\\Rock",
                                        "      Live=C:\\MP3\\Rock\\Live", "      Studio=C:\\MP3\\Rock\\Studio"}));
    // A root already ends with a backslash, so joining a subfolder must not add a second: "D:\x".
    EXPECT_EQ(Texts(FolderListEntries("D:\\", {"x"})), (std::vector<std::string>{"D:\\=D:\\", "  x=D:\\x"}));
}

TEST_F(FolderPickerTest, ThePickerLeavesOutDrivesAAndBAndBuildsTheDrivesMenu) {
    // The drives are passed in, so the result doesn't depend on those of the machine. Constructing
    // the form is enough to fill the window's drives menu as well.
    TFolderForm picker(window, {"a:\\", "b:\\", "c:\\", "z:\\"});
    EXPECT_EQ(picker.Drive->items(), (std::vector<std::string>{"c:", "z:"}));
    ASSERT_EQ(window.DrivesMenu->count(), 2);
    EXPECT_EQ(window.DrivesMenu->item(0)->caption(), "on disk c:");
    EXPECT_EQ(window.DrivesMenu->item(1)->caption(), "on disk z:");
    EXPECT_EQ(TheFolderForm(), &picker);
    EXPECT_EQ(picker.caption(), "Select folder");
}

TEST_F(FolderPickerTest, AClickOpensAFolderAndOkGivesTheListsFolder) {
    TempFolder root("picker");
    CreateDirectoryA(root.path("beta").c_str(), nullptr);
    CreateDirectoryA(root.path("Alpha").c_str(), nullptr);
    root.touch("file.txt");
    TFolderForm picker(window, {"c:\\", "d:\\", "z:\\"});
    picker.createHandle();
    picker.setCurrentFolder(root.path());
    const std::vector<std::string>& items = picker.Folder->items();
    ASSERT_GE(items.size(), 3u);
    EXPECT_NE(items[items.size() - 2].find("Alpha"), std::string::npos);  // sorted without letter case
    // The file would sort behind "beta", so finding "beta" last also shows that only folders are
    // listed.
    EXPECT_NE(items.back().find("beta"), std::string::npos);
    picker.Folder->setItemIndex(static_cast<int>(items.size()) - 1);
    picker.FolderClick();
    EXPECT_EQ(picker.currentFolder(), root.path("beta"));
    // The drive box holds lower-case names such as "c:", so the first two characters of the path
    // are lowered before comparing.
    std::string drive = root.path().substr(0, 2);
    CharLowerBuffA(drive.data(), 2);
    EXPECT_EQ(picker.Drive->text(), drive);  // the drive box follows the folder

    // showModal doesn't return until the dialog closes, so the closing message is posted
    // beforehand and waits in the thread's queue for the modal loop. The same form is shown four
    // times in a row here, once for each way of closing it.
    PostMessageA(picker.handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(picker.OK->handle()));
    EXPECT_EQ(picker.showModal(window.handle()), IDOK);
    PostMessageA(picker.Folder->handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(picker.showModal(window.handle()), IDCANCEL);
    PostMessageA(picker.handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(picker.showModal(window.handle()), IDCANCEL);
    // Enter outside the folder list is OK, as in any dialog.
    PostMessageA(picker.Drive->handle(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(picker.showModal(window.handle()), IDOK);
}

TEST_F(FolderPickerTest, ArrowKeysWalkTheListWithoutOpeningAndEnterOpens) {
    TempFolder root("picker_keys");
    CreateDirectoryA(root.path("one").c_str(), nullptr);
    CreateDirectoryA(root.path("two").c_str(), nullptr);
    TFolderForm picker(window, {"z:\\"});
    picker.createHandle();
    picker.setCurrentFolder(root.path());
    const int last = static_cast<int>(picker.Folder->items().size()) - 1;
    bool handled = false;
    SetFocus(picker.Folder->handle());
    // What Enter does depends on the focus: in the list it opens a folder, elsewhere it is OK.
    // Without the focus the rest would test the wrong case.
    if (GetFocus() != picker.Folder->handle()) GTEST_SKIP() << "the picker cannot take the focus here";
    // The arrow key has to come before the click. It makes FolderClick only move the selection,
    // while a click without it opens the folder.
    picker.FormKeyDown(VK_DOWN, handled);
    picker.Folder->setItemIndex(last);
    picker.FolderClick();  // the change the arrow key made
    EXPECT_EQ(picker.currentFolder(), root.path());
    // Enter opens the selected row, "two", and reports the key as handled.
    picker.FormKeyDown(VK_RETURN, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(picker.currentFolder(), root.path("two"));
}

TEST_F(FolderPickerTest, TargetFolderTakesThePickedFolderWithABackslashAndRecounts) {
    // The first answer lacks the final backslash and gets one. The second is a root that already
    // has it and stays unchanged.
    ScriptedPicker picker{{"C:\\MP3", "D:\\"}};
    picker.install();
    AddJob(window, "a");
    window.OutFolderButtonClick();
    EXPECT_EQ(window.OutputFolder->text(), "C:\\MP3\\");
    ASSERT_EQ(picker.requests.size(), 1u);
    EXPECT_EQ(picker.requests[0].startFolder, "C:\\");  // an empty target opens at C:
    EXPECT_EQ(window.TotalBar->text(0), "1mb");
    window.OutFolderButtonClick();
    EXPECT_EQ(window.OutputFolder->text(), "D:\\");
    EXPECT_EQ(window.TotalBar->text(0), "0mb");  // the checked drive is C: or none
    EXPECT_EQ(VisibleRecent(window), (std::vector<std::string>{"D:\\", "C:\\MP3\\"}));
    // Just under the button.
    RECT button;
    // GetWindowRect gives screen coordinates, so the position in the request is in screen
    // coordinates too.
    GetWindowRect(window.OutFolderButton->handle(), &button);
    EXPECT_EQ(picker.requests[1].left, button.left);
    EXPECT_EQ(picker.requests[1].top, button.bottom);
}

TEST_F(FolderPickerTest, CancelKeepsTargetAndRecentButRecounts) {
    ScriptedPicker picker{{""}};
    picker.install();
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    window.OutputFolder->setText(windows);
    // The "x" is a marker: it can only turn into "000" if the counts are written again, which
    // shows that a cancel recounts as well.
    window.AllBar1->setText(2, "x");
    window.OutFolderButtonClick();
    EXPECT_EQ(window.OutputFolder->text(), windows);
    // The folder has no final backslash, and none is added to the target or the start folder when
    // the user cancels.
    EXPECT_EQ(picker.requests.at(0).startFolder, windows);
    EXPECT_TRUE(VisibleRecent(window).empty());
    EXPECT_EQ(window.AllBar1->text(2), "000");
}

TEST_F(FolderPickerTest, RecentFoldersMoveToTheTopAndTheOldestDropsOut) {
    // Eight answers for eight clicks: five fill the menu, then come a repeat, a new folder, and
    // the same folder in another letter case.
    ScriptedPicker picker{{"C:\\1", "C:\\2", "C:\\3", "C:\\4", "C:\\5", "C:\\3", "C:\\6", "c:\\6"}};
    picker.install();
    for (int i = 0; i < 5; ++i) window.OutFolderButtonClick();
    EXPECT_EQ(VisibleRecent(window), (std::vector<std::string>{"C:\\5\\", "C:\\4\\", "C:\\3\\", "C:\\2\\", "C:\\1\\"}));
    window.OutFolderButtonClick();  // the third moves to the top, all five stay
    EXPECT_EQ(VisibleRecent(window), (std::vector<std::string>{"C:\\3\\", "C:\\5\\", "C:\\4\\", "C:\\2\\", "C:\\1\\"}));
    // "C:\1\" stands at the bottom by now and is the one that goes.
    window.OutFolderButtonClick();  // a sixth drops the oldest
    EXPECT_EQ(VisibleRecent(window), (std::vector<std::string>{"C:\\6\\", "C:\\3\\", "C:\\5\\", "C:\\4\\", "C:\\2\\"}));
    window.OutFolderButtonClick();  // letter case makes another folder
    EXPECT_EQ(VisibleRecent(window), (std::vector<std::string>{"c:\\6\\", "C:\\6\\", "C:\\3\\", "C:\\5\\", "C:\\4\\"}));
}

TEST_F(FolderPickerTest, ChoosingARecentFolderSetsTheTargetMovesItUpAndRecounts) {
    // The two empty strings fill up the five slots and stay hidden.
    window.SetRecentFolders({"C:\\a\\", "D:\\b\\", "C:\\c\\", "", ""});
    AddJob(window, "a");
    window.OutputFolder->setText("D:\\b\\");
    window.RecountTotals();
    // With the target on D: nothing counts towards C:, so the 1mb further down must come from the
    // menu choice.
    EXPECT_EQ(window.TotalBar->text(0), "0mb");
    // Items count from 0, so this is "C:\c\". It moves to the top and the other two keep their
    // order.
    window.RecentMenu->item(2)->click();
    EXPECT_EQ(window.OutputFolder->text(), "C:\\c\\");
    EXPECT_EQ(VisibleRecent(window), (std::vector<std::string>{"C:\\c\\", "C:\\a\\", "D:\\b\\"}));
    EXPECT_EQ(window.TotalBar->text(0), "1mb");
    window.ClearFolder->click();
    EXPECT_EQ(window.OutputFolder->text(), "");
    EXPECT_EQ(window.TotalBar->text(0), "1mb");  // the source lies on C:
}
