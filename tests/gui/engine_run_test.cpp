// The engine with real child processes (the test encoder): batches, stops,
// halts, failures, the job start's checks and questions, the output folders,
// the completion times and the pause, and the close question.

#include "tests/support/engine_fixture.h"
#include "tests/support/jobs.h"

#include "id3/tag_file.h"
#include "utils/files.h"
#include "window/tag_editor.h"

#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"

namespace engine_test {
namespace {

// The first n bytes of a file's last 128 (where an ID3 version 1 tag sits).
std::string LastBytes(const std::string& path, std::size_t n) {
    // Other readers are allowed but no writer: while a process has the file open for writing, the
    // open fails and the result is empty. Call it once the encoder is done with the file.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes(n, '\0');
    DWORD read = 0;
    LARGE_INTEGER back{};
    // Counts back from the end, so the file needs at least 128 bytes and n should not exceed 128.
    // With n = 7 the result is the "TAG" mark and the first four letters of the title.
    back.QuadPart = -128;
    SetFilePointerEx(file, back, nullptr, FILE_END);
    ReadFile(file, bytes.data(), static_cast<DWORD>(n), &read, nullptr);
    CloseHandle(file);
    // Cut to what was really read, so a short read does not leave zero bytes at the end to be
    // compared.
    bytes.resize(read);
    return bytes;
}

// The outcome of the read is not reported. Callers that poll a log go by whether the text they
// look for is there.
std::string ReadText(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

// The launch reads the console switch and the free parameters when it starts
// each job: a change while the first job runs reaches the second.
TEST_F(EngineTest, SettingsChangedDuringABatchReachTheNextLaunch) {
    MainWindow& w = Open(QuilletProfile());
    Queue("first.wav");
    Queue("second.wav");
    // The console switch is a global and outlives the window, so its value is put back at the end
    // of the test.
    const bool console = EncoderConsole;
    EncoderConsole = false;
    w.OtherParam->setText("--before");
    const std::string release = temp.path("release");
    const std::string log = temp.path("runs.log");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    SetEnvironmentVariableA("TEST_ENCODER_LOG", log.c_str());
    w.Encode->click();
    // The encoder logs its own command line, so the name showing up here proves that the first
    // launch is over and that the changes below can only reach the second.
    ASSERT_TRUE(RunUntil([&] { return ReadText(log).find("first.wav") != std::string::npos; }));
    EXPECT_EQ(w.Batch.pool().slot(0).Process.creationFlags(), static_cast<DWORD>(DETACHED_PROCESS));

    EncoderConsole = true;
    w.OtherParam->setText("--after");
    audio_files::WriteWav(release, 0.01);
    ASSERT_TRUE(RunToIdle());
    EncoderConsole = console;
    EXPECT_TRUE(shown.empty()) << shown.front().text;
    // Both jobs use slot 0 one after the other, and the slot still holds the flags of its latest
    // launch.
    EXPECT_EQ(w.Batch.pool().slot(0).Process.creationFlags(), static_cast<DWORD>(CREATE_DEFAULT_ERROR_MODE))
        << "the second job got a console";
    const std::string runs = ReadText(log);
    // Each run logs one line, so the first line break parts the two launches. Searching the whole
    // log would not show which job got which parameter.
    const std::size_t second = runs.find('\n');
    ASSERT_NE(second, std::string::npos) << runs;
    EXPECT_NE(runs.substr(0, second).find("--before"), std::string::npos) << runs;
    EXPECT_NE(runs.substr(second).find("--after"), std::string::npos) << runs;
    EXPECT_NE(runs.substr(second).find("second.wav"), std::string::npos) << runs;
    // rfind with position 0 is a test for a prefix; the time itself is left open.
    EXPECT_EQ(StatusOf(1).rfind("Completed in ", 0), 0u) << StatusOf(1);
}

TEST_F(EngineTest, ABatchRunsToItsEndWithoutWaitingForTheTick) {
    MainWindow& w = Open(QuilletProfile());
    const std::string a = Queue("a.wav");
    const std::string b = Queue("b.wav");
    const std::string c = Queue("c.wav");

    w.Encode->click();
    // The click itself launches the first job, so the buttons and the row have changed before any
    // message is pumped.
    EXPECT_TRUE(w.Timer->enabled());
    EXPECT_FALSE(w.Encode->enabled());
    EXPECT_TRUE(w.Stop->enabled());
    EXPECT_TRUE(w.Pause->enabled());
    EXPECT_EQ(StatusOf(0), "Preparing...");

    // No tick is ever fired: each job's end is met as its process ends.
    ASSERT_TRUE(RunToIdle());
    for (int row = 0; row < 3; ++row) {
        // The fixture's tick never moves in this test, so each job takes zero seconds.
        EXPECT_EQ(StatusOf(row), "Completed in 00:00:00") << row;
        EXPECT_TRUE(JobOf(row).Encoded);
        EXPECT_EQ(w.Queue->image(row), 4);
        EXPECT_GT(FileSize(JobOf(row).Mp3.Path), 0);
    }
    // With no output folder set, the MP3 goes beside its source under the same stem.
    EXPECT_EQ(JobOf(1).Mp3.Path, temp.path("b.mp3"));
    EXPECT_EQ(w.Encode->caption(), "Reset");
    EXPECT_TRUE(w.Encode->enabled());
    EXPECT_FALSE(w.Stop->enabled());
    EXPECT_FALSE(w.Pause->enabled());
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(w.Batch.pool().slot(0).Process.started()) << "the handles are closed once the job has ended";

    // Reset: everything queued again, nothing started.
    w.Encode->click();
    // The same button has two roles: while its caption is "Reset", a click only puts the rows back
    // and starts nothing, as the timer shows.
    EXPECT_EQ(w.Encode->caption(), "Encode");
    EXPECT_FALSE(w.Timer->enabled());
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(StatusOf(row), "Queued");
        EXPECT_EQ(JobOf(row).Wave.DoneBytes, 0);
        EXPECT_TRUE(JobOf(row).Encoded) << "kept by the reset";
    }
    EXPECT_EQ(w.AllBar3->text(1), "00:00:00");
}

TEST_F(EngineTest, NothingQueuedSaysSo) {
    MainWindow& w = Open(FendrelProfile());
    w.Encode->click();
    // The message comes within the click, so there is nothing to pump or wait for.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Nothing to do!");
    EXPECT_EQ(shown[0].title, "Warning");
    EXPECT_TRUE(w.Encode->enabled());
    // The button must come up again after the refusal, or it would look as if a batch were
    // running.
    EXPECT_FALSE(w.Encode->down());
    EXPECT_FALSE(w.Timer->enabled());
}

TEST_F(EngineTest, StopPutsTheJobBackAndDeletesThePartialFileOnlyWithFileDelete) {
    // The first pass leaves "k.mp3" on the disk, as File delete is off. The second uses another
    // name, so that file cannot raise an overwrite question and add to the messages counted below.
    for (const bool fileDelete : {false, true}) {
        SCOPED_TRACE(fileDelete ? "File delete on" : "File delete off");
        shown.clear();
        MainWindow& w = Open(QuilletProfile());
        w.DeleteFileButton->setDown(fileDelete);
        Queue(fileDelete ? "d.wav" : "k.wav", 2);
        SetEnvironmentVariableA("TEST_ENCODER_HANG", "1");
        w.Encode->click();
        // Read after the click, since the start of the job is what sets the output path.
        const std::string mp3 = JobOf(0).Mp3.Path;
        // Waits for real output, so that the check on the partial file below has something to keep
        // or to delete.
        ASSERT_TRUE(RunUntil([&] { return FileSize(mp3) > 0; }));

        // With No the encoder must run on untouched. The same job is then stopped with Yes, so the
        // second message is the one compared below.
        answer = [](const std::string&) { return IDNO; };
        w.Stop->click();
        EXPECT_TRUE(w.Encode->down()) << "No shows Encode pressed again";
        EXPECT_FALSE(w.Batch.pool().slot(0).Process.ended());

        answer = [](const std::string&) { return IDYES; };
        w.Stop->click();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].text, "Task is not completed.\rAre you sure to lose changes?");
        // The stop is not finished inside the click: this caption stands until the end of the
        // process has been handled, and "Stop" comes back during RunToIdle.
        EXPECT_EQ(w.Stop->caption(), "Stoping...");
        ASSERT_TRUE(RunToIdle());
        EXPECT_EQ(w.Stop->caption(), "Stop");
        EXPECT_EQ(StatusOf(0), "Queued");
        EXPECT_EQ(w.Queue->image(0), 0);
        EXPECT_FALSE(JobOf(0).Started);
        // Off keeps the partial file, on deletes it: the two passes expect opposite results.
        EXPECT_EQ(Exists(mp3), !fileDelete);
        EXPECT_EQ(w.Encode->caption(), "Encode");
        EXPECT_TRUE(w.Encode->enabled());
        EXPECT_EQ(shown.size(), 2u) << "a stop shows nothing more";
        SetEnvironmentVariableA("TEST_ENCODER_HANG", nullptr);
        window.reset();
    }
}

TEST_F(EngineTest, HaltsAndFailuresLeaveTheJobQueuedWithOneMessage) {
    struct Case {
        const char* what;
        // A reference, not a copy, to the profile that the function returns, so that object has to
        // outlive the table.
        const ProgramProfile& profile;
        const char* exitCode;
        std::string message;  // the whole text, or a part of it for failures
        bool whole;
    };
    // The same exit code can mean different things: 1 is a halt for quillet and a plain failure
    // for fendrel. The crash code is shown as a signed number: 3221225477 - 4294967296 =
    // -1073741819, which is 0xC0000005. The space after "exit code 1 " and "exit code 3 " keeps
    // longer codes such as 10 from matching.
    const Case cases[] = {
        {"quillet -1", QuilletProfile(), "-1", "Lame halts!", true},
        {"quillet 1 is a halt", QuilletProfile(), "1", "Lame halts!", true},
        {"fendrel -1", FendrelProfile(), "-1", "BladeEnc halts!", true},
        {"fendrel 1 is no halt", FendrelProfile(), "1", "exit code 1 ", false},
        {"quillet, unknown code", QuilletProfile(), "3", "exit code 3 ", false},
        {"fendrel, a crash", FendrelProfile(), "3221225477", "exit code -1073741819 (0xC0000005)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        MainWindow& w = Open(c.profile);
        // All cases use the same file names. Without this switch the second case would meet the
        // first one's "h.mp3" and ask about it, and the count of one message would fail.
        w.OffOverWrite->setDown(true);  // the partial files of the cases before stay
        Queue("h.wav");
        Queue("i.wav");
        SetEnvironmentVariableA("TEST_ENCODER_EXIT", c.exitCode);
        w.Encode->click();
        ASSERT_TRUE(RunToIdle());
        ASSERT_EQ(shown.size(), 1u);
        // Halts have a fixed text and are compared whole; for failures only the part with the code
        // is looked for.
        if (c.whole)
            EXPECT_EQ(shown[0].text, c.message);
        else
            EXPECT_NE(shown[0].text.find(c.message), std::string::npos) << shown[0].text;
        EXPECT_EQ(shown[0].title, "Error!");
        EXPECT_EQ(StatusOf(0), "Queued");
        EXPECT_EQ(StatusOf(1), "Queued") << "the batch does not go on";
        EXPECT_FALSE(JobOf(0).Started);
        EXPECT_TRUE(w.Encode->enabled());
        EXPECT_EQ(w.Encode->caption(), "Encode");
        EXPECT_TRUE(Exists(JobOf(0).Mp3.Path)) << "the partial file stays";
        window.reset();
    }
}

// A halt or a failure is told before its job is queued again: while the
// message is open the row still shows the run, and the displays are idle.
TEST_F(EngineTest, AHaltOrFailureIsToldBeforeItsJobIsQueuedAgain) {
    // One code for a halt and one for another failure, so both ways of ending a job are held to
    // the same order.
    for (const char* exitCode : {"-1", "3"}) {
        SCOPED_TRACE(exitCode);
        shown.clear();
        MainWindow& w = Open(QuilletProfile());
        w.OffOverWrite->setDown(true);  // the partial file of the case before stays
        Queue("told.wav");
        SetEnvironmentVariableA("TEST_ENCODER_EXIT", exitCode);
        // Each value starts as the opposite of what is expected, so the checks below fail if the
        // message never appears.
        std::string rowShown;
        bool startedShown = true, encodeShown = false;
        // Runs while the message is open, so it catches the state of the window at that moment;
        // after RunToIdle the row is already queued again.
        answer = [&](const std::string&) {
            rowShown = w.Queue->text(0, 1);
            startedShown = JobOf(0).Started;
            encodeShown = w.Encode->enabled();
            return IDOK;
        };
        w.Encode->click();
        ASSERT_TRUE(RunToIdle());
        // With exactly one message, the recorded values cannot have been overwritten by a later
        // one.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(rowShown, "Preparing...") << "queued again only after the message";
        EXPECT_FALSE(startedShown);
        EXPECT_TRUE(encodeShown) << "the displays went back to idle before it";
        EXPECT_EQ(StatusOf(0), "Queued");
        window.reset();
    }
}

TEST_F(EngineTest, DecliningToOverwriteMarksTheJobCompletedAndGoesOn) {
    MainWindow& w = Open(QuilletProfile());
    Queue("done.wav");
    Queue("new.wav");
    // An empty file is enough to raise the question, and its size of zero later proves that no
    // encoder wrote to it.
    temp.touch("done.mp3");
    answer = [](const std::string&) { return IDNO; };
    w.Encode->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File done.wav is already compressed.\rOverwrite?");
    EXPECT_EQ(shown[0].title, "Warning!");
    // There is no time in the text because nothing was encoded.
    EXPECT_EQ(StatusOf(0), "Completed");
    // The skipped job counts as fully done, so its bytes do not stay open in the batch's progress.
    EXPECT_EQ(JobOf(0).Wave.DoneBytes, JobOf(0).Wave.Size);
    // Checked before anything is pumped: declining the first job has already turned the caption to
    // "Reset", although the second has yet to complete.
    EXPECT_EQ(w.Encode->caption(), "Reset");
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(StatusOf(1), "Completed in 00:00:00");
    EXPECT_EQ(FileSize(temp.path("done.mp3")), 0) << "left alone";
}

TEST_F(EngineTest, AJobThatCannotBeLaunchedLeavesAnEmptyMp3AndTheJobQueued) {
    struct Case {
        const ProgramProfile& profile;
        const char* prefix;
    };
    // Quillet's text goes on with an error code, so only its start is compared. Fendrel's is the
    // whole message.
    const Case cases[] = {{QuilletProfile(), "Fatal error!\rCode: "}, {FendrelProfile(), "Fatal error!"}};
    for (const Case& c : cases) {
        shown.clear();
        // The file exists, so it gets past the check for a missing encoder and fails only when
        // Windows tries to start it.
        const std::string fake = temp.path("fake.exe");
        audio_files::WriteWav(fake, 0.1);  // not a program
        MainWindow& w = Open(c.profile, fake);
        Queue("l.wav");
        w.Encode->click();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text.rfind(c.prefix, 0), 0u) << shown[0].text;
        // Compares addresses, which works because the profile function returns a reference to the
        // same object on every call.
        if (&c.profile == &FendrelProfile()) {
            EXPECT_EQ(shown[0].text, c.prefix) << "fendrel names no code";
        }
        EXPECT_EQ(shown[0].title, "Error");
        EXPECT_EQ(StatusOf(0), "Queued");
        // The MP3 is made before the launch is tried, so it is left behind empty when the launch
        // fails.
        EXPECT_EQ(FileSize(temp.path("l.mp3")), 0);
        EXPECT_FALSE(w.Timer->enabled());
        EXPECT_TRUE(w.Encode->enabled());
        window.reset();
        // The next case uses the same name and would otherwise be asked about overwriting this
        // file.
        DeleteFileA(temp.path("l.mp3").c_str());
    }
}

TEST_F(EngineTest, MissingEncoderOrSourceIsReportedAndNothingRuns) {
    // The source exists at first, so the first click can fail only on the encoder's path.
    MainWindow& w = Open(FendrelProfile(), temp.path("nowhere\\BladeEnc.exe"));
    const std::string source = Queue("m.wav");
    w.Encode->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "BladeEnc not found. Check its path!");
    EXPECT_EQ(StatusOf(0), "Queued");

    // Now the encoder is found and the source is gone, so the same queued job gets past the first
    // check and fails at the second.
    w.EncoderPath->setText(kTestEncoder);
    DeleteFileA(source.c_str());
    w.Encode->click();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text,
              "Input file not found.\r\rHandle for this situation\ris still not completed.\rRemove this file from queue.");
    EXPECT_EQ(StatusOf(0), "Queued");
    EXPECT_FALSE(w.Timer->enabled());
}

// A job whose start fails is told while its row still shows "Preparing...",
// and is queued again after the message: a missing source, an encoder that
// cannot be launched.
TEST_F(EngineTest, AStartThatFailsIsToldBeforeItsJobIsQueuedAgain) {
    for (const bool launchFails : {false, true}) {
        SCOPED_TRACE(launchFails ? "the encoder cannot be launched" : "the source is missing");
        shown.clear();
        const std::string fake = temp.path("fake.exe");
        audio_files::WriteWav(fake, 0.1);  // not a program
        // Both failures come from the same click on Encode: one job has a good source and a bad
        // encoder, the other a good encoder and no source.
        MainWindow& w = Open(QuilletProfile(), launchFails ? fake : kTestEncoder);
        const std::string source = Queue(launchFails ? "unlaunched.wav" : "missing.wav");
        // Deleted only after it was queued, so the loss is noticed when the job starts.
        if (!launchFails) DeleteFileA(source.c_str());
        std::string rowShown;
        answer = [&](const std::string&) {
            rowShown = w.Queue->text(0, 1);
            return IDOK;
        };
        // Nothing is pumped after the click: the message and the return to the queue both happen
        // inside it.
        w.Encode->click();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(rowShown, "Preparing...") << "queued again only after the message";
        EXPECT_EQ(StatusOf(0), "Queued");
        window.reset();
    }
}

TEST_F(EngineTest, ATooLongCommandLineIsRefusedAndNothingIsLaunched) {
    MainWindow& w = Open(QuilletProfile());
    const std::string log = temp.path("runs.log");
    SetEnvironmentVariableA("TEST_ENCODER_LOG", log.c_str());
    Queue("n.wav");
    // The parameter alone is as long as the limit, so the encoder's path and the file names are
    // sure to take the line over it.
    w.OtherParam->setText(std::string(kMaxCommandLine, 'x'));
    w.Encode->click();
    ASSERT_EQ(shown.size(), 1u);
    // The message has to name the file as well as the limit, so that the user can tell which job
    // was refused.
    EXPECT_NE(shown[0].text.find("n.wav"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("10240"), std::string::npos) << shown[0].text;
    EXPECT_EQ(StatusOf(0), "Queued");
    EXPECT_FALSE(w.Timer->enabled());
    // Two separate signs that nothing ran: the slot holds no process, and no log was written.
    EXPECT_FALSE(w.Batch.pool().slot(0).Process.started());
    EXPECT_FALSE(Exists(log)) << "the encoder never ran";
}

TEST_F(EngineTest, ATargetFolderWithDepthTwoGetsTheCopiedLevelsOneInsideTheOther) {
    MainWindow& w = Open(QuilletProfile());
    temp.folder("music\\album");
    Queue("music\\album\\song.wav");
    // Only the path is made up here; the folder is not created, so the engine has to make it along
    // with the two levels below it.
    const std::string target = temp.path("out");
    w.OutputFolder->setText(target);
    // Depth 2 takes the last two folders of the source's path: "music\album\song.wav" ends up as
    // "out\music\album\song.mp3", and nothing above "music" is copied.
    w.DefaultTreeDepth = 2;
    w.Encode->click();
    // The click adds the closing backslash to the folder in the edit field, so later joins need no
    // check for it.
    EXPECT_EQ(w.OutputFolder->text(), target + "\\");
    ASSERT_TRUE(RunToIdle());
    const std::string expected = target + "\\music\\album\\song.mp3";
    EXPECT_EQ(JobOf(0).Mp3.Path, expected);
    EXPECT_GT(FileSize(expected), 0);
    EXPECT_EQ(StatusOf(0), "Completed in 00:00:00");
}

TEST_F(EngineTest, FendrelBelowV076MovesTheFinishedFileIntoTheTargetReplacingAnOlderOne) {
    struct Case {
        const char* version;
        bool moved;  // written beside the source and moved, or written into the target directly
    };
    // One version on each side of the change. Both must end with the same file in the target; only
    // the way there differs.
    for (const Case& c : {Case{"v 0.75", true}, Case{"v 0.80", false}}) {
        SCOPED_TRACE(c.version);
        MainWindow& w = Open(FendrelProfile());
        w.EncoderVersion = c.version;
        // Each pass has its own source and output folders, so the checks for a missing file are
        // not misled by the other pass.
        temp.folder(std::string("src") + (c.moved ? "75" : "80"));
        const std::string source = Queue(std::string("src") + (c.moved ? "75" : "80") + "\\tune.wav");
        const std::string target = temp.folder(std::string("out") + (c.moved ? "75" : "80"));
        audio_files::WriteWav(target + "\\tune.mp3", 0.01);  // an older file of the same name
        w.OutputFolder->setText(target);
        // The older file in the target is to be replaced without a question.
        w.OffOverWrite->setDown(true);
        JobOf(0).Tag.Present = true;
        JobOf(0).Tag.Title = std::string("Tune");
        w.Encode->click();
        ASSERT_TRUE(RunToIdle());
        EXPECT_EQ(StatusOf(0), "Completed in 00:00:00");
        // Seven bytes cover the "TAG" mark and the title "Tune". Finding them in the target shows
        // that the tag belongs to the file that arrived there.
        EXPECT_EQ(LastBytes(target + "\\tune.mp3", 7), std::string("TAGTune")) << "tagged, then moved";
        // Takes the four characters of ".wav" off the source's path to get the place beside it.
        const std::string beside = source.substr(0, source.size() - 4) + ".mp3";
        // After a move the job still holds the path that the encoder wrote to, not the place where
        // the file is now.
        EXPECT_EQ(JobOf(0).Mp3.Path, c.moved ? beside : target + "\\tune.mp3");
        // Holds in both cases for different reasons: the old version's file was moved away, the
        // new version's was never written here.
        EXPECT_FALSE(Exists(beside));
        EXPECT_GT(FileSize(target + "\\tune.mp3"), 1800) << "the new file replaced the older one";
        window.reset();
    }
}

// The tag dialog's ID3v2 switch holds for every job that ends after it is
// switched, the running one too (its tag is written at its end).
TEST_F(EngineTest, TheId3v2SwitchedWhileAJobRunsHoldsForItsTag) {
    MainWindow& w = Open(QuilletProfile());
    Queue("tagged.wav");
    JobOf(0).Tag.Present = true;
    JobOf(0).Tag.Title = std::string("Tune");
    const std::string release = temp.path("release-id3v2");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    w.Encode->click();
    // Output on the disk shows that the encoder was launched before the switch is changed, which
    // is the case under test.
    ASSERT_TRUE(RunUntil([&] { return FileSize(JobOf(0).Mp3.Path) > 0; }));
    TIDForm dialog(w, SortedGenreNames());
    dialog.Id3v2Check->click();
    // Confirms that the dialog changed the window's own setting, which is what the end of the job
    // goes by.
    ASSERT_TRUE(w.WritesId3v2);
    audio_files::WriteWav(release, 0.01);
    ASSERT_TRUE(RunToIdle());
    ASSERT_EQ(StatusOf(0), "Completed in 00:00:00");
    // Both tags must be there: version 2 is put before the sound and version 1 fills the last 128
    // bytes.
    EXPECT_EQ(ReadText(JobOf(0).Mp3.Path).substr(0, 3), "ID3") << "the version 2 tag at the file's start";
    EXPECT_EQ(LastBytes(JobOf(0).Mp3.Path, 7), std::string("TAGTune"));
}

TEST_F(EngineTest, QuilletDeletesTheSourceOnlyAfterSuccess) {
    MainWindow& w = Open(QuilletProfile());
    w.DeleteBit->setDown(true);
    const std::string failing = Queue("gone.wav");
    // The first run halts with the deletion switched on, so the source must survive because of the
    // failure and not because of the setting.
    SetEnvironmentVariableA("TEST_ENCODER_EXIT", "-1");
    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(Exists(failing)) << "kept after a halt";
    // With the variable gone the same job, queued again by the halt, now succeeds, and only then
    // does its source go.
    SetEnvironmentVariableA("TEST_ENCODER_EXIT", nullptr);
    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_FALSE(Exists(failing));
}

TEST_F(EngineTest, CompletionTimesRoundToWholeSecondsAndAPauseCountsInNoClock) {
    struct Case {
        uint32_t encodingMs;
        const char* status;
    };
    // One time on each side of the half second: 83.4 s rounds down to 83, which is 1:23, and 83.6
    // s rounds up to 84, which is 1:24.
    for (const Case& c : {Case{83400, "Completed in 00:01:23"}, Case{83600, "Completed in 00:01:24"}}) {
        SCOPED_TRACE(c.status);
        MainWindow& w = Open(QuilletProfile());
        Queue("t.wav");
        // The length is part of the name, so the release file of the first pass does not let the
        // second encoder go at once.
        const std::string release = temp.path(std::string("release") + std::to_string(c.encodingMs));
        SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
        w.Encode->click();
        const uint32_t started = w.Batch.pool().slot(0).StartTick;
        EXPECT_EQ(started, tick);
        ASSERT_TRUE(RunUntil([&] { return FileSize(JobOf(0).Mp3.Path) > 0; }));

        // A minute's pause moves both clocks on by its length.
        // The batch clock as last read: a pause moves its start on, so it reads less by the pause.
        const uint32_t batchElapsed = w.Batch.elapsedMs();
        w.Pause->click();
        tick += 60000;
        // Each tick during a pause switches the clock's text between empty and shown, so two ticks
        // are needed to see both.
        w.Timer->fire();
        EXPECT_EQ(w.AllBar3->text(1), "") << "the elapsed time blinks while paused";
        w.Timer->fire();
        EXPECT_EQ(w.AllBar3->text(1), "00:00:00");
        w.Pause->click();
        EXPECT_EQ(w.Batch.pool().slot(0).StartTick, started + 60000);
        // The subtraction is unsigned, so it holds even where the later reading would fall below
        // zero: from 0 the clock goes to 4294907296, and the difference is still 60000.
        EXPECT_EQ(batchElapsed - w.Batch.elapsedMs(), 60000u) << "the batch clock's start moved on by the pause";

        tick += c.encodingMs;
        w.Timer->fire();
        // Correct for both cases: the running clock drops the fraction, so 83.6 s still reads 1:23
        // here, while the completion time below is rounded.
        EXPECT_EQ(w.AllBar3->text(1), "00:01:23");
        EXPECT_EQ(StatusOf(0).find("% completed") != std::string::npos, true) << StatusOf(0);
        audio_files::WriteWav(release, 0.01);
        ASSERT_TRUE(RunToIdle());
        EXPECT_EQ(StatusOf(0), c.status);
        // The stored seconds follow the same rounding as the text in the row.
        EXPECT_EQ(JobOf(0).EncodeSeconds, c.encodingMs == 83400 ? 83 : 84);
        window.reset();
        SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", nullptr);
    }
}

TEST_F(EngineTest, TheProgressTickShowsTheFiguresAndTheTitleOnlyWhileMinimizedOrInactive) {
    MainWindow& w = Open(QuilletProfile());
    Queue("p.wav", 2);
    const std::string release = temp.path("release-progress");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    SetEnvironmentVariableA("TEST_ENCODER_STEPS", "2");
    // The title, its saved copy and the active state are set by hand, so the checks do not depend
    // on whether the test window really has the focus.
    ui::Application::instance().setTitle("Quillet");
    w.SavedTitle = "Quillet";
    w.AppActive = true;
    w.Encode->click();
    ASSERT_TRUE(RunUntil([&] { return FileSize(JobOf(0).Mp3.Path) > 0; }));

    // Half of the MP3 is written after 10 s.
    tick += 10000;
    w.Timer->fire();
    EXPECT_EQ(w.AllBar1->text(0), "001");
    const std::string status = StatusOf(0);
    EXPECT_TRUE(status == "49% completed" || status == "50% completed") << status;
    EXPECT_EQ(w.AllBar3->text(1), "00:00:10");
    // Half the work took 10 s, so the other half is expected to take 10 s more. With a single job
    // that is also the whole batch's time left.
    EXPECT_EQ(w.AllBar2->text(0), "00:00:10");
    EXPECT_EQ(ui::Application::instance().title(), "Quillet") << "active and not minimized";
    EXPECT_NE(w.TotalBar->text(1), "");

    // Losing the focus only changes the state; the title follows at the next tick, which is why
    // the timer is fired before the check.
    w.AppDeactivate();
    w.Timer->fire();
    EXPECT_EQ(ui::Application::instance().title(), w.AllBar3->text(4) + " -=- Quillet");
    // Coming back restores the saved title at once, with no tick in between.
    w.AppActivate();
    EXPECT_EQ(ui::Application::instance().title(), "Quillet");

    audio_files::WriteWav(release, 0.01);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(w.AllBar2->text(2), "0.00x") << "displays reset at the end";
    EXPECT_EQ(w.AllBar3->text(4), "0%");
    EXPECT_EQ(w.Completed->position(), 0);
}

// The estimate's choice is read at each progress tick: one switched while a
// job runs shows at the next tick, not at the next job.
TEST_F(EngineTest, TheEstimateSwitchedWhileAJobRunsShowsAtTheNextTick) {
    MainWindow& w = Open(QuilletProfile());
    Queue("first.wav", 2);
    Queue("second.wav", 2);
    const std::string release = temp.path("release-estimate");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    SetEnvironmentVariableA("TEST_ENCODER_STEPS", "2");
    w.Encode->click();
    ASSERT_TRUE(RunUntil([&] { return FileSize(JobOf(0).Mp3.Path) > 0; }));
    // Clicks the menu entry with this caption and leaves. A caption that is not found records a
    // failure but does not end the test.
    auto choose = [&](const std::string& caption) {
        for (const auto& entry : w.EstMenu->items())
            if (entry->caption() == caption) return entry->click();
        ADD_FAILURE() << "no entry " << caption;
    };

    // Half of the first job is written after 10 s: a quarter of the batch.
    tick += 10000;
    w.Timer->fire();
    const std::string batchEstimate = w.AllBar2->text(0);
    EXPECT_NE(batchEstimate, "00:00:10") << "the batch's time left counts the second job";
    // The tick does not move between the choices, so a changed figure can only come from the menu
    // and not from time passing.
    choose("Current");
    w.Timer->fire();
    EXPECT_EQ(w.AllBar2->text(0), "00:00:10") << "the running job's time left";
    choose("Batch");
    w.Timer->fire();
    // Going back must give the very same figure, which shows that switching does not disturb what
    // the estimate is worked out from.
    EXPECT_EQ(w.AllBar2->text(0), batchEstimate);

    audio_files::WriteWav(release, 0.01);
    ASSERT_TRUE(RunToIdle());
}

TEST_F(EngineTest, TheCloseQuestionStopsTheJobOrLetsAJobThatEndedByItselfFinishAlone) {
    // Yes while the encoder runs: the job is stopped and queued again.
    {
        MainWindow& w = Open(QuilletProfile());
        Queue("c1.wav");
        SetEnvironmentVariableA("TEST_ENCODER_HANG", "1");
        w.Encode->click();
        answer = [](const std::string&) { return IDYES; };
        // Starts as false, so the query has to allow the close itself.
        bool canClose = false;
        w.FormCloseQuery(canClose);
        EXPECT_TRUE(canClose);
        // Checked with nothing pumped since the query, which therefore has to see the stopped job
        // through to its end before it returns.
        EXPECT_EQ(StatusOf(0), "Queued");
        EXPECT_FALSE(w.Timer->enabled());
        EXPECT_EQ(w.Stop->caption(), "Stop");
        SetEnvironmentVariableA("TEST_ENCODER_HANG", nullptr);
        window.reset();
    }
    // The encoder ends by itself while the question is open: that job
    // completes, and the next one is not launched.
    {
        MainWindow& w = Open(QuilletProfile());
        Queue("c2.wav");
        Queue("c3.wav");
        w.Encode->click();
        answer = [&](const std::string&) {
            // This wait pumps no messages, so the encoder is gone by the time Yes is returned, but
            // the engine has not yet dealt with its end.
            WaitForSingleObject(w.Batch.pool().slot(0).Process.process(), 20000);
            return IDYES;
        };
        bool canClose = false;
        w.FormCloseQuery(canClose);
        EXPECT_TRUE(canClose);
        // The answer was to stop, but the work was already done, so the job keeps its result
        // instead of being queued again.
        EXPECT_EQ(StatusOf(0), "Completed in 00:00:00");
        EXPECT_EQ(StatusOf(1), "Queued");
        EXPECT_FALSE(w.Timer->enabled());
        EXPECT_EQ(w.Stop->caption(), "Stop");
        EXPECT_FALSE(w.Batch.pool().slot(0).Process.started());
    }
}

TEST_F(EngineTest, TheBatchEndClosesTheProgramOrAsksForAShutdownWhenChosen) {
    {
        MainWindow& w = Open(QuilletProfile());
        // The window is shown first, so that there is a real handle whose disappearance can be
        // checked.
        w.show();
        w.CloseProg->setDown(true);
        Queue("e1.wav");
        w.Encode->click();
        ASSERT_TRUE(RunToIdle());
        EXPECT_EQ(w.handle(), nullptr) << "closed without a question";
        EXPECT_TRUE(shown.empty());
        // The quit the close posted must not end later tests' pumping.
        MSG quit;
        // Takes only the quit message out of the queue; anything else waiting there is left alone.
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        window.reset();
    }
    {
        MainWindow& w = Open(FendrelProfile());
        w.ShutDown->setDown(true);
        Queue("e2.wav");
        w.Encode->click();
        ASSERT_TRUE(RunToIdle());
        // The request reaches the fixture's counter exactly once, and the window stays open with
        // its batch finished.
        EXPECT_EQ(shutdowns, 1);
        EXPECT_EQ(w.Encode->caption(), "Reset");
    }
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

TEST_F(EngineTest, AStoppedJobsTimeLeavesTheBatchClockAndTheNextStartContinuesIt) {
    MainWindow& w = Open(QuilletProfile());
    Queue("done1.wav");
    Queue("stopped.wav", 2);
    // The first job completes after 4 s of the batch clock.
    const std::string release = temp.path("release-clock");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    // The first encoder is launched here with the release variable in its environment. Changing
    // the variables below does not reach it.
    w.Encode->click();
    tick += 4000;
    w.Timer->fire();
    EXPECT_EQ(w.AllBar3->text(1), "00:00:04");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", nullptr);
    SetEnvironmentVariableA("TEST_ENCODER_HANG", "1");
    // Written only after the variables were changed: the first job's end launches the second at
    // once, and that one must start with the hang set.
    audio_files::WriteWav(release, 0.01);
    ASSERT_TRUE(RunUntil([&] { return StatusOf(1) == "Preparing..."; }));

    // The second runs 5 s, then is stopped 3 s after its last tick.
    tick += 5000;
    w.Timer->fire();
    EXPECT_EQ(w.AllBar3->text(1), "00:00:09");
    // These 3 s get no tick, so the clock on show stays at 9 s when the job is stopped.
    tick += 3000;
    answer = [](const std::string&) { return IDYES; };
    w.Stop->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(w.AllBar3->text(1), "00:00:09") << "a plain stop keeps the last shown time";

    // Started again 10 s later, the clock goes on from 4 s.
    tick += 10000;
    w.Encode->click();
    tick += 1000;
    // The clock stood at 4 + 5 = 9 s. The stopped job's 5 s are taken off, leaving 4, and the new
    // second makes 5. Neither the 3 s before the stop nor the 10 s of idling are counted.
    w.Timer->fire();
    EXPECT_EQ(w.AllBar3->text(1), "00:00:05");
}


TEST_F(EngineTest, ACompletedRowGoesByDeleteBeforeTheResetAndTheJobBeingCheckedStays) {
    MainWindow& w = Open(QuilletProfile());
    Queue("done.wav");
    Queue("kept.wav");
    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    ASSERT_EQ(StatusOf(0), "Completed in 00:00:00");
    // The flag stays set on a finished job, so whether a row may be deleted cannot be decided by
    // it alone.
    ASSERT_TRUE(JobOf(0).Started) << "kept until the reset";
    ASSERT_EQ(w.Encode->caption(), "Reset");
    // Completed in this batch, its row goes by Delete while the batch awaits its reset.
    SelectOnly(w, {0});
    // Opening the menu is what brings its entries up to date with the selection, so it comes
    // before the check.
    w.FilesMenuPopup();
    EXPECT_TRUE(w.RemoveFile->enabled());
    w.QueueKeyDown(VK_DELETE, false);
    // The job and its row must go together, because rows and jobs are matched by index.
    ASSERT_EQ(w.Batch.count(), 1);
    EXPECT_EQ(JobOf(0).Wave.Name, "kept");
    EXPECT_EQ(w.Queue->count(), 1);
    EXPECT_EQ(w.Encode->caption(), "Reset");

    // The job being checked: its encoder has ended, its MP3 is checked.
    w.Encode->click();  // Reset
    w.ChecksMp3 = true;
    const std::string go = temp.path("go");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", go.c_str());
    w.Encode->click();
    ASSERT_TRUE(RunUntil([&] { return FileSize(JobOf(0).Mp3.Path) > 0; }));
    // Taken while the encoder is still running; the test needs it to wait for the end outside the
    // engine.
    const HANDLE encoder = w.Batch.pool().slot(0).Process.process();
    temp.touch("go");
    // Waits without pumping, so the encoder has ended but the engine does not know it yet.
    ASSERT_EQ(WaitForSingleObject(encoder, 10000), WAIT_OBJECT_0);
    // Clicked before the engine has met the encoder's end, so the job enters its check with the
    // pause on and is still being checked when the test looks.
    w.Pause->click();
    ASSERT_TRUE(RunUntil([&] { return JobOf(0).Checking; }));
    SelectOnly(w, {0});
    w.FilesMenuPopup();
    EXPECT_FALSE(w.RemoveFile->enabled());
    // The key does not go through the menu entry, so it has to refuse the job on its own account.
    w.QueueKeyDown(VK_DELETE, false);
    EXPECT_EQ(w.Batch.count(), 1) << "the job being checked is the engine's";
    answer = [](const std::string&) { return IDYES; };
    // Stops the paused check so that the engine is idle before the window is taken down.
    w.Stop->click();
    ASSERT_TRUE(RunToIdle());
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", nullptr);
}

}  // namespace
}  // namespace engine_test
