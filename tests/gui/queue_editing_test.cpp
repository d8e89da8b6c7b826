// Queue editing on a real list window: dragging the selection with the mouse
// handlers, cut and paste over a right-clicked row, the sort menu, removing
// rows and the list's keys.

#include <gtest/gtest.h>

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

    MainWindow window{QuilletProfile()};
};

}  // namespace

TEST_F(QueueEditingTest, DraggingMovesTheSelectionRowByRow) {
    SelectOnly(window, {2});
    PressOn(2);
    EXPECT_EQ(window.DragIndex, 2);
    MoveTo(3);
    EXPECT_EQ(RowNames(window), "A B D C E");
    EXPECT_TRUE(OrdersMatchIndexes(window));
    EXPECT_EQ(window.DragIndex, 3);
    EXPECT_EQ(window.FirstSelected, 3);
    EXPECT_TRUE(window.Queue->item(3)->Selected);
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
    EXPECT_TRUE(OrdersMatchIndexes(window));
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
    EXPECT_TRUE(OrdersMatchIndexes(window));
}

TEST_F(QueueEditingTest, ARightClickOpensNoDragAndAClickWithoutSelectionNoDrag) {
    window.Queue->selectNone();
    window.QueueMouseDown(ui::ListView::MouseButton::Middle, RowPoint(1).x, RowPoint(1).y);
    EXPECT_EQ(window.DragIndex, -1);
    MoveTo(3);
    EXPECT_EQ(RowNames(window), "A B C D E");
}

TEST_F(QueueEditingTest, CutRowsArePastedBehindTheRightClickedRow) {
    SelectOnly(window, {1, 3});
    window.CutGroupClick();
    EXPECT_TRUE(window.Queue->item(1)->Cut);
    window.FilesMenuPopup();
    EXPECT_TRUE(window.PasteGroup->enabled());
    window.PopupPoint = RowPoint(2);
    window.PasteGroupClick();
    EXPECT_EQ(RowNames(window), "A C B D E");
    EXPECT_TRUE(OrdersMatchIndexes(window));
    for (const auto& row : window.Queue->items()) EXPECT_FALSE(row->Cut);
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
    EXPECT_TRUE(window.Queue->item(0)->Cut);
    window.QueueKeyPress('\x1b');
    EXPECT_FALSE(window.Queue->item(0)->Cut);
    // A second Cut of the same rows takes the mark away again.
    window.CutGroupClick();
    window.CutGroupClick();
    EXPECT_FALSE(window.Queue->item(0)->Cut);
}

TEST_F(QueueEditingTest, SortMenuSortsByteByByteAndRenumbers) {
    Job(window.Queue->item(0))->Wave.Name = "alpha";
    Job(window.Queue->item(3))->Wave.Name = "Zeta";
    Job(window.Queue->item(2))->Mp3.Size = 7;
    auto sortBy = [&](const char* name) { window.SortMenu->find(name)->click(); };
    sortBy("Ascending1");
    EXPECT_EQ(RowNames(window), "B C E D A");  // "Zeta" (D) before "alpha" (A)
    EXPECT_TRUE(OrdersMatchIndexes(window));
    sortBy("byFilename1");
    EXPECT_EQ(RowNames(window), "A D E C B");
    sortBy("AscendingbyRrqspace1");
    EXPECT_EQ(RowNames(window), "C A D E B");  // equal sizes keep their order
    sortBy("byReqspace1");
    EXPECT_EQ(RowNames(window), "A D E B C");
    EXPECT_TRUE(OrdersMatchIndexes(window));
    EXPECT_EQ(window.SortMenu->count(), 8);
}

TEST_F(QueueEditingTest, DeleteIsRefusedWhileTheRunningJobIsSelected) {
    Job(window.Queue->item(1))->Started = true;
    SetStatus(*window.Queue, window.Queue->item(1), "37% completed");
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
    EXPECT_TRUE(OrdersMatchIndexes(window));
}

TEST_F(QueueEditingTest, RemovingTheLastRowsEmptiesTheInformationBar) {
    SelectOnly(window, {0});
    window.QueueChange(window.Queue->item(0), ui::ChangeState);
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
    window.Queue->clear();
    TFileData* first = AddJob(window, "one", "Completed in 00:01:00");
    first->EncodeSeconds = 60;
    AddJob(window, "two", "Queued")->EncodeSeconds = 5;
    TFileData* third = AddJob(window, "three", "Completed");
    third->EncodeSeconds = 42;
    AddJob(window, "four", "37% completed")->Started = true;
    window.BatchStartTick = 0xFFFFFFFFu - 1000u;  // the tick count wraps
    window.FilesMenuPopup();
    EXPECT_TRUE(window.RemoveCompleted->enabled());
    window.RemoveCompletedClick();
    EXPECT_EQ(RowNames(window), "two four");
    EXPECT_EQ(window.BatchStartTick, 0xFFFFFFFFu - 1000u + 102000u);
    EXPECT_EQ(window.AllBar1->text(2), "002");
    window.FilesMenuPopup();
    EXPECT_FALSE(window.RemoveCompleted->enabled());
}

TEST_F(QueueEditingTest, RemoveMovesTheBatchStartByTheFirstSelectedJob) {
    Job(window.Queue->item(1))->EncodeSeconds = 30;
    Job(window.Queue->item(2))->EncodeSeconds = 50;
    SetStatus(*window.Queue, window.Queue->item(1), "Completed in 00:00:30");
    window.BatchStartTick = 1000;
    SelectOnly(window, {1, 2});
    window.RemoveFile->click();
    EXPECT_EQ(window.BatchStartTick, 31000u);
    EXPECT_EQ(RowNames(window), "A D E");
}

// Remove and Remove completed agree: every removed completed job's time
// leaves the batch clock, whichever row is selected first.
TEST_F(QueueEditingTest, RemoveTakesEveryCompletedJobOutOfTheBatchClock) {
    Job(window.Queue->item(1))->EncodeSeconds = 30;
    Job(window.Queue->item(2))->EncodeSeconds = 50;
    Job(window.Queue->item(3))->EncodeSeconds = 7;
    SetStatus(*window.Queue, window.Queue->item(2), "Completed in 00:00:50");
    SetStatus(*window.Queue, window.Queue->item(3), "Completed in 00:00:07");
    window.BatchStartTick = 1000;
    SelectOnly(window, {1, 2, 3});
    window.RemoveFile->click();
    EXPECT_EQ(window.BatchStartTick, 58000u);
    EXPECT_EQ(RowNames(window), "A E");
}

TEST_F(QueueEditingTest, FilesMenuEnablingFollowsTheSelection) {
    window.Queue->selectNone();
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
    window.Queue->clear();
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
    EXPECT_EQ(window.Queue->item(visible)->Caption, "row2");
    EXPECT_GT(window.Queue->topIndex(), 0);
    window.QueueMouseUp();
    EXPECT_FALSE(window.ScrollTimer->enabled());
}
