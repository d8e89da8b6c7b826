// The job record's link to its queue row: status texts and tests, row images,
// sorting by Order and freeing the record with its row.

#include <gtest/gtest.h>

#include "queue/job_record.h"

namespace {

// Adds a row carrying a new record with the given Order, as the probe would.
ui::ListItem* AddJob(ui::ListView& queue, int order) {
    // The row must exist before the record, because Item points back at it. The raw pointer in
    // Data is the record's sole link to an owner: it is freed when the row's deletion reaches
    // QueueDeletion, so a test attaches the handlers first or calls that function itself.
    ui::ListItem* row = queue.add();
    auto* record = new TFileData;
    record->Item = row;
    record->Order = order;
    row->Data = record;
    return row;
}

// Reads the Order values from the top row down, so the result shows the list's present sequence.
// Each row needs a record, since the result of Job is used without a null check.
std::vector<int> Orders(const ui::ListView& queue) {
    std::vector<int> orders;
    for (int i = 0; i < queue.count(); ++i) orders.push_back(Job(queue.item(i))->Order);
    return orders;
}

}  // namespace

TEST(JobStatusText, PercentTextIsWholeNumberFollowedByPercentCompleted) {
    // 0 and 100 are the ends of the range; neither gets a special text such as "Completed".
    EXPECT_EQ(PercentCompletedText(37), "37% completed");
    EXPECT_EQ(PercentCompletedText(0), "0% completed");
    EXPECT_EQ(PercentCompletedText(100), "100% completed");
}

TEST(JobStatusText, CompletedInTextPutsPrefixBeforeTime) {
    EXPECT_EQ(CompletedInText("00:03:12"), "Completed in 00:03:12");
    EXPECT_EQ(kStatusCompletedInPrefix, "Completed in ");
}

TEST(JobStatusText, FixedTextsAreTheProgramsOwn) {
    EXPECT_EQ(kStatusQueued, "Queued");
    EXPECT_EQ(kStatusPreparing, "Preparing...");
    EXPECT_EQ(kStatusCompleted, "Completed");
    EXPECT_EQ(kStatusSkipped, "Skipped");
}

// One text with the answer expected from each of the three tests. At most one answer is true in a
// case, and texts for other states have none.
struct StatusCase {
    const char* text;
    bool queued;
    bool skipped;
    bool completed;
};

class JobStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(JobStatusTest, TestsAreCaseSensitiveAndCompletedIsAPrefix) {
    const StatusCase& c = GetParam();
    EXPECT_EQ(IsQueued(c.text), c.queued);
    // The leading :: is needed inside a test body, where a plain IsSkipped would find the static
    // member that testing::Test already has.
    EXPECT_EQ(::IsSkipped(c.text), c.skipped);
    EXPECT_EQ(IsCompleted(c.text), c.completed);

    // The same through a row's status column.
    ui::ListView queue("Queue");
    // The second half stores the same text in a row and asks again, so the row overloads must
    // agree with the text overloads for every case.
    ui::ListItem* row = queue.add();
    SetStatus(queue, row, c.text);
    EXPECT_EQ(Status(row), c.text);
    EXPECT_EQ(IsQueued(row), c.queued);
    EXPECT_EQ(::IsSkipped(row), c.skipped);
    EXPECT_EQ(IsCompleted(row), c.completed);
}

// "Queued " fails because the whole text must be equal, while "Completed in 00:03:12" passes
// because its beginning is enough. "100% completed" fails twice over: its word is in lower case
// and does not stand at the start. "Complete" is one letter short of the prefix.
INSTANTIATE_TEST_SUITE_P(
    Texts, JobStatusTest,
    testing::Values(StatusCase{"Queued", true, false, false}, StatusCase{"queued", false, false, false},
                    StatusCase{"Queued ", false, false, false}, StatusCase{"Skipped", false, true, false},
                    StatusCase{"SKIPPED", false, false, false}, StatusCase{"Completed", false, false, true},
                    StatusCase{"Completed in 00:03:12", false, false, true},
                    StatusCase{"37% completed", false, false, false},
                    StatusCase{"100% completed", false, false, false}, StatusCase{"completed", false, false, false},
                    StatusCase{" Completed", false, false, false}, StatusCase{"Complete", false, false, false},
                    StatusCase{"Preparing...", false, false, false}, StatusCase{"", false, false, false}));

TEST(JobStatus, RowWithoutStatusColumnHasEmptyStatus) {
    ui::ListView queue("Queue");
    ui::ListItem* row = queue.add();
    EXPECT_EQ(Status(row), "");
    EXPECT_EQ(Status(nullptr), "");
    EXPECT_FALSE(IsQueued(row));
    // IsCompleted takes either a text or a row; the cast states that a null row is meant.
    EXPECT_FALSE(IsCompleted(static_cast<const ui::ListItem*>(nullptr)));
}

TEST(JobStatus, SetStatusReplacesFirstSubItem) {
    ui::ListView queue("Queue");
    ui::ListItem* row = queue.add();
    SetStatus(queue, row, kStatusQueued);
    SetStatus(queue, row, kStatusPreparing);
    // This is an ASSERT because the next line indexes the first sub item. A size of one after two
    // calls shows that the second call overwrote the text instead of appending it.
    ASSERT_EQ(row->SubItems.size(), 1u);
    EXPECT_EQ(row->SubItems[0], "Preparing...");
}

struct StageCase {
    long double percent;
    int stage;
};

class ProgressStageTest : public testing::TestWithParam<StageCase> {};

// The product is cut, not rounded, and then held within 0 to 4. 49.99 gives 1.9996 and so stage 1,
// 140 gives 5.6 and is held at 4, and -3 gives -0.12 and so 0. At 25, 50, 75 and 100 the product
// must reach the whole number, or the image would lag one stage behind.
TEST_P(ProgressStageTest, StageIsWholePartOfPercentTimesPointZeroFour) {
    EXPECT_EQ(ProgressStageImage(GetParam().percent), GetParam().stage) << static_cast<double>(GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(Percentages, ProgressStageTest,
                         testing::Values(StageCase{0, 0}, StageCase{24.9L, 0}, StageCase{25, 1}, StageCase{37, 1},
                                         StageCase{49.99L, 1}, StageCase{50, 2}, StageCase{74.9L, 2},
                                         StageCase{75, 3}, StageCase{99.9L, 3}, StageCase{100, 4},
                                         StageCase{140, 4}, StageCase{-3, 0}));

TEST(JobRowImages, ProgressStageAndTagMarker) {
    ui::ListView queue("Queue");
    ui::ListItem* row = queue.add();
    // Stage and tag marker use separate image fields of the row, so setting one leaves the other
    // alone. In the marker's field, -1 means no image.
    SetProgressStage(queue, row, 3);
    EXPECT_EQ(row->ImageIndex, 3);
    SetTagMarker(queue, row, true);
    EXPECT_EQ(row->StateIndex, 5);
    SetTagMarker(queue, row, false);
    EXPECT_EQ(row->StateIndex, -1);
}

TEST(JobRow, JobGivesTheRecordUnderTheRow) {
    ui::ListView queue("Queue");
    // The handlers are attached before the first record is added, so that the record goes with its
    // row when the list ends.
    AttachQueueHandlers(queue);
    ui::ListItem* row = AddJob(queue, 0);
    EXPECT_EQ(Job(row)->Item, row);
    EXPECT_EQ(Job(nullptr), nullptr);
    // A row added without a record has no Data, and Job passes that on as null, just as it does
    // for a null row.
    EXPECT_EQ(Job(queue.add()), nullptr);
}

struct CompareCase {
    int first;
    int second;
    int result;
};

class QueueCompareTest : public testing::TestWithParam<CompareCase> {};

TEST_P(QueueCompareTest, ComparesByOrder) {
    ui::ListView queue("Queue");
    AttachQueueHandlers(queue);
    ui::ListItem* a = AddJob(queue, GetParam().first);
    ui::ListItem* b = AddJob(queue, GetParam().second);
    // The result is exactly -1, 0 or 1. The pair INT32_MAX and INT32_MIN rules out plain
    // subtraction, whose true result of 4294967295 does not fit in 32 bits and would wrap to -1.
    EXPECT_EQ(QueueCompare(a, b), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Orders, QueueCompareTest,
                         testing::Values(CompareCase{5, 2, 1}, CompareCase{2, 5, -1}, CompareCase{3, 3, 0},
                                         CompareCase{-1, 0, -1}, CompareCase{INT32_MAX, INT32_MIN, 1}));

TEST(QueueHandlers, SortShowsRowsInAscendingOrder) {
    ui::ListView queue("Queue");
    AttachQueueHandlers(queue);
    AddJob(queue, 2);
    AddJob(queue, 0);
    AddJob(queue, 1);
    queue.sort();
    EXPECT_EQ(Orders(queue), (std::vector<int>{0, 1, 2}));
    // Sorting must also renumber the rows: Index has to match the new position, not the one the
    // row was added at.
    for (int i = 0; i < queue.count(); ++i) EXPECT_EQ(queue.item(i)->Index, i);
}

TEST(QueueHandlers, DeletingRowsFreesEachRecordExactlyOnce) {
    // liveCount covers the records of the whole process, so each check is made relative to the
    // count at the start.
    const int before = TFileData::liveCount();
    {
        // The list lives in an inner scope so that its destructor runs before the last check.
        ui::ListView queue("Queue");
        AttachQueueHandlers(queue);
        for (int i = 0; i < 4; ++i) AddJob(queue, i);
        EXPECT_EQ(TFileData::liveCount(), before + 4);

        // Position 1 holds the record with Order 1. The remaining records keep 0, 2 and 3:
        // removing a row does not close the gap in Order.
        queue.remove(queue.item(1));
        EXPECT_EQ(TFileData::liveCount(), before + 3);
        EXPECT_EQ(Orders(queue), (std::vector<int>{0, 2, 3}));

        queue.clear();
        EXPECT_EQ(TFileData::liveCount(), before);
        EXPECT_EQ(queue.count(), 0);

        // Two new rows are left in place on purpose, to give the list's destructor records to
        // free. They also show that the list and its handlers still work after clear.
        AddJob(queue, 0);
        AddJob(queue, 1);
        EXPECT_EQ(TFileData::liveCount(), before + 2);
    }
    // The list's own end deletes its remaining rows.
    EXPECT_EQ(TFileData::liveCount(), before);
}

TEST(QueueHandlers, DeletionHandlerTwiceOnOneRowFreesOnce) {
    const int before = TFileData::liveCount();
    ui::ListView queue("Queue");
    ui::ListItem* row = AddJob(queue, 0);
    // No handlers are attached here, so the direct calls are what frees the record. The row itself
    // outlives them, which is why its Data can still be read; the null left there makes the second
    // call do nothing.
    QueueDeletion(row);
    EXPECT_EQ(row->Data, nullptr);
    QueueDeletion(row);
    QueueDeletion(nullptr);
    EXPECT_EQ(TFileData::liveCount(), before);
}
