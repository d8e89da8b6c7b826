// The job-list file of a main window: saved at close with the unfinished
// jobs, their options and tags; restored and deleted at the next start; and
// the files a save or a crash may leave behind.

#include <gtest/gtest.h>

#include "window/main_window.h"
#include "utils/seams.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "queue/job_status.h"
#include "queue/probe.h"
#include "queue/probe_bytes.h"
#include "settings/job_list.h"
#include "settings/registry.h"
#include "tests/gui/intake_fixtures.h"
#include "tests/support/clean_registry.h"

using namespace intake_test;

namespace {

std::string ReadAll(const std::string& path) {
    std::string bytes;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<none>";
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
    WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class JobListTest : public ::testing::Test {
protected:
    void SetUp() override {
        messages.install();
        list = tree.path("program.dat");
        WriteWav(tree.path("one.wav"));
        WriteWav(tree.path("two.wav"), 1411200);
        WriteWav(tree.path("three.wav"));
        WriteAiff(tree.path("four.aif"));
    }
    void TearDown() override { ResetSystemSeams(); }

    // A window of the program with job saving stored as on, its list file in the temporary folder.
    std::unique_ptr<MainWindow> Start(const ProgramProfile& profile, bool saveList = true) {
        registry::WriteString(profile.registrySection, "Savelist", saveList ? "1" : "0");
        auto window = std::make_unique<MainWindow>(profile);
        // Has to stand between construction and FormCreate: FormCreate reads and deletes the list,
        // so a later assignment would have it look in another place.
        window->JobListFile = list;
        window->FormCreate();
        return window;
    }

    TempTree tree;
    std::string list;
    MessageLog messages;
};

TEST_F(JobListTest, UnfinishedJobsWithTheirOptionsAndTagsComeBackAtTheNextStart) {
    {
        auto window = Start(QuilletProfile());
        window->DropFiles({tree.path("one.wav"), tree.path("two.wav"), tree.path("three.wav"), tree.path("four.aif")});
        ASSERT_EQ(window->Queue->count(), 4);
        TFileData& one = window->Batch.job(0);
        one.Mp3.Bitrate = 64;
        one.Mp3.VBR = 3;
        one.Mp3.InfoTag = false;
        one.Mp3.Quality = true;
        one.Mp3.Stereo = 2;
        one.Tag.Present = true;
        one.Tag.Title = "A title";
        one.Tag.Artist = "Someone";
        one.Tag.Year = "2001";
        // Thirty zero bytes have to come back as thirty characters; a save that stopped at the
        // first zero would return an empty comment.
        one.Tag.Comment = std::string(30, '\0');
        one.Tag.Genre = 12;
        TFileData& two = window->Batch.job(1);  // "Completed in 00:00:03"
        two.State = JobState::Completed;
        two.Encoded = true;
        two.EncodeSeconds = 3;
        // A skipped job counts as unfinished and is saved; of the four jobs only the completed
        // second one is left out.
        window->Batch.job(2).State = JobState::Skipped;
        window->FormClose();
    }
    const std::string bytes = ReadAll(list);
    const settings::ParsedJobList saved = settings::ParseJobList(bytes, "QLFILES", settings::Program::Quillet);
    ASSERT_TRUE(saved.complete);
    ASSERT_EQ(saved.jobs.size(), 3u) << "the completed job is left out";
    EXPECT_EQ(saved.jobs[0].path, tree.path("one.wav"));
    EXPECT_EQ(saved.jobs[1].path, tree.path("three.wav"));
    EXPECT_EQ(saved.jobs[2].path, tree.path("four.aif"));
    // The list is first written under this temporary name, and a close that succeeds must leave
    // nothing there.
    EXPECT_FALSE(Exists(list + ".tmp"));

    auto next = Start(QuilletProfile());
    EXPECT_FALSE(Exists(list)) << "read and deleted";
    ASSERT_EQ(QueuedPaths(*next), (std::vector<std::string>{tree.path("one.wav"), tree.path("three.wav"),
                                                            tree.path("four.aif")}));
    const TFileData& one = next->Batch.job(0);
    EXPECT_EQ(batch::Batch::StatusOf(next->Batch.job(0)), "Queued");
    EXPECT_EQ(one.Mp3.Bitrate, 64);
    EXPECT_EQ(one.Mp3.VBR, 3);
    EXPECT_FALSE(one.Mp3.InfoTag);
    EXPECT_TRUE(one.Mp3.Quality);
    EXPECT_EQ(one.Mp3.Stereo, 2);
    // The size has to follow the restored bitrate of 64. The check against 128 shows that the
    // estimates for the two bitrates differ, so a size worked out for the wrong one would be
    // noticed.
    EXPECT_EQ(one.Mp3.Size, EstimatedMp3Size(one.Wave, 64));
    EXPECT_NE(one.Mp3.Size, EstimatedMp3Size(one.Wave, 128));
    EXPECT_TRUE(one.Tag.Present);
    EXPECT_EQ(one.Tag.Title.str(), "A title");
    EXPECT_EQ(one.Tag.Comment.str(), std::string(30, '\0'));
    EXPECT_EQ(one.Tag.Genre, 12);
    EXPECT_EQ(next->Queue->stateImage(0), kTagMarkerImage);
    EXPECT_EQ(next->Queue->stateImage(1), kNoStateImage);
    // Index 1 is now three.wav, which stood at 2 before the completed job was left out. Its
    // InfoTag was not touched, so the one switched off for the first job must not have spread to
    // it.
    EXPECT_TRUE(next->Batch.job(1).Mp3.InfoTag) << "stored as it was";
    EXPECT_EQ(messages.count, 0);
}

TEST_F(JobListTest, FendrelWritesItsLayoutByteForByte) {
    auto window = Start(FendrelProfile());
    window->DropFiles({tree.path("one.wav")});
    TFileData& job = window->Batch.job(0);
    job.Mp3.Priority = 4;
    job.Mp3.Bitrate = 192;
    job.Mp3.Copy = true;
    job.Mp3.Stereo = 1;
    window->FormClose();
    settings::SavedJob expected;
    expected.path = tree.path("one.wav");
    expected.options = job.Mp3;
    EXPECT_EQ(ReadAll(list), settings::JobListBytes("FRFILES", settings::Program::Fendrel, {expected}));
    const std::string bytes = ReadAll(list);
    // Seven bytes are the marker FRFILES and the fields around the path have fixed widths, so the
    // file takes 33 bytes plus the path. This pins the layout by numbers, independently of
    // JobListBytes, which the comparison above relies on.
    EXPECT_EQ(bytes.size(), 7 + 4 + expected.path.size() + 4 + 4 + 5 + 4 + 1 + 4);
}

TEST_F(JobListTest, NoFileIsLeftWhenNothingIsUnfinishedOrJobSaveIsOff) {
    {
        auto window = Start(QuilletProfile());
        window->DropFiles({tree.path("one.wav"), tree.path("three.wav")});
        // This job has only its state set, the next one its encoding result as well; both count as
        // completed.
        window->Batch.job(0).State = JobState::Completed;
        TFileData& three = window->Batch.job(1);  // "Completed in 00:01:00"
        three.State = JobState::Completed;
        three.Encoded = true;
        three.EncodeSeconds = 60;
        // Written after the start, which would have deleted it, so its absence below is the work
        // of FormClose.
        WriteAll(list, "old list");
        window->FormClose();
        EXPECT_FALSE(Exists(list)) << "all completed";
    }
    {
        auto window = Start(QuilletProfile(), false);
        window->DropFiles({tree.path("one.wav")});
        WriteAll(list, "old list");
        window->FormClose();
        EXPECT_FALSE(Exists(list)) << "job save off";
    }
    // A start with job save off deletes the file without reading it.
    WriteAll(list, settings::JobListBytes("QLFILES", settings::Program::Quillet, {{tree.path("one.wav"), {}, {}}}));
    // The planted list is valid and its source exists, so a start that restored it would queue one
    // job instead of none.
    auto window = Start(QuilletProfile(), false);
    EXPECT_EQ(window->Queue->count(), 0);
    EXPECT_FALSE(Exists(list));
}

TEST_F(JobListTest, AnotherProgramsListIsDeletedWithoutRestoringAnything) {
    // The list is valid for the program it belongs to and names an existing source, so the job
    // stays away only because another program starts on it.
    WriteAll(list, settings::JobListBytes("QLFILES", settings::Program::Quillet, {{tree.path("one.wav"), {}, {}}}));
    auto window = Start(FendrelProfile());
    EXPECT_EQ(window->Queue->count(), 0);
    EXPECT_FALSE(Exists(list));
}

TEST_F(JobListTest, ABrokenListKeepsTheWholeJobsBeforeTheFault) {
    settings::SavedJob job;
    job.options.Bitrate = 96;
    std::vector<settings::SavedJob> jobs;
    // Only missing.wav has no file in the folder. Its record is whole, so the restore has to go
    // past it to three.wav.
    for (const char* name : {"one.wav", "missing.wav", "three.wav", "four.aif"}) {
        job.path = tree.path(name);
        jobs.push_back(job);
    }
    const std::string whole = settings::JobListBytes("QLFILES", settings::Program::Quillet, jobs);
    // The length of this shorter list locates the fourth record in the whole one. Its last four
    // bytes are where the longer list has the fourth path's length, hence the minus 4 further
    // down. The cut at plus 10 thus leaves that length and ten bytes of the path.
    const std::string firstThree = settings::JobListBytes("QLFILES", settings::Program::Quillet, {jobs.begin(), jobs.begin() + 3});

    // Cut in the middle of the fourth record.
    WriteAll(list, whole.substr(0, firstThree.size() + 10));
    {
        auto window = Start(QuilletProfile());
        EXPECT_EQ(QueuedPaths(*window), (std::vector<std::string>{tree.path("one.wav"), tree.path("three.wav")}))
            << "the missing source is dropped, the jobs after it come back";
        EXPECT_EQ(window->Batch.job(1).Mp3.Bitrate, 96);
        EXPECT_FALSE(Exists(list));
    }
    // The fourth path's length larger than the rest of the file.
    std::string oversized = whole;
    // The count of 4 is needed because the literal begins with a zero byte and would otherwise
    // make an empty string.
    oversized.replace(firstThree.size() - 4, 4, std::string("\x00\x00\x01\x00", 4));
    WriteAll(list, oversized);
    auto window = Start(QuilletProfile());
    EXPECT_EQ(QueuedPaths(*window), (std::vector<std::string>{tree.path("one.wav"), tree.path("three.wav")}));
    EXPECT_FALSE(Exists(list));
    EXPECT_EQ(messages.count, 0);
}

TEST_F(JobListTest, AJobAlreadyQueuedComesBackOnceAndTheJobsAfterItStill) {
    settings::SavedJob twice;
    twice.path = tree.path("one.wav");
    twice.options.Bitrate = 64;
    settings::SavedJob again = twice;
    // The second record of the same path differs in bitrate and tag, so anything that leaks from
    // it into the queued job shows: 320 instead of 64, or a tag where none belongs.
    again.options.Bitrate = 320;
    again.tag.Present = true;
    again.tag.Title = "dropped with its job";
    const settings::SavedJob last{tree.path("three.wav"), {}, {}};
    const std::string bytes = settings::JobListBytes("QLFILES", settings::Program::Quillet, {twice, again, last});
    WriteAll(list, bytes);
    auto window = Start(QuilletProfile());
    ASSERT_EQ(QueuedPaths(*window), (std::vector<std::string>{tree.path("one.wav"), tree.path("three.wav")}));
    EXPECT_EQ(window->Batch.job(0).Mp3.Bitrate, 64);
    EXPECT_FALSE(window->Batch.job(0).Tag.Present);
    EXPECT_EQ(window->Queue->stateImage(0), kNoStateImage);
    EXPECT_EQ(messages.count, 0) << "refused paths are dropped silently";
}

TEST_F(JobListTest, AFourGigabyteJobComesBackWithItsSizeFromAListInTheSameLayout) {
    // The list holds no sizes: each restored job is probed anew, so a source
    // beyond 2 GB needs no change of layout and older versions read the file.
    const std::string large = tree.path("four.wav");
    // The file comes to 4,294,967,300 bytes, 4 more than 2 to the power of 32, so a size cut to 32
    // bits would come back as 4.
    const int64_t size = WriteSparseWav(large, 0xFFFFFFFFu - 39);
    {
        auto window = Start(QuilletProfile());
        window->DropFiles({large, tree.path("one.wav")});
        ASSERT_EQ(window->Queue->count(), 2);
        window->Batch.job(0).Mp3.Bitrate = 320;
        window->FormClose();
        const std::vector<settings::SavedJob> expected = {{large, window->Batch.job(0).Mp3, {}},
                                                          {tree.path("one.wav"), window->Batch.job(1).Mp3, {}}};
        EXPECT_EQ(ReadAll(list), settings::JobListBytes("QLFILES", settings::Program::Quillet, expected));
    }
    auto next = Start(QuilletProfile());
    ASSERT_EQ(QueuedPaths(*next), (std::vector<std::string>{large, tree.path("one.wav")}));
    const TFileData& job = next->Batch.job(0);
    EXPECT_EQ(job.Wave.Size, size);
    EXPECT_EQ(job.Wave.Seconds, 24344);  // round(4,294,967,300 / 1,411,200 = 3043.49) x 8
    EXPECT_EQ(job.Mp3.Bitrate, 320);
    // Worked out from the unrounded duration: the whole 3043 seconds would give 973,760,000.
    EXPECT_EQ(job.Mp3.Size, 973915488);  // round(3043.49... x 320,000)
    EXPECT_EQ(messages.count, 0);
}

TEST_F(JobListTest, ASaveThatCannotFinishLeavesThePreviousListInPlace) {
    auto window = Start(QuilletProfile());
    window->DropFiles({tree.path("one.wav")});
    // Names another source than the queued one, so a save that went through after all would change
    // the bytes.
    const std::string previous =
        settings::JobListBytes("QLFILES", settings::Program::Quillet, {{tree.path("three.wav"), {}, {}}});
    WriteAll(list, previous);
    // The temporary file cannot be made: a folder holds its name.
    ASSERT_TRUE(CreateDirectoryA((list + ".tmp").c_str(), nullptr));
    window->FormClose();
    EXPECT_EQ(ReadAll(list), previous);
    EXPECT_EQ(registry::ReadString("Quillet", "Savelist").value_or(""), "1") << "the settings are saved all the same";
}

}  // namespace
