// File intake through the main window: DDE macros with the folder walk,
// dropped files (direct and as a real shell drop), the open dialog with its
// remembered folder, and edge snapping.

#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include "window/main_window.h"
#include "utils/seams.h"
#include "app/startup.h"
#include "programs/quillet/quillet_profile.h"
#include "settings/registry.h"
#include "tests/gui/intake_fixtures.h"

using namespace intake_test;

namespace {

// Drives a real MainWindow through its ways of taking in files and compares the queue, the
// messages shown and a panel text with what each input should give. The fixture installs a message
// log before a test builds its window and resets the system seams afterwards. Tests build files in
// a temporary tree, feed them in as a macro, a drop or a dialog answer, and read the results back.
// OpenDialogTest extends the fixture with a scripted dialog and a registry section of its own.
// Rows and message counts add up within a test, so the order of its cases matters.
class IntakeTest : public ::testing::Test {
protected:
    void SetUp() override { messages.install(); }
    void TearDown() override { ResetSystemSeams(); }

    MessageLog messages;
};

// Wraps a single path as a macro of one line, since ExecuteMacro takes a list of lines.
std::vector<std::string> Macro(const std::string& path) { return {ExecuteMacroFor(path)}; }

// ---- DDE macros and the folder walk ----------------------------------------------

TEST_F(IntakeTest, FolderMacroQueuesSubFoldersDepthFirstThenWavThenAiffFiles) {
    TempTree tree;
    tree.folder("Album\\A\\Deep");
    tree.folder("Album\\B");
    WriteWav(tree.path("Album\\A\\Deep\\d.wav"));
    WriteWav(tree.path("Album\\A\\a.wav"));
    WriteWav(tree.path("Album\\B\\b.wav"));
    // Written before x.wav but expected after it, so a queue that merely followed the order of
    // creation would fail.
    WriteAiff(tree.path("Album\\y.aiff"));
    WriteWav(tree.path("Album\\x.wav"));
    // Listed before y.aiff, so a "*.aif" search that also finds y.aiff by its
    // short name gives the same order.
    WriteAiff(tree.path("Album\\w.aif"));

    MainWindow window(QuilletProfile());
    window.FormCreate();
    window.ExecuteMacro(Macro(tree.path("Album")));

    const std::vector<std::string> expected = {
        tree.path("Album\\A\\Deep\\d.wav"), tree.path("Album\\A\\a.wav"), tree.path("Album\\B\\b.wav"),
        tree.path("Album\\x.wav"),         tree.path("Album\\w.aif"),    tree.path("Album\\y.aiff"),
    };
    EXPECT_EQ(QueuedPaths(window), expected);
    EXPECT_EQ(messages.count, 0);
    // The count is padded to three digits: six rows read as "006".
    EXPECT_EQ(window.AllBar1->text(2), "006") << "the totals are recounted after the macro";
}

TEST_F(IntakeTest, MacroReportsUnsupportedFilesOnceAndDuplicatesNever) {
    TempTree tree;
    tree.folder("OnlyAiff");
    WriteAiff(tree.path("OnlyAiff\\a.aiff"));
    tree.folder("Mixed\\Sub");
    WriteWav(tree.path("Mixed\\good.wav"));
    // The two bad files lie on different levels of the tree, yet the whole walk may report only
    // once.
    WriteText(tree.path("Mixed\\bad.wav"));
    WriteText(tree.path("Mixed\\Sub\\worse.wav"));
    tree.folder("Single");
    WriteWav(tree.path("Single\\one.wav"));
    WriteText(tree.path("Single\\notes.wav"));

    struct Case {
        const char* what;
        std::string path;
        int newRows;
        int messages;
    };
    // The cases run in sequence on one window and build on each other. "The same file again" adds
    // nothing only because the case before it queued one.wav, and the last folder path adds
    // nothing because the first case already queued a.aiff.
    const Case cases[] = {
        // "*.aif" may also find a.aiff by its short name: the second probe is a silent duplicate.
        {"a folder holding a.aiff", tree.path("OnlyAiff"), 1, 0},
        {"a folder with one good and two bad files", tree.path("Mixed"), 1, 1},
        {"a good file", tree.path("Single\\one.wav"), 1, 0},
        {"the same file again", tree.path("Single\\one.wav"), 0, 0},
        {"a bad file", tree.path("Single\\notes.wav"), 0, 1},
        {"a missing file", tree.path("Single\\missing.wav"), 0, 0},
        {"a missing folder", tree.path("Nowhere\\Album"), 0, 0},
        {"a folder path with its backslash", tree.path("OnlyAiff\\"), 0, 0},
    };
    MainWindow window(QuilletProfile());
    window.FormCreate();
    for (const Case& c : cases) {
        // Rows and messages pile up over the cases, so each case is measured by its difference
        // from these two values.
        const int rowsBefore = window.Queue->count();
        const int messagesBefore = messages.count;
        window.ExecuteMacro(Macro(c.path));
        EXPECT_EQ(window.Queue->count() - rowsBefore, c.newRows) << c.what;
        EXPECT_EQ(messages.count - messagesBefore, c.messages) << c.what;
        // The log keeps its last message, so its fields are compared just for cases that should
        // have produced one.
        if (c.messages) {
            EXPECT_EQ(messages.text, kUnsupportedMessage);
            EXPECT_EQ(messages.title, "Error");
            EXPECT_EQ(messages.flags, static_cast<UINT>(MB_ICONERROR));
            EXPECT_EQ(messages.owner, window.handle());
        }
    }
    // The first three cases add one row each and the others none: 1 + 1 + 1 gives "003".
    EXPECT_EQ(window.AllBar1->text(2), "003");
}

TEST_F(IntakeTest, StrayMacrosAreRefusedWithoutAWalkOrAMessage) {
    TempTree tree;
    WriteWav(tree.path("here.wav"));
    // The current folder belongs to the whole process, so it is noted here and put back before the
    // test ends.
    const std::string former = CurrentFolder();
    // A macro reduced to nothing must not walk the current folder or drive.
    ASSERT_TRUE(SetCurrentDirectoryA(tree.root().c_str()));

    // The forms range from no lines at all to an empty path split over two lines. Two of them name
    // here.wav, which exists, in the wrong wrapping: one inside open(...), one without the square
    // brackets. A parser that only looked for a quoted path would queue it and fail the count.
    const std::vector<std::vector<std::string>> macros = {
        {},
        {""},
        {"[\"\"]"},
        {"garbage"},
        {"[open(\"" + tree.path("here.wav") + "\")]"},
        {"\"" + tree.path("here.wav") + "\""},
        {"[\"", "\"]"},
    };
    MainWindow window(QuilletProfile());
    window.FormCreate();
    for (const auto& macro : macros) {
        window.ExecuteMacro(macro);
        // A macro without lines has no front(), so it gets a label of its own in the failure text.
        EXPECT_EQ(window.Queue->count(), 0) << (macro.empty() ? std::string("(no lines)") : macro.front());
    }
    SetCurrentDirectoryA(former.c_str());
    EXPECT_EQ(messages.count, 0);
}

TEST_F(IntakeTest, MacroLinesAreJoinedBeforeThePathIsCut) {
    TempTree tree;
    WriteWav(tree.path("split.wav"));
    MainWindow window(QuilletProfile());
    window.FormCreate();
    // The path split over two lines does not name the file; one line does.
    window.ExecuteMacro({"[\"" + tree.root(), "\\split.wav\"]"});
    EXPECT_EQ(window.Queue->count(), 0);
    // The same file in a single line is accepted, which shows that the split caused the refusal
    // above and not the file itself.
    window.ExecuteMacro({"[\"" + tree.path("split.wav") + "\"]"});
    EXPECT_EQ(QueuedPaths(window), std::vector<std::string>{tree.path("split.wav")});
}

// ---- drops -------------------------------------------------------------------------

TEST_F(IntakeTest, DropsQueueSupportedFilesReportOnceAndComeToTheFront) {
    TempTree tree;
    for (const char* name : {"one.wav", "two.wav", "three.wav", "later.wav"}) WriteWav(tree.path(name));
    WriteText(tree.path("readme.txt"));

    MainWindow window(QuilletProfile());
    window.FormCreate();
    // The window has to be visible, because the cases below check whether a drop makes it the
    // foreground window.
    window.show();

    struct Case {
        const char* what;
        std::vector<std::string> paths;
        int newRows;
        int messages;
        bool toFront;
    };
    // Here too the order counts: two.wav is a duplicate in the second case because the first one
    // queued it. The window is expected in front when some dropped path was not queued, be it
    // unsupported or a duplicate. It stays behind in the last case, where the only file is new.
    const Case cases[] = {
        {"three WAV files and a text file",
         {tree.path("one.wav"), tree.path("readme.txt"), tree.path("two.wav"), tree.path("three.wav")}, 3, 1, true},
        {"a file already queued", {tree.path("two.wav")}, 0, 0, true},
        {"a dropped folder counts as unsupported", {tree.root()}, 0, 1, true},
        {"one new file", {tree.path("later.wav")}, 1, 0, false},
    };
    for (const Case& c : cases) {
        // A fresh window takes the foreground for each case. Without it, a window brought forward
        // by one case would still be in front in the next, and the check on toFront would prove
        // nothing.
        OtherWindow other;
        ASSERT_EQ(GetForegroundWindow(), other.handle()) << c.what;
        const int rowsBefore = window.Queue->count();
        const int messagesBefore = messages.count;
        window.DropFiles(c.paths);
        EXPECT_EQ(window.Queue->count() - rowsBefore, c.newRows) << c.what;
        EXPECT_EQ(messages.count - messagesBefore, c.messages) << c.what;
        EXPECT_EQ(GetForegroundWindow() == window.handle(), c.toFront) << c.what;
        // The fixed "00" prefix fits because the queue stays below ten rows here; it ends at four,
        // shown as "004".
        EXPECT_EQ(window.AllBar1->text(2), "00" + std::to_string(window.Queue->count())) << c.what;
    }
    EXPECT_EQ(messages.text, kUnsupportedMessage);
    EXPECT_EQ(messages.title, "Error");
    EXPECT_EQ(messages.flags, static_cast<UINT>(MB_ICONERROR));
    const std::vector<std::string> expected = {tree.path("one.wav"), tree.path("two.wav"), tree.path("three.wav"),
                                               tree.path("later.wav")};
    EXPECT_EQ(QueuedPaths(window), expected);
}

// Builds the memory block that the shell hands over with a drop.
HGLOBAL MakeDrop(const std::vector<std::string>& paths) {
    std::string list;
    // Each path ends with a NUL and one more NUL closes the list. The paths "x" and "yz" become x,
    // NUL, y, z, NUL, NUL: six bytes after the header.
    for (const std::string& path : paths) list += path + '\0';
    list += '\0';
    // GHND gives movable memory filled with zeros, so the header fields not set below, such as the
    // drop point, are zero.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset from the start of the block to the first path; the list follows the header
    // directly.
    header->pFiles = sizeof(DROPFILES);
    // The list holds single-byte characters. With TRUE the shell functions would read the same
    // bytes as UTF-16.
    header->fWide = FALSE;
    // Copied by size and not as a C string, because a string copy would stop at the NUL after the
    // first path.
    memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size());
    GlobalUnlock(memory);
    // The block is not freed here. By the shell's convention the receiver of WM_DROPFILES releases
    // it with DragFinish.
    return memory;
}

TEST_F(IntakeTest, ARealDropMessageQueuesItsFilesInOrder) {
    TempTree tree;
    WriteWav(tree.path("b.wav"));
    WriteWav(tree.path("a.wav"));
    WriteText(tree.path("c.txt"));
    MainWindow window(QuilletProfile());
    window.FormCreate();
    window.show();

    // Sent and not posted, so the drop has been handled when the call returns and the queue can be
    // read at once. b.wav comes before a.wav to tell the order of the drop from a sorted one.
    const LRESULT result = SendMessageA(
        window.handle(), WM_DROPFILES,
        reinterpret_cast<WPARAM>(MakeDrop({tree.path("b.wav"), tree.path("c.txt"), tree.path("a.wav")})), 0);
    EXPECT_EQ(result, 0);
    const std::vector<std::string> expected = {tree.path("b.wav"), tree.path("a.wav")};
    EXPECT_EQ(QueuedPaths(window), expected);
    EXPECT_EQ(messages.count, 1);
}

// ---- the open dialog --------------------------------------------------------------

// A copy of the program's profile whose settings live in a section of their own.
class OpenDialogTest : public IntakeTest {
protected:
    static constexpr const char* kSection = "QuilletIntakeTest";

    void SetUp() override {
        IntakeTest::SetUp();
        profile = QuilletProfile();
        profile.registrySection = kSection;
        // Clears what an interrupted run may have left, so that a test starts without a stored
        // folder.
        registry::DeleteSection(kSection);
        // Takes the place of the system dialog. It records the state of the window and the process
        // at the moment of the call, which cannot be seen once OpenClick has returned. It then
        // reports the files in answer as chosen, or returns false for a cancelled dialog.
        SystemSeams().openDialog = [this](HWND owner, const OpenDialogRequest& request, OpenDialogResult& result) {
            requests.push_back(request);
            owners.push_back(owner);
            // Tests that leave the window pointer null record false here.
            openDown.push_back(window && window->Open->down());
            folderDuring.push_back(CurrentFolder());
            if (answer.empty()) return false;
            result.files = answer;
            result.fileName = answer.front();
            return true;
        };
    }
    void TearDown() override {
        registry::DeleteSection(kSection);
        IntakeTest::TearDown();
    }
    std::string StoredPath() const { return registry::ReadString(kSection, "Path").value_or("<none>"); }

    ProgramProfile profile;
    // Not owned. A test that wants the Open button's state recorded points it at its local window
    // and must reset it before that window goes.
    MainWindow* window = nullptr;
    std::vector<std::string> answer;  // empty: the dialog is cancelled
    std::vector<OpenDialogRequest> requests;
    std::vector<HWND> owners;
    std::vector<bool> openDown;
    std::vector<std::string> folderDuring;
};

TEST_F(OpenDialogTest, ChosenFilesAreQueuedAndTheirFolderIsWhereTheNextDialogStarts) {
    TempTree tree;
    const std::string album = tree.folder("Music\\Album");
    WriteWav(album + "\\a.wav");
    WriteWav(album + "\\b.wav");
    WriteText(album + "\\notes.txt");
    const std::string former = CurrentFolder();

    MainWindow main(profile);
    window = &main;
    main.FormCreate();
    main.show();

    // First dialog: no stored folder, so it starts in the current folder.
    answer = {album + "\\a.wav", album + "\\notes.txt", album + "\\b.wav"};
    {
        // Takes the foreground first, so that finding the main window in front afterwards is the
        // effect of OpenClick.
        OtherWindow other;
        main.OpenClick();
        EXPECT_EQ(GetForegroundWindow(), main.handle()) << "an unsupported file brings the window forward";
    }
    // Ends the test here if no dialog was asked for, since the checks below index the first entry
    // of each record.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Open");
    EXPECT_EQ(requests[0].filter, "Applicable audio|*.wav;*.aiff;*.aif;*.flac;*.ogg;*.oga;*.opus;*.mp3;*.m4a;*.m4b;*.wma;*.wv;*.ape;*.tta;*.mpc;*.cue");
    EXPECT_TRUE(requests[0].multiSelect);
    EXPECT_EQ(requests[0].initialFolder, former);
    EXPECT_EQ(owners[0], main.handle());
    EXPECT_TRUE(openDown[0]) << "Open is shown pressed while the dialog is open";
    EXPECT_FALSE(main.Open->down()) << "and released afterwards";
    EXPECT_EQ(folderDuring[0], former);
    // Neither opening the dialog nor choosing files from another folder may move the process's
    // current folder.
    EXPECT_EQ(CurrentFolder(), former);
    EXPECT_EQ(QueuedPaths(main), (std::vector<std::string>{album + "\\a.wav", album + "\\b.wav"}));
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(messages.text, kUnsupportedMessage);
    EXPECT_EQ(StoredPath(), album);
    EXPECT_EQ(main.AllBar1->text(2), "002");

    // Second dialog, cancelled: starts in the remembered folder, changes nothing.
    answer.clear();
    main.OpenClick();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].initialFolder, album);
    EXPECT_EQ(main.Queue->count(), 2);
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(StoredPath(), album);
    EXPECT_FALSE(main.Open->down());

    // The folder is deleted meanwhile: the dialog starts in its parent.
    TempTree::Remove(album);
    main.OpenClick();
    ASSERT_EQ(requests.size(), 3u);
    // The parent is handed over with its trailing backslash, unlike the stored folder, which has
    // none.
    EXPECT_EQ(requests[2].initialFolder, tree.path("Music\\"));
    EXPECT_EQ(CurrentFolder(), former);
    // The local window is destroyed at the end of this test while the fixture lives on, so the
    // pointer must not be left behind.
    window = nullptr;
}

TEST_F(OpenDialogTest, TheStoredFolderHasNoTrailingBackslashExceptAtADriveRoot) {
    TempTree tree;
    const std::string deep = tree.folder("One\\Two");
    WriteWav(deep + "\\t.wav");
    struct Case {
        std::string firstFile;
        std::string stored;
    };
    // The second file does not exist, yet its folder is stored: the value comes from the chosen
    // path alone. The root keeps its backslash because "C:" by itself means the current folder on
    // that drive.
    const Case cases[] = {
        {deep + "\\t.wav", deep},
        {"C:\\intake-no-such-file.wav", "C:\\"},
    };
    MainWindow main(profile);
    main.FormCreate();
    for (const Case& c : cases) {
        answer = {c.firstFile};
        main.OpenClick();
        EXPECT_EQ(StoredPath(), c.stored) << c.firstFile;
    }
}

TEST_F(OpenDialogTest, TheInitialFolderFallsBackOneLevelOrToNothing) {
    TempTree tree;
    const std::string kept = tree.folder("Kept");
    const std::string former = CurrentFolder();
    struct Case {
        std::string stored;
        std::string initial;
    };
    // Gone was never created, so the second case shows that the fallback goes up a single level
    // and does not look whether that folder exists. A bare name has no parent to fall back to and
    // gives an empty folder, while an empty stored value gives the current folder.
    const Case cases[] = {
        {kept, kept},
        {tree.path("Gone\\Album"), tree.path("Gone\\")},
        {"intake-no-such-folder", ""},
        {"", former},
    };
    MainWindow main(profile);
    main.FormCreate();
    for (const Case& c : cases) {
        // The answer stays empty in this test, so every dialog is cancelled and the value written
        // here is what the next OpenClick reads.
        registry::WriteString(kSection, "Path", c.stored);
        main.OpenClick();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().initialFolder, c.initial) << c.stored;
        EXPECT_EQ(CurrentFolder(), former) << c.stored;
    }
    EXPECT_EQ(main.Queue->count(), 0);
    EXPECT_EQ(messages.count, 0);
}

// ---- edge snapping and the restore request -------------------------------------

TEST_F(IntakeTest, WindowSnapsOntoWorkAreaEdgesCloserThanFifteenPixels) {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    MainWindow window(QuilletProfile());
    window.FormCreate();
    window.show();
    const int width = window.width();
    const int height = window.height();
    // The middle of the work area, away from every edge.
    const int midX = (work.left + work.right - width) / 2;
    // Centring the axis that a case does not test keeps it from snapping too and blurring the
    // result.
    const int midY = (work.top + work.bottom - height) / 2;

    struct Case {
        const char* what;
        int x, y;            // where the window is moved
        int wantX, wantY;    // where it ends up
    };
    // The limit is exclusive: 14 pixels from an edge snaps, 15 stays. Distance counts on both
    // sides, so a window 10 pixels beyond an edge is pulled back. In the last case the left edge
    // is 5 pixels from the work area's right edge, but the window's own right edge is width - 5
    // pixels past it, so nothing snaps.
    const Case cases[] = {
        {"10 px from the left edge", work.left + 10, midY, work.left, midY},
        {"15 px from the left edge", work.left + 15, midY, work.left + 15, midY},
        {"10 px beyond the left edge", work.left - 10, midY, work.left, midY},
        {"14 px below the top edge", midX, work.top + 14, midX, work.top},
        {"15 px below the top edge", midX, work.top + 15, midX, work.top + 15},
        {"right edge 10 px short of the work area's", work.right - width - 10, midY, work.right - width, midY},
        {"right edge 15 px short of the work area's", work.right - width - 15, midY, work.right - width - 15, midY},
        {"bottom edge 14 px beyond the work area's", midX, work.bottom - height + 14, midX, work.bottom - height},
        {"left edge just inside the right edge: the size counts", work.right - 5, midY, work.right - 5, midY},
    };
    for (const Case& c : cases) {
        // A move alone, as dragging the window does: the size fields are not given.
        SetWindowPos(window.handle(), nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT outer;
        GetWindowRect(window.handle(), &outer);
        EXPECT_EQ(outer.left, c.wantX) << c.what;
        EXPECT_EQ(outer.top, c.wantY) << c.what;
        // Snapping has to shift the window and not stretch it; the zero sizes passed with the move
        // are ignored because of SWP_NOSIZE.
        EXPECT_EQ(outer.right - outer.left, width) << c.what;
        EXPECT_EQ(outer.bottom - outer.top, height) << c.what;
    }

    // A move together with the size: the size is kept as asked.
    window.setBounds(work.left + 10, work.top + 10, width, height);
    RECT outer;
    GetWindowRect(window.handle(), &outer);
    // Both edges were 10 pixels away, so one move snaps on both axes.
    EXPECT_EQ(outer.left, work.left);
    EXPECT_EQ(outer.top, work.top);
    EXPECT_EQ(outer.right - outer.left, width);
    EXPECT_EQ(outer.bottom - outer.top, height);
}

TEST_F(IntakeTest, RestoreRequestRestoresTheMinimizedApplication) {
    MainWindow window(QuilletProfile());
    window.FormCreate();
    window.show();
    ui::Application& application = ui::Application::instance();
    application.minimize();
    // Without a minimized start the checks below would pass with no restore at all.
    ASSERT_TRUE(window.AppMinimized);
    // Posted, so the request waits in the message queue until PumpUntil dispatches it.
    PostMessageA(window.handle(), 1026, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !application.minimized(); }, 10000));
    // The window keeps a flag of its own beside the application's state, and both have to be back
    // to normal.
    EXPECT_FALSE(window.AppMinimized);
}

}  // namespace
