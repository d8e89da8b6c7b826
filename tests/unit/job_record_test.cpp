// The job records of the batch: status texts drawn from a job's state, the
// row images, the record at each row, the sort key, and each record freed
// exactly once when the batch lets its job go.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "engine/waiting_watcher.h"
#include "programs/quillet/quillet_profile.h"
#include "queue/editing.h"
#include "queue/job_status.h"
#include "window/queue_rows.h"
#include "tests/support/quiet_observer.h"

namespace {

// A batch of jobs without a window.
struct Jobs {
    // Appends a job named name whose sort key (its MP3 size) is key.
    TFileData& add(const std::string& name, int64_t key = 0) {
        auto job = std::make_unique<TFileData>();
        job->Wave.Name = name;
        job->Wave.Path = "C:\\music\\" + name + ".wav";
        job->Mp3.Size = key;
        return batch.append(std::move(job));
    }
    std::string names() const {
        std::string names;
        for (int row = 0; row < batch.count(); ++row) names += (row ? " " : "") + batch.job(row).Wave.Name;
        return names;
    }
    std::vector<int64_t> keys() const {
        std::vector<int64_t> keys;
        for (int row = 0; row < batch.count(); ++row) keys.push_back(batch.job(row).Mp3.Size);
        return keys;
    }

    WaitingWatcher watcher;
    QuietObserver observer;
    batch::Batch batch{QuilletEncoderProfile(), watcher, [] { return 0u; }, observer};
};

// The queue list over a batch, as the window shows it.
struct ShownQueue {
    explicit ShownQueue(batch::Batch& batch) : rows(batch) { list.setModel(&rows); }
    QueueRows rows;
    ui::ListView list{"Queue"};
};

// Every state a job can be in, with the fields its status text is drawn from.
struct Shape {
    JobState state;
    int32_t percent = -1;
    bool encoded = false;
    int32_t seconds = 0;
};
const Shape kEveryState[] = {
    {JobState::Queued},
    {JobState::Preparing},
    {JobState::Running},  // before its first progress tick
    {JobState::Running, 37},
    {JobState::Running, 100},
    {JobState::Completed},  // passed over: its MP3 was there
    {JobState::Completed, -1, true, 192},
    {JobState::Skipped},
    {JobState::Failed},
};

// A batch that holds one job of every state.
void AddEveryState(Jobs& jobs) {
    int number = 0;
    for (const Shape& shape : kEveryState) {
        TFileData& job = jobs.add("job" + std::to_string(number++));
        job.State = shape.state;
        job.Percent = shape.percent;
        job.Encoded = shape.encoded;
        job.EncodeSeconds = shape.seconds;
        job.FailureCode = 3;
    }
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

// No text is read back as a state: each case is a text, the state of the rows
// that show it, and whether any row shows it (none shows a text of another
// letter case or with stray spaces).
struct StatusCase {
    const char* text;
    bool queued;
    bool skipped;
    bool completed;
    bool shown;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class JobStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(JobStatusTest, TestsAreCaseSensitiveAndCompletedIsAPrefix) {
    const StatusCase& c = GetParam();
    Jobs jobs;
    AddEveryState(jobs);
    // Through each row's status column, as the list shows it.
    ShownQueue queue(jobs.batch);
    int shown = 0;
    for (int row = 0; row < queue.list.count(); ++row) {
        const TFileData& job = jobs.batch.job(row);
        EXPECT_EQ(queue.list.text(row, 1), batch::Batch::StatusOf(job));
        if (queue.list.text(row, 1) != c.text) continue;
        ++shown;
        EXPECT_EQ(job.State == JobState::Queued, c.queued) << c.text;
        EXPECT_EQ(job.State == JobState::Skipped, c.skipped) << c.text;
        EXPECT_EQ(job.State == JobState::Completed, c.completed) << c.text;
    }
    EXPECT_EQ(shown > 0, c.shown) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JobStatusTest,
    testing::Values(StatusCase{"Queued", true, false, false, true}, StatusCase{"queued", false, false, false, false},
                    StatusCase{"Queued ", false, false, false, false}, StatusCase{"Skipped", false, true, false, true},
                    StatusCase{"SKIPPED", false, false, false, false}, StatusCase{"Completed", false, false, true, true},
                    StatusCase{"Completed in 00:03:12", false, false, true, true},
                    StatusCase{"37% completed", false, false, false, true},
                    StatusCase{"100% completed", false, false, false, true},
                    StatusCase{"completed", false, false, false, false},
                    StatusCase{" Completed", false, false, false, false},
                    StatusCase{"Complete", false, false, false, false},
                    StatusCase{"Preparing...", false, false, false, true},
                    StatusCase{"", false, false, false, false}));

TEST(JobStatus, RowWithoutStatusColumnHasEmptyStatus) {
    Jobs jobs;
    jobs.add("a");
    ShownQueue queue(jobs.batch);
    EXPECT_EQ(queue.list.text(0, 2), "");  // a column the rows do not have
    EXPECT_EQ(queue.list.text(1, 1), "");  // no row
    // A list with no rows to show.
    ui::ListView bare("Queue");
    EXPECT_EQ(bare.text(0, 1), "");
    EXPECT_EQ(bare.count(), 0);
}

TEST(JobStatus, ANewStateReplacesTheStatusText) {
    Jobs jobs;
    TFileData& job = jobs.add("a");
    ShownQueue queue(jobs.batch);
    ASSERT_EQ(queue.list.text(0, 1), "Queued");
    job.State = JobState::Preparing;
    EXPECT_EQ(queue.list.text(0, 1), "Preparing...");
    EXPECT_EQ(queue.list.text(0, 2), "");  // the one status column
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
    Jobs jobs;
    TFileData& job = jobs.add("a");
    ShownQueue queue(jobs.batch);
    job.ProgressStage = 3;
    EXPECT_EQ(queue.list.image(0), 3);
    job.Tag.Present = true;
    EXPECT_EQ(queue.list.stateImage(0), 5);
    job.Tag.Present = false;
    EXPECT_EQ(queue.list.stateImage(0), -1);
}

TEST(JobRow, JobGivesTheRecordUnderTheRow) {
    Jobs jobs;
    TFileData& record = jobs.add("a");
    EXPECT_EQ(&jobs.batch.job(0), &record);
    EXPECT_EQ(jobs.batch.rowOf(record), 0);
    const TFileData stray;  // a record the batch does not hold has no row
    EXPECT_EQ(jobs.batch.rowOf(stray), -1);
    TFileData& second = jobs.add("b");
    EXPECT_EQ(&jobs.batch.job(1), &second);
}

// The sort key of two jobs, a ahead of b, and how a's compares with b's.
struct CompareCase {
    int first;
    int second;
    int result;
};

class BatchSortCompareTest : public testing::TestWithParam<CompareCase> {};

TEST_P(BatchSortCompareTest, ComparesByKey) {
    Jobs jobs;
    jobs.add("a", GetParam().first);
    jobs.add("b", GetParam().second);
    // Ascending, then descending: equal keys keep their order both times.
    jobs.batch.sort(kSortBySpace);
    EXPECT_EQ(jobs.names(), GetParam().result > 0 ? "b a" : "a b");
    jobs.batch.sort(-kSortBySpace);
    EXPECT_EQ(jobs.names(), GetParam().result < 0 ? "b a" : "a b");
}

INSTANTIATE_TEST_SUITE_P(Keys, BatchSortCompareTest,
                         testing::Values(CompareCase{5, 2, 1}, CompareCase{2, 5, -1}, CompareCase{3, 3, 0},
                                         CompareCase{-1, 0, -1}, CompareCase{INT32_MAX, INT32_MIN, 1}));

TEST(BatchRecords, SortShowsRowsInAscendingOrder) {
    Jobs jobs;
    jobs.add("a", 2);
    jobs.add("b", 0);
    jobs.add("c", 1);
    jobs.batch.sort(kSortBySpace);
    EXPECT_EQ(jobs.keys(), (std::vector<int64_t>{0, 1, 2}));
    for (int i = 0; i < jobs.batch.count(); ++i) EXPECT_EQ(jobs.batch.rowOf(jobs.batch.job(i)), i);
}

TEST(BatchRecords, DeletingRowsFreesEachRecordExactlyOnce) {
    const int before = TFileData::liveCount();
    {
        Jobs jobs;
        for (int i = 0; i < 4; ++i) jobs.add("job" + std::to_string(i), i);
        EXPECT_EQ(TFileData::liveCount(), before + 4);

        jobs.batch.setSelected(1, true);
        ASSERT_TRUE(jobs.batch.removeSelected());
        EXPECT_EQ(TFileData::liveCount(), before + 3);
        EXPECT_EQ(jobs.keys(), (std::vector<int64_t>{0, 2, 3}));

        jobs.batch.clear();
        EXPECT_EQ(TFileData::liveCount(), before);
        EXPECT_EQ(jobs.batch.count(), 0);

        jobs.add("again0", 0);
        jobs.add("again1", 1);
        EXPECT_EQ(TFileData::liveCount(), before + 2);
    }
    // The batch's own end frees its remaining jobs.
    EXPECT_EQ(TFileData::liveCount(), before);
}

TEST(BatchRecords, RemovingARowTwiceFreesOnce) {
    const int before = TFileData::liveCount();
    Jobs jobs;
    jobs.add("a");
    jobs.batch.setSelected(0, true);
    ASSERT_TRUE(jobs.batch.removeSelected());
    EXPECT_EQ(jobs.batch.count(), 0);
    // Nothing is left to remove.
    EXPECT_FALSE(jobs.batch.removeSelected());
    jobs.batch.removeCompleted();
    EXPECT_EQ(TFileData::liveCount(), before);
}
