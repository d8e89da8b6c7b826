// Queue editing on a real list window: dragging the selection with the mouse
// handlers, cut and paste over a right-clicked row, the sort menu, removing
// rows and the list's keys.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "window/main_window.h"
#include "programs/quillet/quillet_profile.h"
#include "tests/support/jobs.h"

namespace {

class QueueEditingTest : public testing::Test {
protected:
    void SetUp() override {
        window.FormCreate();
        for (const char* name : {"A", "B", "C", "D", "E"}) AddJob(window, name);
    }

    // A point inside the row at index, in the list's client area.
    POINT RowPoint(int index) const {
        // LVM_GETITEMRECT reads from left which part of the row is wanted, then overwrites the
        // whole structure with the rectangle. The row must exist.
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        SendMessageA(window.Queue->handle(), LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&bounds));
        return {bounds.left + 20, (bounds.top + bounds.bottom) / 2};
    }

    void PressOn(int index) {
        const POINT at = RowPoint(index);
        window.QueueMouseDown(ui::ListView::MouseButton::Left, at.x, at.y);
    }
    void MoveTo(int index) {
        const POINT at = RowPoint(index);
        window.QueueMouseMove(true, at.x, at.y);
    }

    // A job completed in the given time, as a finished encode leaves it.
    static void SetCompletedIn(TFileData& job, int seconds) {
        job.State = JobState::Completed;
        job.Encoded = true;
        job.EncodeSeconds = seconds;
    }

    MainWindow window{QuilletProfile()};
};

}  // namespace

TEST_F(QueueEditingTest, DraggingMovesTheSelectionRowByRow) {
    SelectOnly(window, {2});
    PressOn(2);
    EXPECT_EQ(window.DragIndex, 2);
    MoveTo(3);
    EXPECT_EQ(RowNames(window), "A B D C E");
    EXPECT_TRUE(ListShowsBatchOrder(window));
    EXPECT_EQ(window.DragIndex, 3);
    EXPECT_EQ(window.FirstSelected, 3);
    EXPECT_TRUE(window.Batch.entry(3).selected);
    window.QueueMouseUp();
    EXPECT_FALSE(window.ScrollTimer->enabled());
}

TEST_F(QueueEditingTest, DraggingABlockUpAndFarInOneStep) {
    SelectOnly(window, {1, 2});
    PressOn(2);
    MoveTo(1);
    EXPECT_EQ(RowNames(window), "B C A D E");

    SelectOnly(window, {3, 4});
    PressOn(4);
    MoveTo(1);
    EXPECT_EQ(RowNames(window), "D E A B C");
    EXPECT_TRUE(ListShowsBatchOrder(window));
    EXPECT_EQ(window.FirstSelected, 0);
    EXPECT_EQ(window.LastSelected, 1);
}

TEST_F(QueueEditingTest, DraggingPastTheEndsMovesNothingOrOnlyTheRoomLeft) {
    SelectOnly(window, {0, 2});
    PressOn(2);
    MoveTo(1);
    EXPECT_EQ(RowNames(window), "A B C D E");
    SelectOnly(window, {4});
    PressOn(4);
    window.QueueMouseMove(true, 1, 1000);  // below the rows: no row under the mouse
    EXPECT_EQ(RowNames(window), "A B C D E");
    // Anchored on the lower row of a block, the mouse on the top row asks for more room than there is.
    SelectOnly(window, {2, 3});
    PressOn(3);
    MoveTo(0);
    EXPECT_EQ(RowNames(window), "C D A B E");
    EXPECT_EQ(window.FirstSelected, 0);
    EXPECT_TRUE(ListShowsBatchOrder(window));
}

TEST_F(QueueEditingTest, ARightClickOpensNoDragAndAClickWithoutSelectionNoDrag) {
    window.Batch.selectNone();
    window.QueueMouseDown(ui::ListView::MouseButton::Middle, RowPoint(1).x, RowPoint(1).y);
    EXPECT_EQ(window.DragIndex, -1);
    MoveTo(3);
    EXPECT_EQ(RowNames(window), "A B C D E");
}

TEST_F(QueueEditingTest, CutRowsArePastedBehindTheRightClickedRow) {
    SelectOnly(window, {1, 3});
    window.CutGroupClick();
    EXPECT_TRUE(window.Queue->cut(1));
    window.FilesMenuPopup();
    EXPECT_TRUE(window.PasteGroup->enabled());
    window.PopupPoint = RowPoint(2);
    window.PasteGroupClick();
    EXPECT_EQ(RowNames(window), "A C B D E");
    EXPECT_TRUE(ListShowsBatchOrder(window));
    for (int row = 0; row < window.Queue->count(); ++row) EXPECT_FALSE(window.Queue->cut(row));
    EXPECT_EQ(window.PopupPoint.x, 0);
    window.FilesMenuPopup();
    EXPECT_FALSE(window.PasteGroup->enabled());
}

TEST_F(QueueEditingTest, PasteOverEmptySpaceKeepsTheCutMarksAndEscapeClearsThem) {
    SelectOnly(window, {0});
    window.CutGroupClick();
    window.PopupPoint = {5, 1000};
    window.PasteGroupClick();
    EXPECT_EQ(RowNames(window), "A B C D E");
    EXPECT_TRUE(window.Queue->cut(0));
    window.QueueKeyPress('\x1b');
    EXPECT_FALSE(window.Queue->cut(0));
    // A second Cut of the same rows takes the mark away again.
    window.CutGroupClick();
    window.CutGroupClick();
    EXPECT_FALSE(window.Queue->cut(0));
}

TEST_F(QueueEditingTest, SortMenuSortsByteByByteAndRenumbers) {
    // The jobs keep their letters as the test names them: A and D are renamed.
    std::vector<std::pair<const TFileData*, std::string>> letters;
    for (int row = 0; row < window.Batch.count(); ++row)
        letters.emplace_back(&window.Batch.job(row), window.Batch.job(row).Wave.Name);
    const auto rowLetters = [&] {
        std::string names;
        for (int row = 0; row < window.Batch.count(); ++row)
            for (const auto& [job, letter] : letters)
                if (job == &window.Batch.job(row)) names += (names.empty() ? "" : " ") + letter;
        return names;
    };
    window.Batch.job(0).Wave.Name = "alpha";
    window.Batch.job(3).Wave.Name = "Zeta";
    window.Batch.job(2).Mp3.Size = 7;
    auto sortBy = [&](const char* name) { window.SortMenu->find(name)->click(); };
    sortBy("Ascending1");
    EXPECT_EQ(rowLetters(), "B C E D A");  // "Zeta" (D) before "alpha" (A)
    EXPECT_TRUE(ListShowsBatchOrder(window));
    sortBy("byFilename1");
    EXPECT_EQ(rowLetters(), "A D E C B");
    sortBy("AscendingbyRrqspace1");
    EXPECT_EQ(rowLetters(), "C A D E B");  // equal sizes keep their order
    sortBy("byReqspace1");
    EXPECT_EQ(rowLetters(), "A D E B C");
    EXPECT_TRUE(ListShowsBatchOrder(window));
    EXPECT_EQ(window.SortMenu->count(), 8);
}

TEST_F(QueueEditingTest, DeleteIsRefusedWhileTheRunningJobIsSelected) {
    TFileData& running = window.Batch.job(1);
    running.Started = true;
    running.State = JobState::Running;
    running.Percent = 37;
    SelectOnly(window, {0, 1});
    window.QueueKeyDown(VK_DELETE, false);
    EXPECT_EQ(window.Queue->count(), 5);
    window.FilesMenuPopup();
    EXPECT_FALSE(window.RemoveFile->enabled());
    EXPECT_FALSE(window.CutGroup->enabled());
    EXPECT_TRUE(window.ID3TagItem->enabled());
    window.RemoveFileClick();  // not even through the handler itself
    EXPECT_EQ(window.Queue->count(), 5);

    SelectOnly(window, {0, 2});
    window.QueueKeyDown(VK_DELETE, false);
    EXPECT_EQ(RowNames(window), "B D E");
    EXPECT_EQ(window.AllBar1->text(2), "003");
    EXPECT_TRUE(ListShowsBatchOrder(window));
}

TEST_F(QueueEditingTest, RemovingTheLastRowsEmptiesTheInformationBar) {
    SelectOnly(window, {0});
    window.QueueChange();
    EXPECT_EQ(window.WaveBar->text(1), "44100Hz");
    SelectOnly(window, {0, 1, 2, 3, 4});
    window.RemoveFileClick();
    EXPECT_EQ(window.Queue->count(), 0);
    EXPECT_EQ(window.WaveBar->text(1), "");
    EXPECT_EQ(window.WaveBar->text(2), "");
    EXPECT_FALSE(window.IDButton->enabled());
    EXPECT_EQ(window.TotalBar->text(0), "0mb");
}

TEST_F(QueueEditingTest, RemoveCompletedMovesTheBatchStartByTheirEncodingTimes) {
    window.Batch.clear();
    TFileData* first = AddJob(window, "one", JobState::Completed);  // "Completed in 00:01:00"
    first->Encoded = true;
    first->EncodeSeconds = 60;
    AddJob(window, "two", JobState::Queued)->EncodeSeconds = 5;
    TFileData* third = AddJob(window, "three", JobState::Completed);  // "Completed"
    third->EncodeSeconds = 42;
    TFileData* fourth = AddJob(window, "four", JobState::Running);  // "37% completed"
    fourth->Percent = 37;
    fourth->Started = true;
    // The clock read before and after: the difference wraps as the tick count does.
    const uint32_t elapsed = window.Batch.elapsedMs();
    window.FilesMenuPopup();
    EXPECT_TRUE(window.RemoveCompleted->enabled());
    window.RemoveCompletedClick();
    EXPECT_EQ(RowNames(window), "two four");
    EXPECT_EQ(elapsed - window.Batch.elapsedMs(), 102000u);
    EXPECT_EQ(window.AllBar1->text(2), "002");
    window.FilesMenuPopup();
    EXPECT_FALSE(window.RemoveCompleted->enabled());
}

TEST_F(QueueEditingTest, RemoveMovesTheBatchStartByTheFirstSelectedJob) {
    window.Batch.job(1).EncodeSeconds = 30;
    window.Batch.job(2).EncodeSeconds = 50;
    SetCompletedIn(window.Batch.job(1), 30);  // "Completed in 00:00:30"
    const uint32_t elapsed = window.Batch.elapsedMs();
    SelectOnly(window, {1, 2});
    window.RemoveFile->click();
    EXPECT_EQ(elapsed - window.Batch.elapsedMs(), 30000u);
    EXPECT_EQ(RowNames(window), "A D E");
}

// Remove and Remove completed agree: every removed completed job's time
// leaves the batch clock, whichever row is selected first.
TEST_F(QueueEditingTest, RemoveTakesEveryCompletedJobOutOfTheBatchClock) {
    window.Batch.job(1).EncodeSeconds = 30;
    window.Batch.job(2).EncodeSeconds = 50;
    window.Batch.job(3).EncodeSeconds = 7;
    SetCompletedIn(window.Batch.job(2), 50);  // "Completed in 00:00:50"
    SetCompletedIn(window.Batch.job(3), 7);   // "Completed in 00:00:07"
    const uint32_t elapsed = window.Batch.elapsedMs();
    SelectOnly(window, {1, 2, 3});
    window.RemoveFile->click();
    EXPECT_EQ(elapsed - window.Batch.elapsedMs(), 57000u);
    EXPECT_EQ(RowNames(window), "A E");
}

TEST_F(QueueEditingTest, FilesMenuEnablingFollowsTheSelection) {
    window.Batch.selectNone();
    window.FilesMenuPopup();
    EXPECT_FALSE(window.RemoveFile->enabled());
    EXPECT_FALSE(window.ID3TagItem->enabled());
    EXPECT_FALSE(window.CutGroup->enabled());
    EXPECT_FALSE(window.PasteGroup->enabled());
    EXPECT_FALSE(window.RemoveCompleted->enabled());
    EXPECT_TRUE(window.AddFile->enabled());
    SelectOnly(window, {4});
    window.FilesMenuPopup();
    EXPECT_TRUE(window.RemoveFile->enabled());
    EXPECT_TRUE(window.CutGroup->enabled());
}

TEST_F(QueueEditingTest, ScrollTimerRunsOnlyAtTheVisibleEdgesAndKeepsMoving) {
    window.Batch.clear();
    for (int i = 0; i < 40; ++i) AddJob(window, "row" + std::to_string(i));
    const int visible = window.Queue->visibleRowCount();
    ASSERT_GT(visible, 3);
    ASSERT_LT(visible, 40);
    SelectOnly(window, {2});
    PressOn(2);
    MoveTo(3);
    EXPECT_FALSE(window.ScrollTimer->enabled());
    MoveTo(visible - 1);
    EXPECT_TRUE(window.ScrollTimer->enabled());
    EXPECT_EQ(window.ScrollDirection, 1);
    EXPECT_EQ(window.DragIndex, visible - 1);
    window.ScrollTimer->fire();
    EXPECT_EQ(window.DragIndex, visible);
    EXPECT_EQ(window.Queue->text(visible, 0), "row2");
    EXPECT_GT(window.Queue->topIndex(), 0);
    window.QueueMouseUp();
    EXPECT_FALSE(window.ScrollTimer->enabled());
}

TEST_F(QueueEditingTest, CtrlASelectsEveryRowAndTheWindowShowsIt) {
    struct Case {
        const char* what;
        bool ctrl;
        bool alt;
        int selected;
    };
    const Case cases[] = {{"A alone", false, false, 1}, {"Ctrl+A", true, false, 5}, {"Ctrl+Alt+A", true, true, 1}};
    HWND list = window.Queue->handle();
    BYTE before[256];
    GetKeyboardState(before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectOnly(window, {2});
        // The key as the list's window gets it, with the modifier keys held.
        BYTE keys[256];
        memcpy(keys, before, sizeof keys);
        keys[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        keys[VK_MENU] = c.alt ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageW(list, c.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, 'A', c.alt ? (1 << 29) : 0);
        SetKeyboardState(before);
        EXPECT_EQ(window.Batch.selectedCount(), c.selected);
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), c.selected) << "the list shows the selection";
        EXPECT_EQ(window.WaveBar->text(2), c.selected == 5 ? "005" : "16-bit") << "the information bar follows it";
        EXPECT_EQ(window.IDButton->enabled(), c.selected == 1);
    }
}
