// Queue editing as index arithmetic: moving the selection, pasting cut rows,
// sorting; and the batch's removable rows.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "engine/waiting_watcher.h"
#include "programs/quillet/quillet_profile.h"
#include "queue/editing.h"
#include "tests/support/quiet_observer.h"

namespace {

// The rows "ABCDE..." in the given order, as letters.
std::string Letters(const RowOrder& order) {
    std::string letters;
    // order[i] is the old index of the row that now stands at place i, so {0, 1, 3, 2, 4} reads
    // "ABDCE": the letter names the row, its place in the string the new position.
    for (int index : order) letters += static_cast<char>('A' + index);
    return letters;
}

// Selection flags from the letters that are set ("BC" of 5 rows).
std::vector<bool> Marks(int count, const std::string& set) {
    std::vector<bool> marks(static_cast<size_t>(count), false);
    // Each letter must lie within the first count letters: the index is letter minus 'A' and
    // operator[] does not check it. Marks(5, "BC") sets flags 1 and 2.
    for (char letter : set) marks[static_cast<size_t>(letter - 'A')] = true;
    return marks;
}

}  // namespace

// The expected rows are what single exchanges give when they start at the edge the block moves
// toward. For "BC" by -1, B changes with A (BACDE), then C with A (BCADE). Starting with C would
// give CABDE and break the block's own order.
TEST(MoveSelectedRows, ExchangesEachSelectedRowWithTheRowThatFarAway) {
    struct Case {
        const char* what;
        const char* selected;
        int offset;
        const char* rows;
        // The offset really used, after one limit for the whole selection: D has three rows above
        // it, so -7 becomes -3 and E moves by three as well. In "AC" by -1, A has no room, so C
        // stays too.
        int applied;
    };
    const Case cases[] = {
        {"one row down by one", "C", 1, "ABDCE", 1},
        {"a block up by one passes its neighbour", "BC", -1, "BCADE", -1},
        {"a block up by three at once", "DE", -3, "DECAB", -3},
        {"first row up: nothing", "AC", -1, "ABCDE", 0},
        {"last row down: nothing", "CE", 1, "ABCDE", 0},
        {"offset 0: nothing", "C", 0, "ABCDE", 0},
        {"nothing selected: nothing", "", 2, "ABCDE", 0},
        {"past the top: limited to the room left", "DE", -7, "DECAB", -3},
        {"past the bottom: limited to the room left", "C", 5, "ABEDC", 2},
        {"scattered rows down by one", "AC", 1, "BADCE", 1},
    };
    for (const Case& c : cases) {
        const RowMove move = MoveSelectedRows(Marks(5, c.selected), c.offset);
        EXPECT_EQ(Letters(move.order), c.rows) << c.what;
        EXPECT_EQ(move.offset, c.applied) << c.what;
    }
}

TEST(PasteCutRows, PutsTheCutRowsBehindTheTargetInTheirOrder) {
    struct Case {
        const char* what;
        const char* cut;
        // A zero-based row in the order before the cut. Taking B and D out leaves A, C, E; target
        // 2 is still C, so B and D go in behind it and give ACBDE.
        int target;
        const char* rows;
    };
    const Case cases[] = {
        {"B and D behind C", "BD", 2, "ACBDE"},
        {"D and E behind A", "DE", 0, "ADEBC"},
        {"A behind E", "A", 4, "BCDEA"},
        {"the target cut itself keeps its place at the head", "CE", 2, "ABCED"},
        {"nothing cut: nothing moves", "", 1, "ABCDE"},
    };
    for (const Case& c : cases) EXPECT_EQ(Letters(PasteCutRows(Marks(5, c.cut), c.target)), c.rows) << c.what;
}

// The tag's size picks the key (1 name, 2 path, 3 MP3 size) and its sign the direction. A greater
// first job gives the tag itself, a smaller one the negated tag, equal keys 0. So zeta against
// alpha gives -1 for tag 1 and 1 for tag -1.
TEST(CompareForSort, ComparesByteByByteOrBySizeInBothDirections) {
    TFileData zeta, alpha, big;
    zeta.Wave.Name = "Zeta";
    zeta.Wave.Path = "c:\\b\\Zeta.wav";
    zeta.Mp3.Size = 100;
    alpha.Wave.Name = "alpha";
    alpha.Wave.Path = "C:\\a\\alpha.wav";
    alpha.Mp3.Size = 100;
    big.Wave.Name = "\xE4rger";  // a byte above 127 sorts after every ASCII letter
    big.Wave.Path = "C:\\a\\big.wav";
    big.Mp3.Size = 5000;
    EXPECT_EQ(CompareForSort(zeta, alpha, 1), -1);   // "Z" (90) before "a" (97)
    EXPECT_EQ(CompareForSort(zeta, alpha, -1), 1);
    // Holds only if bytes compare as unsigned: as a signed char, 0xE4 is -28 and would come before
    // "a".
    EXPECT_EQ(CompareForSort(big, alpha, 1), 1);
    EXPECT_EQ(CompareForSort(zeta, alpha, 2), 2);    // "c:" after "C:"
    EXPECT_EQ(CompareForSort(zeta, alpha, 3), 0);    // equal sizes are equal
    EXPECT_EQ(CompareForSort(big, alpha, -3), -3);  // the greater key gives the tag itself
    // A tag that names no key makes all jobs equal instead of failing.
    EXPECT_EQ(CompareForSort(big, alpha, 7), 0);

    const std::vector<const TFileData*> jobs{&alpha, &big, &zeta};
    // The result lists old indexes in their new order: Zeta is job 2, alpha job 0, and the name
    // starting with byte 0xE4 is job 1.
    EXPECT_EQ(SortedOrder(jobs, 1), (RowOrder{2, 0, 1}));
    EXPECT_EQ(SortedOrder(jobs, -3), (RowOrder{1, 0, 2}));  // largest first; equal ones keep their order
    // alpha and zeta both have size 100, so the sort must be stable to keep 0 before 2 here as
    // well as in the descending case.
    EXPECT_EQ(SortedOrder(jobs, 3), (RowOrder{0, 2, 1}));
}

TEST(IsRemovable, OnlyRowsTheEngineIsNotWorkingOn) {
    // Every state a job can be in, with the fields its status text is drawn from.
    struct Shape {
        JobState state;
        int32_t percent = -1;
        bool encoded = false;
        int32_t seconds = 0;
        bool checking = false;
        int32_t failure = 0;
    };
    const Shape shapes[] = {
        {JobState::Queued},    {JobState::Preparing}, {JobState::Running}, {JobState::Running, 37},
        {JobState::Completed}, {JobState::Completed, -1, true, 60},        {JobState::Skipped},
        {JobState::Running, 100, false, 0, true},    {JobState::Failed, -1, false, 0, false, 3},
    };
    // Each row that shows the status is checked (shown: some state shows it).
    struct Case {
        const char* status;
        bool started;
        bool removable;
        // Guards the table itself. If a status were misspelt, no row would match it and the
        // removable check would pass without running; "queued" in lower case shows that the match
        // is exact.
        bool shown;
    };
    const Case cases[] = {
        {"Queued", false, true, true},          {"Skipped", false, true, true},
        {"Completed", false, true, true},       {"Completed in 00:01:00", false, true, true},
        {"Preparing...", false, false, true},   {"37% completed", false, false, true},
        {"Failed: source damaged", false, true, true},
        // Started stays set on a completed job until the reset: the status alone decides.
        {"Queued", true, true, true},           {"Completed in 00:01:00", true, true, true},
        {"Failed: source damaged", true, true, true},
        {"Preparing...", true, false, true},    {"37% completed", true, false, true},
        {"Checking...", true, false, true},     {"queued", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        WaitingWatcher watcher;
        QuietObserver observer;
        // A new batch for each case, because started is written into all its rows. The watcher and
        // the observer are declared first and so are destroyed after the model that was given
        // them.
        batch::Batch model(QuilletEncoderProfile(), watcher, [] { return 0u; }, observer);
        for (const Shape& shape : shapes) {
            auto job = std::make_unique<TFileData>();
            // The running count gives each job a path of its own, 0.wav to 8.wav for the nine
            // shapes.
            job->Wave.Path = "C:\\music\\" + std::to_string(model.count()) + ".wav";
            job->State = shape.state;
            job->Percent = shape.percent;
            job->Encoded = shape.encoded;
            job->EncodeSeconds = shape.seconds;
            job->Started = c.started;
            job->Checking = shape.checking;
            job->FailureCode = shape.failure;
            // Ownership moves to the batch and job is empty afterwards, so every field has to be
            // set before this.
            model.append(std::move(job));
        }
        int shown = 0;
        for (int row = 0; row < model.count(); ++row) {
            // Rows are picked by their status text, not by their state, so two shapes that show
            // the same text must also agree on whether they can be removed.
            if (batch::Batch::StatusOf(model.job(row)) != c.status) continue;
            ++shown;
            EXPECT_EQ(model.isRemovable(row), c.removable) << c.status << " " << c.started << " row " << row;
        }
        EXPECT_EQ(shown > 0, c.shown) << c.status;
    }
}
