// The recovery file of a main window with "Job save" on: what a forced end
// at a chosen point leaves on disk, and what the next start restores from it.
// A forced end is a window that never closes; the next start is a new window
// on the same files. (scripts/soak.sh ends real processes.)

#include "tests/support/engine_fixture.h"

#include "app/startup.h"
#include "programs/quillet/quillet_profile.h"
#include "settings/recovery.h"
#include "settings/registry.h"
#include "tests/support/sources.h"

namespace engine_test {
namespace {

// Takes main windows through queued jobs, timer ticks and encoder runs, replaces them without a
// close, and checks both the files on disk and the next window's queue. Start is the hinge: it
// parks the current window and builds another on the same paths, so jobs reach the new one through
// the files alone. InFile reads a file back as job paths, and Queued gives the paths in the
// window. The recovery timer is fired by hand and the clock is moved through tick, so each test
// decides when a snapshot falls due.
std::string ReadAll(const std::string& path) {
    std::string bytes;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    // A missing file and an empty one both read as "", so tests that must tell them apart also ask
    // Exists.
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// CREATE_ALWAYS empties an existing file, so writing "" leaves a file of zero bytes, not a missing
// one.
void WriteAll(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

class RecoveryTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        list = temp.path("quillet.dat");
        recovery = settings::RecoveryFileFor(list);
        finished = settings::FinishedRecordFor(list);
    }

    // A start of quillet with "Job save" stored as on, its files in the temporary folder.
    MainWindow& Start(bool saveList = true) {
        registry::WriteString(QuilletProfile().registrySection, "Savelist", saveList ? "1" : "0");
        // The window before it ends without closing: a forced end.
        if (window) ended.push_back(std::move(window));
        window = std::make_unique<MainWindow>(QuilletProfile());
        // FormCreate reads the saved jobs, so the path must be in place before it runs.
        window->JobListFile = list;
        window->FormCreate();
        // Set after FormCreate, which fills the field itself and would overwrite an earlier text.
        window->EncoderPath->setText(kTestEncoder);
        return *window;
    }

    std::vector<std::string> Queued() const {
        std::vector<std::string> paths;
        for (int row = 0; row < window->Queue->count(); ++row) paths.push_back(JobOf(row).Wave.Path);
        return paths;
    }

    std::vector<std::string> InFile(const std::string& path) const {
        std::vector<std::string> paths;
        for (const auto& job : settings::ParseJobList(ReadAll(path), "QLFILES", settings::Program::Quillet).jobs)
            paths.push_back(job.path);
        return paths;
    }

    std::string list, recovery, finished;
    // Windows parked by Start. Keeping them alive means no destructor runs between a forced end
    // and the next start.
    std::vector<std::unique_ptr<MainWindow>> ended;
};

TEST_F(RecoveryTest, AForcedEndJustAfterAJobsEndRestoresExactlyTheUnfinishedJobs) {
    MainWindow& w = Start();
    w.Autostart->setDown(false);
    const std::string a = Queue("a.wav");
    const std::string b = Queue("b.wav");
    EXPECT_FALSE(Exists(recovery)) << "never written inside the change's handler";
    w.RecoveryTimer->fire();
    EXPECT_EQ(InFile(recovery), (std::vector<std::string>{a, b})) << "the timer's next tick writes the first snapshot";
    const std::string c = Queue("c.wav");
    tick += 1999;
    w.RecoveryTimer->fire();
    EXPECT_EQ(InFile(recovery), (std::vector<std::string>{a, b})) << "the next one waits for the gap";
    tick += 1;
    w.RecoveryTimer->fire();
    EXPECT_EQ(InFile(recovery), (std::vector<std::string>{a, b, c}));
    EXPECT_FALSE(w.RecoveryTimer->enabled()) << "nothing waits";

    // a completes and the batch goes on with b, which never ends.
    const std::string release = temp.path("release");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    w.Encode->click();
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", nullptr);
    SetEnvironmentVariableA("TEST_ENCODER_HANG", "1");
    audio_files::WriteWav(release, 0.01);
    ASSERT_TRUE(RunUntil([&] { return StatusOf(1) == "Preparing..." || StatusOf(1).find('%') != std::string::npos; }));
    EXPECT_TRUE(JobOf(0).Encoded);
    EXPECT_EQ(InFile(recovery), (std::vector<std::string>{a, b, c})) << "within the gap the snapshot waits";
    EXPECT_EQ(settings::ParseFinishedRecord(ReadAll(finished)), (std::vector<std::string>{a}))
        << "the finished job is recorded at once";

    // Forced end now; the next start restores b (which was running) and c, queued.
    w.Batch.pool().slot(0).Process.terminate(1);
    WaitForSingleObject(w.Batch.pool().slot(0).Process.process(), 5000);
    ui::Application::instance().unwatch(w.Batch.pool().slot(0).Process.process());
    w.Timer->setEnabled(false);
    SetEnvironmentVariableA("TEST_ENCODER_HANG", nullptr);
    MainWindow& next = Start();
    EXPECT_EQ(Queued(), (std::vector<std::string>{b, c}));
    EXPECT_EQ(StatusOf(0), "Queued");
    EXPECT_EQ(InFile(recovery), (std::vector<std::string>{a, b, c})) << "kept until the restored queue's snapshot";
    next.RecoveryTimer->fire();
    EXPECT_EQ(InFile(recovery), (std::vector<std::string>{b, c}));
    EXPECT_FALSE(Exists(finished)) << "folded into it";
    EXPECT_FALSE(Exists(list));

    // The batch runs to its end: the finished jobs are written at its end, so nothing comes back.
    next.Encode->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_FALSE(Exists(recovery));
    EXPECT_FALSE(Exists(finished));
    Start();
    EXPECT_TRUE(Queued().empty());
}

TEST_F(RecoveryTest, WhatAForcedEndWhileAFileIsReplacedLeavesRestoresTheLastWholeSnapshot) {
    MainWindow& w = Start();
    const std::string a = Queue("a.wav");
    const std::string b = Queue("b.wav");
    w.RecoveryTimer->fire();
    ASSERT_EQ(InFile(recovery).size(), 2u);
    const struct {
        const char* what;
        // The first case needs its explicit length of 10 to keep the zero bytes: seven letters and
        // three more bytes, so the file stops before any whole job.
        std::string beside;   // the half-written new snapshot beside the file
        // Nine bytes are less than a whole entry; such a torn entry must not count, so a comes
        // back.
        std::string record;   // the finished-jobs record
        std::vector<std::string> restored;
    } cases[] = {
        {"cut while writing the new snapshot", std::string("QLFILES\x08\0\0", 10), "", {a, b}},
        {"a finished job, then cut while writing", std::string("QLFI"), settings::FinishedEntryBytes(a), {b}},
        {"cut while appending to the record", "", settings::FinishedEntryBytes(a).substr(0, 9), {a, b}},
    };
    const std::string snapshot = ReadAll(recovery);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All three files are laid down again in each round, since the start of the round before
        // worked on them.
        WriteAll(recovery, snapshot);
        WriteAll(recovery + ".tmp", c.beside);
        WriteAll(finished, c.record);
        Start();
        EXPECT_EQ(Queued(), c.restored);
    }
}

TEST_F(RecoveryTest, ACleanCloseLeavesTheJobListFileAsBeforeAndNoRecoveryFiles) {
    for (const bool saveList : {true, false}) {
        SCOPED_TRACE(saveList ? "Job save on" : "Job save off");
        MainWindow& w = Start(saveList);
        const std::string a = Queue(saveList ? "on.wav" : "off.wav");
        if (w.RecoveryTimer) w.RecoveryTimer->fire();
        EXPECT_EQ(Exists(recovery), saveList);
        w.close();
        EXPECT_EQ(InFile(list), saveList ? std::vector<std::string>{a} : std::vector<std::string>{});
        EXPECT_EQ(Exists(list), saveList);
        EXPECT_FALSE(Exists(recovery));
        EXPECT_FALSE(Exists(finished));
        MSG quit;
        // Takes a quit message left by the close out of the thread's queue, where it would end a
        // message loop of the second round.
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        // This window was closed properly; left in place, the next Start would park it as a forced
        // end.
        window.reset();
        DeleteFileA(list.c_str());
    }
}

TEST_F(RecoveryTest, AStartRestoresTheNewerOfTheJobListAndTheRecoveryFile) {
    const std::string a = temp.path("a.wav");
    const std::string b = temp.path("b.wav");
    audio_files::WriteWav(a, 0.5);
    audio_files::WriteWav(b, 0.5);
    auto bytes = [](const std::string& path) {
        settings::SavedJob job;
        job.path = path;
        job.options.Bitrate = 128;
        return settings::JobListBytes("QLFILES", settings::Program::Quillet, {job});
    };
    auto age = [](const std::string& path, int seconds) {
        const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME time;
        GetSystemTimeAsFileTime(&time);
        ULARGE_INTEGER at{{time.dwLowDateTime, time.dwHighDateTime}};
        // File times count units of 100 ns, 10,000,000 to the second, so 60 seconds take off
        // 600,000,000.
        at.QuadPart -= static_cast<ULONGLONG>(seconds) * 10000000;
        time = {at.LowPart, at.HighPart};
        SetFileTime(file, nullptr, nullptr, &time);
        CloseHandle(file);
    };
    for (const bool recoveryNewer : {true, false}) {
        SCOPED_TRACE(recoveryNewer ? "recovery file newer" : "job-list file newer");
        WriteAll(list, bytes(a));
        WriteAll(recovery, bytes(b));
        // Two files written in a row may carry nearly the same time; setting one back a minute
        // makes the order certain.
        age(recoveryNewer ? list : recovery, 60);
        // "-continue" goes on with either file.
        EXPECT_FALSE(ReadStartupArguments({"-continue"}, temp.path("none.dat"), recovery).endAtOnce);
        Start();
        EXPECT_EQ(Queued(), (std::vector<std::string>{recoveryNewer ? b : a}));
        EXPECT_FALSE(Exists(list)) << "a start that restored deletes the job-list file";
    }
    DeleteFileA(recovery.c_str());
    EXPECT_TRUE(ReadStartupArguments({"-continue"}, temp.path("none.dat"), recovery).endAtOnce);
}

TEST_F(RecoveryTest, ARestoreAfterAForcedEndRemovesTheDecodedWavsItsJobsLeft) {
    // The decoder was writing song.decoding.wav beside song.mp3 when the program was ended.
    const std::string song = temp.path("song.flac");
    sources::WriteBytes(song, sources::BrokenFlac());  // its header is all a restore reads
    settings::SavedJob job;
    job.path = song;
    job.options.Bitrate = 128;
    WriteAll(recovery, settings::JobListBytes("QLFILES", settings::Program::Quillet, {job}));
    WriteAll(temp.path("song.decoding.wav"), "RIFF");
    WriteAll(temp.path("other.decoding.wav"), "RIFF");  // no restored job's
    registry::WriteString(QuilletProfile().registrySection, "Autostart", "0");
    Start();
    EXPECT_EQ(Queued(), (std::vector<std::string>{song}));
    EXPECT_FALSE(Exists(temp.path("song.decoding.wav")));
    EXPECT_TRUE(Exists(temp.path("other.decoding.wav"))) << "only the restored jobs' files go";
}

TEST_F(RecoveryTest, TwoTracksOfOneImageComeBackAsTracksFromTheRecoveryFileAndTheJobList) {
    registry::WriteString(QuilletProfile().registrySection, "Autostart", "0");
    MainWindow& w = Start();
    const std::string image = temp.path("Album.wav");
    ASSERT_TRUE(audio_files::WriteWav(image, 4));
    const std::string sheet = temp.path("Album.cue");
    WriteAll(sheet, "CATALOG 0724384960650\r\nTITLE \"Disc\"\r\nFILE \"Album.wav\" WAVE\r\n"
                    "  TRACK 01 AUDIO\r\n    TITLE \"First\"\r\n    ISRC GBAYE0000351\r\n    INDEX 01 00:00:00\r\n"
                    "  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n    INDEX 01 00:02:00\r\n");
    w.DropFiles({sheet});
    ASSERT_EQ(w.Queue->count(), 2);
    std::vector<ImageTrack> tracks;
    std::vector<std::string> rows;
    for (int row = 0; row < 2; ++row) {
        ASSERT_TRUE(JobOf(row).isTrack());
        tracks.push_back(*JobOf(row).Track);
        rows.push_back(JobOf(row).Wave.Name);
    }
    ASSERT_EQ(tracks[0].Isrc, "GBAYE0000351");
    ASSERT_EQ(tracks[1].Catalog, "0724384960650");
    const int32_t bitrate = JobOf(1).Mp3.Bitrate;
    JobOf(1).Tag.Present = true;  // what the tag editor leaves
    JobOf(1).Tag.Title = std::string("Edited");
    auto expectTracks = [&](const char* from) {
        ASSERT_EQ(window->Queue->count(), 2) << from;
        for (int row = 0; row < 2; ++row) {
            EXPECT_TRUE(JobOf(row).isTrack()) << from;
            EXPECT_EQ(*JobOf(row).Track, tracks[static_cast<size_t>(row)]) << from;
            EXPECT_EQ(JobOf(row).Wave.Name, rows[static_cast<size_t>(row)]) << from;
            EXPECT_EQ(JobOf(row).Wave.Path, image) << from;
        }
        EXPECT_EQ(JobOf(1).Tag.Title.str(), "Edited") << from;
        EXPECT_EQ(JobOf(1).Mp3.Bitrate, bitrate) << from;
        EXPECT_LT(JobOf(0).Wave.Seconds, 4) << from << ": the track's length, not the image's";
    };

    w.RecoveryTimer->fire();
    ASSERT_TRUE(Exists(recovery));
    Start();  // after a forced end
    expectTracks("the recovery file");

    window->FormClose();
    ASSERT_TRUE(Exists(list));
    EXPECT_FALSE(Exists(recovery));
    Start();
    expectTracks("the job list");

    // A track its image no longer reaches does not come back, nor one whose
    // image is gone, as a missing file does not.
    window->FormClose();
    ASSERT_TRUE(Exists(list));
    ASSERT_TRUE(audio_files::WriteWav(image, 3));
    Start();
    ASSERT_EQ(window->Queue->count(), 1);
    EXPECT_EQ(*JobOf(0).Track, tracks[0]);
    window->FormClose();
    ASSERT_TRUE(Exists(list));
    DeleteFileA(image.c_str());
    Start();
    EXPECT_EQ(window->Queue->count(), 0);
}

}  // namespace
}  // namespace engine_test
