// Free space of a drive, the drives menu under the queue, and the recount of
// the job count, batch bytes, required space and row order.

#include <gtest/gtest.h>

#include <memory>

#include "window/main_window.h"
#include "window/disk_space.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"

namespace {

// ---- stand-ins for the two system calls ----------------------------------------

struct FakeDisk {
    BOOL exResult = TRUE;
    uint64_t exTotalFree = 0;
    BOOL oldResult = TRUE;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    std::vector<std::string> roots;  // every root asked for, in call order
};
// Global because the system calls' signatures leave no room for a context argument. The fixture
// resets it before each test.
FakeDisk fake;

// The root is noted before the result is decided, so a failed call is on record too. On failure
// the output arguments stay untouched.
BOOL WINAPI FakeFreeSpaceEx(LPCSTR root, PULARGE_INTEGER available, PULARGE_INTEGER total, PULARGE_INTEGER totalFree) {
    fake.roots.push_back(std::string("ex ") + root);
    if (!fake.exResult) return FALSE;
    // What the caller may use differs from the disk's free bytes: only the latter counts.
    available->QuadPart = fake.exTotalFree / 2;
    total->QuadPart = fake.exTotalFree * 4;
    totalFree->QuadPart = fake.exTotalFree;
    return TRUE;
}

// Answers in clusters, as the real call does, so the multiplication is left to the code under
// test. The prefix "old " tells its entries from those of the newer call.
BOOL WINAPI FakeFreeSpace(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                          LPDWORD totalClusters) {
    fake.roots.push_back(std::string("old ") + root);
    if (!fake.oldResult) return FALSE;
    *sectorsPerCluster = fake.sectorsPerCluster;
    *bytesPerSector = fake.bytesPerSector;
    *freeClusters = fake.freeClusters;
    *totalClusters = fake.totalClusters;
    return TRUE;
}

const DiskFreeCalls kBothCalls{FakeFreeSpaceEx, FakeFreeSpace};
// A null first pointer stands for a system whose kernel32 does not export the newer call.
const DiskFreeCalls kOldCallOnly{nullptr, FakeFreeSpace};

class DiskFreeSpaceTest : public testing::Test {
protected:
    void SetUp() override { fake = FakeDisk{}; }
};

// A drive letter the system does not have, as "x:\".
std::string AbsentDrive() {
    // Searches from z down to c, since high letters are the least used. The floppy letters a and b
    // are never returned, because the menu would leave them out. The result is empty when every
    // letter is taken, so callers that depend on it should check.
    const DWORD mask = GetLogicalDrives();
    for (int letter = 25; letter >= 2; --letter)
        if (!(mask & (DWORD{1} << letter))) return std::string(1, static_cast<char>('a' + letter)) + ":\\";
    return {};
}

// ---- queue rows ------------------------------------------------------------------------

// A job appended to the window's batch with its sizes (the batch counts them
// as it takes the job).
TFileData* AddJob(MainWindow& window, const std::string& path, int32_t mp3Size, int32_t waveSize = 1000,
                  int32_t doneBytes = 0) {
    // The batch takes ownership. The returned pointer only refers to the job and is good until
    // that job is removed.
    auto job = std::make_unique<TFileData>();
    job->Wave.Path = path;
    job->Wave.Size = waveSize;
    job->Wave.DoneBytes = doneBytes;
    job->Mp3.Size = mp3Size;
    return &window.Batch.append(std::move(job));
}

// The path with a number before its extension: jobs on one drive, each with
// a path of its own (the batch queues a path once).
std::string Numbered(const std::string& path, int number) {
    // Cuts exactly four characters, so the path must end in an extension of three letters:
    // C:\music\x.wav with 3 becomes C:\music\x3.wav.
    return path.substr(0, path.size() - 4) + std::to_string(number) + ".wav";
}

std::vector<std::string> EntryCaptions(const MainWindow& window) {
    std::vector<std::string> captions;
    for (const auto& entry : window.DrivesMenu->items()) captions.push_back(entry->caption());
    return captions;
}

int CheckedEntry(const MainWindow& window) {
    // The first checked entry, or -1 if there is none. It does not notice a second checked entry.
    for (int i = 0; i < window.DrivesMenu->count(); ++i)
        if (window.DrivesMenu->item(i)->checked()) return i;
    return -1;
}

void BuildMenu(MainWindow& window, std::vector<std::string> drives, int driveIndex = 0) {
    // The index has to be set first, because building the menu reads it to choose the checked
    // entry. The list is taken by value, since BuildDrivesMenu removes entries from the vector it
    // is given.
    window.DriveIndex = driveIndex;
    window.BuildDrivesMenu(drives);
}

constexpr int32_t kMegabyte = 1048576;

}  // namespace

// ---- DiskFreeSpace ------------------------------------------------------------------

TEST_F(DiskFreeSpaceTest, NewCallGivesTheDisksFreeBytesInFullAboveFourGigabytes) {
    // 5 * 1024 + 3 = 5123 megabytes. The ull makes the product 64 bits wide. A result that used
    // only the low half would lose 4096 of them.
    fake.exTotalFree = 5ull * 1024 * kMegabyte + 3 * kMegabyte;  // high part 1
    const DiskSpace space = DiskFreeSpace("d:\\music\\song.mp3", kBothCalls);
    EXPECT_EQ(space.text, "5123mb");
    EXPECT_EQ(space.bytes, static_cast<long double>(fake.exTotalFree));
    // Only the root of the path is asked for, and the old call is not made when the newer one
    // succeeds.
    EXPECT_EQ(fake.roots, (std::vector<std::string>{"ex d:\\"}));
}

struct RoundingCase {
    uint64_t bytes;
    const char* text;
};

// GoogleTest finds this by the type's namespace and uses it to name a failing case instead of
// dumping its bytes.
void PrintTo(const RoundingCase& c, std::ostream* os) { *os << c.bytes << " bytes"; }

class DiskFreeSpaceRoundingTest : public DiskFreeSpaceTest, public testing::WithParamInterface<RoundingCase> {};

TEST_P(DiskFreeSpaceRoundingTest, MegabytesRoundHalvesToEven) {
    fake.exTotalFree = GetParam().bytes;
    EXPECT_EQ(DiskFreeSpace("c:\\", kBothCalls).text, GetParam().text);
}

// The halves show the rule: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 again and 3.5 gives 4. One byte
// above a half is enough to round up.
INSTANTIATE_TEST_SUITE_P(Sizes, DiskFreeSpaceRoundingTest,
                         testing::Values(RoundingCase{0, "0mb"}, RoundingCase{kMegabyte / 2, "0mb"},
                                         RoundingCase{kMegabyte / 2 + 1, "1mb"},
                                         RoundingCase{kMegabyte + kMegabyte / 2, "2mb"},
                                         RoundingCase{2 * kMegabyte + kMegabyte / 2, "2mb"},
                                         RoundingCase{3 * kMegabyte + kMegabyte / 2, "4mb"}));

struct OldCallCase {
    const char* what;
    DiskFreeCalls calls;
    BOOL exResult;
    DWORD freeClusters;
    DWORD totalClusters;
    const char* text;
};

void PrintTo(const OldCallCase& c, std::ostream* os) { *os << c.what; }

class DiskFreeSpaceOldCallTest : public DiskFreeSpaceTest, public testing::WithParamInterface<OldCallCase> {};

// The old call is reached in two ways, a missing newer call and one that fails, and both must end
// in the same text. When all clusters are free the figure may be a ceiling, so the text says "> ".
// The byte count is the plain product in either case.
TEST_P(DiskFreeSpaceOldCallTest, OldCallMarksAnAllFreeDiskAsAtLeast) {
    const OldCallCase& c = GetParam();
    fake.exResult = c.exResult;
    // 64 * 512 = 32,768 bytes in a cluster, so 32 clusters make a megabyte: 65504 of them are 2047
    // megabytes, 100000 are 3125 and 200000 are 6250.
    fake.sectorsPerCluster = 64;
    fake.bytesPerSector = 512;  // 32 kB clusters
    fake.freeClusters = c.freeClusters;
    fake.totalClusters = c.totalClusters;
    const DiskSpace space = DiskFreeSpace("e:\\x", c.calls);
    EXPECT_EQ(space.text, c.text) << c.what;
    EXPECT_EQ(space.bytes, 32768.0L * c.freeClusters) << c.what;
    // Only the last root is compared, because with both calls given the failed newer one is on the
    // list before it.
    EXPECT_EQ(fake.roots.back(), "old e:\\") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, DiskFreeSpaceOldCallTest,
    testing::Values(OldCallCase{"not exported, all free", kOldCallOnly, TRUE, 65504, 65504, "> 2047mb"},
                    OldCallCase{"not exported, partly free", kOldCallOnly, TRUE, 32, 65504, "1mb"},
                    OldCallCase{"new call fails, all free", kBothCalls, FALSE, 65504, 65504, "> 2047mb"},
                    OldCallCase{"new call fails, partly free", kBothCalls, FALSE, 100000, 200000, "3125mb"},
                    // 64 x 200000 x 512 does not fit into 32 bits.
                    OldCallCase{"beyond 32 bits", kOldCallOnly, TRUE, 200000, 400000, "6250mb"}));

TEST_F(DiskFreeSpaceTest, NeitherCallWorkingGivesUnknownAndZeroBytes) {
    fake.exResult = FALSE;
    fake.oldResult = FALSE;
    // Runs with and without the newer call, so that a failure of the old one is met both as second
    // and as only attempt.
    for (const DiskFreeCalls& calls : {kBothCalls, kOldCallOnly}) {
        const DiskSpace space = DiskFreeSpace("q:\\", calls);
        EXPECT_EQ(space.text, "Unknown");
        EXPECT_EQ(space.bytes, 0.0L);
    }
}

TEST(DiskFreeSpaceSystem, SystemDriveIsMeasuredAndAnAbsentOneIsUnknown) {
    const DiskSpace system = DiskFreeSpace("c:\\windows");
    // Asserted first, because the next line subtracts 2 from the length and would wrap around on a
    // shorter text.
    ASSERT_GE(system.text.size(), 3u);
    EXPECT_EQ(system.text.substr(system.text.size() - 2), "mb");
    EXPECT_GT(system.bytes, 0.0L);

    const std::string absent = AbsentDrive();
    ASSERT_FALSE(absent.empty());
    // Without a second argument the real system calls are used. An absent drive must give text and
    // zero bytes, not an error.
    const DiskSpace missing = DiskFreeSpace(absent);
    EXPECT_EQ(missing.text, "Unknown");
    EXPECT_EQ(missing.bytes, 0.0L);
}

TEST(DiskFreeSpaceSystem, SystemCallsIncludeTheNewCallWhereKernel32ExportsIt) {
    const DiskFreeCalls calls = SystemDiskFreeCalls();
    EXPECT_NE(calls.getDiskFreeSpaceEx, nullptr);
    EXPECT_NE(calls.getDiskFreeSpace, nullptr);
}

// ---- drive lists ------------------------------------------------------------------

TEST(DriveListTest, MaskBitsBecomeLowerCaseRootsInLetterOrder) {
    EXPECT_EQ(DriveList(0), std::vector<std::string>{});
    // Bit 0 is a, bit 25 is z. The floppy drives are still in this list and are dropped only when
    // the menu is built.
    EXPECT_EQ(DriveList(0x1 | 0x2 | 0x4 | (1u << 25)), (std::vector<std::string>{"a:\\", "b:\\", "c:\\", "z:\\"}));
    EXPECT_EQ(DriveList(0x8 | 0x10), (std::vector<std::string>{"d:\\", "e:\\"}));
}

// Compared with the live mask and not with fixed letters, since the drives differ from machine to
// machine.
TEST(DriveListTest, SystemListFollowsTheLogicalDrives) {
    EXPECT_EQ(SystemDriveList(), DriveList(GetLogicalDrives()));
    EXPECT_FALSE(SystemDriveList().empty());
}

// ---- the drives menu ----------------------------------------------------------------

TEST(DrivesMenuTest, FloppyDrivesAreLeftOutOfMenuAndList) {
    MainWindow window(QuilletProfile());
    // A named vector, because the call changes it: afterwards the list and the menu have the same
    // entries, so an index into one fits the other. The upper case B shows that letter case does
    // not matter.
    std::vector<std::string> drives{"a:\\", "B:\\", "c:\\", "d:\\", "z:\\"};
    window.BuildDrivesMenu(drives);
    EXPECT_EQ(drives, (std::vector<std::string>{"c:\\", "d:\\", "z:\\"}));
    EXPECT_EQ(EntryCaptions(window), (std::vector<std::string>{"on disk c:", "on disk d:", "on disk z:"}));
    for (const auto& entry : window.DrivesMenu->items()) EXPECT_TRUE(entry->radioItem());
}

struct DriveIndexCase {
    int driveIndex;
    int checked;
    const char* caption;
};

void PrintTo(const DriveIndexCase& c, std::ostream* os) { *os << "drive index " << c.driveIndex; }

class DrivesMenuIndexTest : public testing::TestWithParam<DriveIndexCase> {};

// An index beyond the end and a negative one both fall back to the last entry, so a saved index
// stays usable when drives have gone.
TEST_P(DrivesMenuIndexTest, SavedIndexChecksItsEntryOrTheLast) {
    MainWindow window(FendrelProfile());
    BuildMenu(window, {"c:\\", "d:\\", "e:\\"}, GetParam().driveIndex);
    EXPECT_EQ(CheckedEntry(window), GetParam().checked);
    EXPECT_EQ(window.DriveButton->caption(), GetParam().caption);
    // The drives named here may not exist on the machine, so the text may be a size or "Unknown".
    // Only its presence can be checked.
    EXPECT_FALSE(window.TotalBar->text(1).empty());
}

INSTANTIATE_TEST_SUITE_P(Indexes, DrivesMenuIndexTest,
                         testing::Values(DriveIndexCase{0, 0, "Req. and free on c:"},
                                         DriveIndexCase{1, 1, "Req. and free on d:"},
                                         DriveIndexCase{2, 2, "Req. and free on e:"},
                                         DriveIndexCase{7, 2, "Req. and free on e:"},
                                         DriveIndexCase{-1, 2, "Req. and free on e:"}));

TEST(DrivesMenuTest, FreeSpacePanelShowsTheCheckedDrive) {
    MainWindow window(QuilletProfile());
    const std::string absent = AbsentDrive();
    BuildMenu(window, {"c:\\", absent}, 1);
    EXPECT_EQ(window.TotalBar->text(1), "Unknown");

    MainWindow other(QuilletProfile());
    BuildMenu(other, {"c:\\", absent}, 0);
    EXPECT_EQ(other.TotalBar->text(1), DiskFreeSpace("c:\\").text);
}

// Without an entry there is no checked drive, and the recount falls back to C: the 3 megabytes of
// the first job count, the 5 of the second do not.
TEST(DrivesMenuTest, OnlyFloppyDrivesLeaveMenuEmptyAndCountOnC) {
    MainWindow window(QuilletProfile());
    BuildMenu(window, {"a:\\", "b:\\"});
    EXPECT_EQ(window.DrivesMenu->count(), 0);
    EXPECT_EQ(window.TotalBar->text(1), "");
    EXPECT_EQ(window.DriveButton->caption(), "Req. and free");

    AddJob(window, "C:\\music\\a.wav", 3 * kMegabyte);
    AddJob(window, "D:\\music\\b.wav", 5 * kMegabyte);
    window.RecountTotals();
    EXPECT_EQ(window.TotalBar->text(0), "3mb");
}

// A click has to update four things together: the check mark, the button, the free space and the
// required space. No separate recount is called after it.
TEST(DrivesMenuTest, ClickingAnEntryChecksItShowsItsDriveAndRecounts) {
    MainWindow window(QuilletProfile());
    const std::string absent = AbsentDrive();
    BuildMenu(window, {"c:\\", "d:\\", absent}, 0);
    AddJob(window, "C:\\music\\a.wav", 3 * kMegabyte);
    AddJob(window, "D:\\music\\b.wav", 5 * kMegabyte);
    window.RecountTotals();
    ASSERT_EQ(window.TotalBar->text(0), "3mb");

    window.DrivesMenu->item(1)->click();
    EXPECT_EQ(CheckedEntry(window), 1);
    EXPECT_EQ(window.DriveButton->caption(), "Req. and free on d:");
    EXPECT_EQ(window.TotalBar->text(0), "5mb");

    window.DrivesMenu->item(2)->click();
    EXPECT_EQ(CheckedEntry(window), 2);
    EXPECT_EQ(window.DriveButton->caption(), "Req. and free on " + absent.substr(0, 2));
    EXPECT_EQ(window.TotalBar->text(1), "Unknown");
    // No job writes to the absent drive, so the required space is zero although the free space is
    // unknown.
    EXPECT_EQ(window.TotalBar->text(0), "0mb");
}

// ---- RecountTotals ------------------------------------------------------------------

TEST(RecountTotalsTest, TargetFolderDecidesTheDriveForEveryJob) {
    MainWindow window(QuilletProfile());
    BuildMenu(window, {"c:\\", "d:\\"}, 0);
    window.OutputFolder->setText("D:\\MP3\\");
    AddJob(window, "C:\\music\\a.wav", 2 * kMegabyte);
    AddJob(window, "C:\\music\\b.wav", 3 * kMegabyte);
    AddJob(window, "E:\\other\\c.wav", 4 * kMegabyte);
    window.RecountTotals();
    EXPECT_EQ(window.TotalBar->text(0), "0mb");

    window.DrivesMenu->item(1)->click();
    EXPECT_EQ(window.TotalBar->text(0), "9mb");

    window.OutputFolder->setText("d:\\mp3\\");  // compared in upper case
    window.RecountTotals();
    EXPECT_EQ(window.TotalBar->text(0), "9mb");
}

TEST(RecountTotalsTest, WithoutTargetOnlySourcesOnTheCheckedDriveCount) {
    MainWindow window(FendrelProfile());
    BuildMenu(window, {"c:\\", "d:\\"}, 1);
    AddJob(window, "D:\\music\\a.wav", 2 * kMegabyte);
    AddJob(window, "c:\\music\\b.wav", 3 * kMegabyte);
    AddJob(window, "d:\\music\\c.wav", 4 * kMegabyte);  // lower case counts too
    // A network path has no drive letter. The share named d must not be taken for drive d:.
    AddJob(window, "\\\\server\\d\\d.wav", 8 * kMegabyte);
    window.RecountTotals();
    // 2 + 4 from the two jobs on d:, whichever case their letter has.
    EXPECT_EQ(window.TotalBar->text(0), "6mb");

    window.DrivesMenu->item(0)->click();
    EXPECT_EQ(window.TotalBar->text(0), "3mb");
}

// A finished job still counts in full: its space and bytes stay in the totals, 4000 + 6000 + 10000
// and, for the bytes done, 4000 + 1500 + 0.
TEST(RecountTotalsTest, EveryRowCountsWhateverItsStatus) {
    MainWindow window(QuilletProfile());
    BuildMenu(window, {"c:\\"});
    TFileData* done = AddJob(window, "C:\\a.wav", kMegabyte, 4000, 4000);
    TFileData* running = AddJob(window, "C:\\b.wav", kMegabyte, 6000, 1500);
    done->State = JobState::Completed;  // "Completed in 00:01:00"
    done->Encoded = true;
    done->EncodeSeconds = 60;
    running->State = JobState::Running;  // "25% completed"
    running->Percent = 25;
    AddJob(window, "C:\\c.wav", kMegabyte, 10000, 0);
    window.RecountTotals();
    EXPECT_EQ(window.TotalBar->text(0), "3mb");
    EXPECT_EQ(window.Batch.totals().bytes, 20000.0L);
    EXPECT_EQ(window.Batch.totals().doneBytes, 5500.0L);
    EXPECT_EQ(window.AllBar1->text(2), "003");
}

struct RequiredCase {
    std::vector<int32_t> sizes;
    const char* text;
};

void PrintTo(const RequiredCase& c, std::ostream* os) { *os << c.sizes.size() << " jobs, " << c.text; }

class RecountRequiredTest : public testing::TestWithParam<RequiredCase> {};

// The sizes are added first and the sum is rounded once. A half and a whole megabyte are 1.5 and
// give 2, where rounding each job by itself would give 0 + 1.
TEST_P(RecountRequiredTest, RequiredSpaceRoundsHalvesToEven) {
    MainWindow window(QuilletProfile());
    BuildMenu(window, {"c:\\"});
    int number = 0;
    for (int32_t size : GetParam().sizes) AddJob(window, Numbered("C:\\music\\x.wav", number++), size);
    window.RecountTotals();
    EXPECT_EQ(window.TotalBar->text(0), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecountRequiredTest,
                         testing::Values(RequiredCase{{kMegabyte / 2, kMegabyte}, "2mb"},
                                         RequiredCase{{kMegabyte + kMegabyte / 2, kMegabyte}, "2mb"},
                                         RequiredCase{{kMegabyte + kMegabyte / 2, 2 * kMegabyte}, "4mb"},
                                         RequiredCase{{kMegabyte / 2}, "0mb"},
                                         RequiredCase{{kMegabyte / 2, 1}, "1mb"}));

TEST(RecountTotalsTest, RemovingAllRowsShowsNoJobsAndNoSpace) {
    MainWindow window(QuilletProfile());
    BuildMenu(window, {"c:\\"});
    for (int i = 0; i < 12; ++i) AddJob(window, Numbered("C:\\music\\x.wav", i), kMegabyte, 2000, 100);
    window.RecountTotals();
    ASSERT_EQ(window.AllBar1->text(2), "012");
    ASSERT_EQ(window.TotalBar->text(0), "12mb");

    // Always removes the first row. The assertion also ends the test if a removal fails, as the
    // loop would otherwise never finish.
    while (window.Batch.count() > 0) {
        window.Batch.setSelected(0, true);
        ASSERT_TRUE(window.Batch.removeSelected());
    }
    window.RecountTotals();
    EXPECT_EQ(window.AllBar1->text(2), "000");
    EXPECT_EQ(window.TotalBar->text(0), "0mb");
    EXPECT_EQ(window.Batch.totals().bytes, 0.0L);
    EXPECT_EQ(window.Batch.totals().doneBytes, 0.0L);
}

// Rows 1 and 3 go in a single removal, so the rows behind each gap have to close up: the third job
// moves to row 1 and the fifth to row 2.
TEST(RecountTotalsTest, RemovedRowsLeaveTheOthersInOrderFromZero) {
    MainWindow window(FendrelProfile());
    std::vector<TFileData*> jobs;
    // After the removal the pointers at 1 and 3 refer to jobs the batch has given up, so only the
    // other three are used.
    for (int i = 0; i < 5; ++i) jobs.push_back(AddJob(window, Numbered("C:\\x.wav", i), 0));
    window.Batch.setSelected(1, true);
    window.Batch.setSelected(3, true);
    ASSERT_TRUE(window.Batch.removeSelected());
    window.RecountTotals();
    EXPECT_EQ(window.Batch.rowOf(*jobs[0]), 0);
    EXPECT_EQ(window.Batch.rowOf(*jobs[2]), 1);
    EXPECT_EQ(window.Batch.rowOf(*jobs[4]), 2);
    EXPECT_EQ(window.AllBar1->text(2), "003");
}
