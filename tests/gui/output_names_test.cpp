// MP3 names and folders from the tags, in the window: the "Tags" dialog's
// "Output names" with its preview and its settings kept; a batch with a
// pattern, where two jobs on one name get two MP3s without a question and
// an MP3 that was there before is asked about; a refused pattern, with which
// Encode starts nothing and says why; a batch without a pattern, which asks
// as ever; the folder walk that leaves a source's own MP3 out.

#include <gtest/gtest.h>

#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "settings/registry.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sources.h"
#include "queue/dde_macro.h"
#include "window/tag_sources_form.h"

using namespace engine_test;

namespace {

// Follows MP3 names from a pattern and the jobs' tags to the files on disk. A test queues sources,
// writes tags into the queued jobs, sets the window's OutputPattern and target folder and clicks
// Encode; the start settles the output paths, and the checks compare them with the files found.
// The registry carries the pattern, and the saved job list the settled names, to a later window.
// The last tests turn to the folder walk, which leaves out an MP3 that a source is going to write.
constexpr const char* kPattern = "%artist%\\%album%\\[%track% - ]%title%";

// Fills the queued job's tag in memory, not in the source file, so it comes after Queue and before
// Encode. Track 0 counts as no track: with kPattern, track 7 and "Copy" give "07 - Copy.mp3",
// while track 0 and "Song" give "Song.mp3", the bracketed part left out whole.
void Tag(TFileData& job, const std::string& artist, const std::string& album, const std::string& title, int track) {
    job.Tag.Present = true;
    job.Tag.Artist = artist;
    job.Tag.Album = album;
    job.Tag.Title = title;
    TagDetails details;
    details.Track = track;
    job.Tag.Details = details;
}

class OutputNamesTest : public EngineTest {
protected:
    void TearDown() override {
        // The settings the tests store go again, so no other test meets them.
        for (const char* name : {"OutputPattern", "CopyCover", "Savelist"})
            registry::DeleteValue(QuilletProfile().registrySection, name);
        EngineTest::TearDown();
    }
};

TEST_F(OutputNamesTest, TheDialogShowsTheSelectedJobsMp3ElseTheExampleAndKeepsTheSetting) {
    MainWindow& w = Open(QuilletProfile());
    const std::string target = temp.path("out\\");
    {
        TTagSourcesForm form(w);
        EXPECT_EQ(form.OutputPattern->text(), "") << "no pattern by default";
        EXPECT_FALSE(form.CopyCoverCheck->down());
        EXPECT_EQ(form.OutputPreview->caption(), "MP3: C:\\Music\\Artist\\Album\\01 - Title.mp3")
            << "the example job beside its source, as without a pattern";

        form.OutputPattern->setText(kPattern);
        form.CopyCoverCheck->click();
        // Changed takes the dialog's controls over into the window at once and renews the preview;
        // no confirming step is needed.
        form.Changed();
        EXPECT_EQ(w.OutputPattern, kPattern);
        EXPECT_TRUE(w.CopiesCover);
        // The pattern's folders are added below the base folder. Without a target folder that is
        // the source's own, here already Artist\Album, hence the names twice.
        EXPECT_EQ(form.OutputPreview->caption(), "MP3: C:\\Music\\Artist\\Album\\Artist\\Album\\01 - Title.mp3");

        w.OutputFolder->setText(target);
        Queue("first.wav");
        Queue("second.wav");
        Tag(JobOf(1), "AC/DC", "CON", "It's a Long Way: to the Top?", 1);
        form.Changed();
        EXPECT_EQ(form.OutputPreview->caption(), "MP3: " + target + "Artist\\Album\\01 - Title.mp3")
            << "no job selected: the example job, in the target folder";
        w.Batch.setSelected(1, true);
        form.Changed();
        // Tag texts become names Windows accepts: the slash in "AC/DC" turns into a hyphen, the
        // device name "CON" gets an underscore, the colon becomes " -" and the question mark goes.
        EXPECT_EQ(form.OutputPreview->caption(), "MP3: " + target + "AC-DC\\CON_\\01 - It's a Long Way - to the Top.mp3");

        form.OutputPattern->setText("%artist%\\%tilte%");
        form.Changed();
        EXPECT_NE(form.OutputPreview->caption().find("unknown field: %tilte%"), std::string::npos)
            << form.OutputPreview->caption();
        // The good pattern goes back into the window, as FormClose below stores what the window
        // holds.
        form.OutputPattern->setText(kPattern);
        form.Changed();
    }
    w.FormClose();
    EXPECT_EQ(registry::ReadString(QuilletProfile().registrySection, "OutputPattern").value_or("<none>"), kPattern);
    EXPECT_EQ(registry::ReadString(QuilletProfile().registrySection, "CopyCover").value_or("<none>"), "1");
    MainWindow& next = Open(QuilletProfile());
    EXPECT_EQ(next.OutputPattern, kPattern);
    EXPECT_TRUE(next.CopiesCover);
}

TEST_F(OutputNamesTest, WithAPatternTwoJobsOnOneNameGetTwoMp3sAndOneThereBeforeIsAskedAbout) {
    MainWindow& w = Open(QuilletProfile());
    const std::string target = temp.path("out\\");
    w.OutputFolder->setText(target);
    w.OutputPattern = kPattern;
    for (const char* folder : {"a", "b", "c", "d"}) temp.folder(folder);
    Queue("a\\one.wav");
    Queue("b\\two.wav");
    Queue("c\\three.wav");
    Queue("d\\untagged.wav");
    ASSERT_EQ(w.Batch.count(), 4);
    Tag(JobOf(0), "Twin", "Same", "Copy", 7);
    Tag(JobOf(1), "twin", "SAME", "copy", 7);  // one file for Windows: the case differs only
    Tag(JobOf(2), "Other", "Album", "Song", 0);
    // An MP3 that was there before the batch: the window's question, answered "No" (kept).
    const std::string before = target + "Unknown Artist\\Unknown Album\\untagged.mp3";
    CreateDirectoryW(Widen(target).c_str(), nullptr);
    CreateDirectoryW(Widen(target + "Unknown Artist").c_str(), nullptr);
    CreateDirectoryW(Widen(target + "Unknown Artist\\Unknown Album").c_str(), nullptr);
    sources::WriteBytes(before, "kept");
    answer = [](const std::string&) { return IDNO; };

    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    ASSERT_EQ(shown.size(), 1u) << "only the MP3 that was there before is asked about";
    EXPECT_NE(shown[0].text.find("untagged"), std::string::npos) << shown[0].text;
    EXPECT_EQ(JobOf(0).Mp3.Path, target + "Twin\\Same\\07 - Copy.mp3");
    // Windows would take both names for the same file, so the comparison ignores case and the
    // second job gets " (2)"; its folders and title keep their own case.
    EXPECT_EQ(JobOf(1).Mp3.Path, target + "twin\\SAME\\07 - copy (2).mp3");
    EXPECT_EQ(JobOf(2).Mp3.Path, target + "Other\\Album\\Song.mp3");
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(StatusOf(row), "Completed in 00:00:00") << row;
        EXPECT_GT(FileSize(JobOf(row).Mp3.Path), 4) << JobOf(row).Mp3.Path;
    }
    // A No leaves the old MP3 alone and still ends the job as Completed; the bytes read below show
    // that nothing was written over it.
    EXPECT_EQ(JobOf(3).State, JobState::Completed) << "kept as it was";
    EXPECT_EQ(sources::ReadAll(before), "kept");
}

// The MP3 files below the folder, at any depth.
std::vector<std::string> Mp3FilesBelow(const std::string& folder) {
    std::vector<std::string> found;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(Widen(folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        const std::string name = Narrow(entry.cFileName);
        // The listing names the folder itself and its parent as well; following them would recurse
        // without end.
        if (name == "." || name == "..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            for (std::string& inner : Mp3FilesBelow(folder + "\\" + name)) found.push_back(std::move(inner));
        } else if (name.size() > 4 && SameIgnoringAsciiCase(name.substr(name.size() - 4), ".mp3")) {
            found.push_back(folder + "\\" + name);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

TEST_F(OutputNamesTest, ARefusedPatternStopsEncodeWithTheReasonAndStartsNoEncoder) {
    struct Case {
        const char* what;
        const char* pattern;
    };
    const Case cases[] = {{"an unknown field", "%artist%\\%tilte%"},
                          {"a group left open", "%artist%\\[%disc%-%track% - %title%"},
                          {"a character Windows refuses in names", "%artist%\\%title%?"}};
    MainWindow& w = Open(QuilletProfile());
    const std::string target = temp.path("out\\");
    w.OutputFolder->setText(target);
    Queue("one.wav");
    Queue("two.wav");
    ASSERT_EQ(w.Batch.count(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // shown gathers messages over the rounds, so it is emptied for the count of 1 below to
        // concern this pattern alone.
        shown.clear();
        w.OutputPattern = c.pattern;
        w.Encode->click();
        // Anything the click has posted is carried out first; otherwise an encoder started from
        // the message queue would escape the checks.
        ui::Application::instance().processMessages();
        // The reason comes from OutputPatternProblem itself, so the test fixes the sentences round
        // it and not its wording.
        const std::optional<std::string> problem = OutputPatternProblem(c.pattern);
        ASSERT_TRUE(problem.has_value());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "The \"Output names\" cannot be used. " + *problem +
                                     "\nChange them in the \"Tags\" dialog of the Settings page.");
        EXPECT_EQ(shown[0].title, "Warning");
        EXPECT_EQ(shown[0].flags, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_FALSE(w.Batch.active());
        for (int slot = 0; slot < EncoderPool::kMaxSlots; ++slot)
            EXPECT_FALSE(w.Batch.pool().slot(slot).Process.started()) << "slot " << slot;
        for (int row = 0; row < 2; ++row) EXPECT_EQ(StatusOf(row), "Queued") << row;
        // The search covers the whole test folder, sources included, as an MP3 in the wrong place
        // would count too.
        EXPECT_EQ(Mp3FilesBelow(temp.path()), std::vector<std::string>());
        // The displays as after "Nothing to do!".
        EXPECT_FALSE(w.Encode->down());
        EXPECT_TRUE(w.Encode->enabled());
        EXPECT_EQ(w.Encode->caption(), "Encode");
        EXPECT_FALSE(w.Stop->enabled());
        EXPECT_FALSE(w.Pause->enabled());
        EXPECT_FALSE(w.Timer->enabled());
        EXPECT_EQ(w.AllBar2->text(2), "0.00x");
        EXPECT_EQ(w.AllBar3->text(4), "0%");
    }

    // Once the pattern is fixed, the same Encode names the MP3s by it.
    shown.clear();
    // Same window, same jobs: a refusal must leave nothing behind that keeps the next Encode from
    // working. Neither source has a tag, hence the folder Unknown Artist.
    w.OutputPattern = "%artist%\\%filename%";
    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0].text);
    EXPECT_GT(FileSize(target + "Unknown Artist\\one.mp3"), 4);
    EXPECT_GT(FileSize(target + "Unknown Artist\\two.mp3"), 4);
}

TEST_F(OutputNamesTest, APatternRefusedWhileTheBatchRunsLeavesTheLaterJobsTheirNames) {
    MainWindow& w = Open(QuilletProfile());
    const std::string target = temp.path("out\\");
    w.OutputFolder->setText(target);
    w.OutputPattern = "%artist%\\%filename%";
    const std::string go = temp.path("go");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", go.c_str());
    Queue("one.wav");
    Queue("two.wav");
    w.Encode->click();
    // Bytes in the first MP3 show that the batch has begun and its names are settled, while the
    // encoder waits for the file go.
    ASSERT_TRUE(RunUntil([&] { return FileSize(JobOf(0).Mp3.Path) > 0; }));
    w.OutputPattern = "%artist%: %filename%";  // typed in the dialog while the first job runs
    // The first encoder has its own copy of the environment and goes on waiting; the second,
    // started later, inherits no wait.
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", nullptr);
    temp.touch("go");
    ASSERT_TRUE(RunToIdle());
    EXPECT_GT(FileSize(target + "Unknown Artist\\one.mp3"), 4);
    EXPECT_GT(FileSize(target + "Unknown Artist\\two.mp3"), 4) << "named as the batch began";
    EXPECT_FALSE(Exists(target + "two.mp3"));
}

TEST_F(OutputNamesTest, FendrelNamesTheDecidedMp3ForTheEncoderOrMovesItThere) {
    // BladeEnc from 0.76 on writes where it is told; below, beside the source, and the MP3 is moved.
    for (const char* version : {"v 0.94", "v 0.75"}) {
        SCOPED_TRACE(version);
        MainWindow& w = Open(FendrelProfile());
        w.EncoderVersion = version;
        // Each version gets source and target folders of its own, so that MP3s from the first
        // round cannot be mistaken for those of the second.
        const std::string sources = std::string("src ") + version;
        temp.folder(sources);
        const std::string target = temp.path(std::string("blade ") + version + "\\");
        w.OutputFolder->setText(target);
        w.OutputPattern = kPattern;
        Queue(sources + "\\one.wav");
        Queue(sources + "\\two.wav");
        ASSERT_EQ(w.Batch.count(), 2);
        // Two equal tags make the names clash, so the second MP3 needs " (2)" whichever way it
        // gets there; the accented letters have to come through as well.
        Tag(JobOf(0), "Björk", "Début", "Human Behaviour", 1);
        Tag(JobOf(1), "Björk", "Début", "Human Behaviour", 1);
        w.Encode->click();
        ASSERT_TRUE(RunToIdle());
        EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0].text);
        const std::string folder = target + "Björk\\Début\\";
        EXPECT_GT(FileSize(folder + "01 - Human Behaviour.mp3"), 4);
        EXPECT_GT(FileSize(folder + "01 - Human Behaviour (2).mp3"), 4);
        EXPECT_FALSE(Exists(folder + "one.mp3")) << "the encoder is not left to name it after its source";
        // With 0.75 the encoder writes its MP3 here first, so a file left behind would mean it was
        // copied and not moved.
        EXPECT_FALSE(Exists(temp.path(sources + "\\one.mp3")));
        EXPECT_FALSE(Exists(target + "one.mp3"));
    }
}

TEST_F(OutputNamesTest, WithoutAPatternTheWindowAsksAboutTheSecondJobOnOneMp3AsEver) {
    MainWindow& w = Open(QuilletProfile());
    const std::string target = temp.path("flat\\");
    w.OutputFolder->setText(target);
    temp.folder("A");
    temp.folder("B");
    // Both sources are called 01.wav, so in the one target folder both jobs lead to 01.mp3.
    Queue("A\\01.wav");
    Queue("B\\01.wav");
    ASSERT_EQ(w.Batch.count(), 2);
    answer = [](const std::string&) { return IDNO; };
    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    // The first job finds no such file and starts without a question; the second one meets the
    // first one's MP3.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("Overwrite?"), std::string::npos) << shown[0].text;
    EXPECT_EQ(JobOf(0).Mp3.Path, target + "01.mp3");
    EXPECT_FALSE(Exists(target + "01 (2).mp3"));
}

TEST_F(OutputNamesTest, ARestoredQueueKeepsTheNamesDecidedBeforeTheProgramEnded) {
    // Has to be stored before the first window is made, so that both windows save and restore
    // their queue.
    registry::WriteString(QuilletProfile().registrySection, "Savelist", "1");
    const std::string target = temp.path("out\\");
    auto start = [&] {
        // The new window is constructed before the assignment destroys the old one; pointers to
        // the old window end here.
        window = std::make_unique<MainWindow>(QuilletProfile());
        // The list's path has to be known before FormCreate, which brings the saved queue back.
        window->JobListFile = temp.path("program.dat");
        window->FormCreate();
        window->EncoderPath->setText(kTestEncoder);
        return window.get();
    };
    MainWindow* w = start();
    w->OutputFolder->setText(target);
    w->OutputPattern = kPattern;
    temp.folder("a");
    temp.folder("b");
    Queue("a\\one.wav");
    Queue("b\\two.wav");
    ASSERT_EQ(w->Batch.count(), 2);
    Tag(JobOf(0), "Twin", "Same", "Copy", 7);
    Tag(JobOf(1), "Twin", "Same", "Copy", 7);
    // As a start decides them; the first job has completed (its MP3 is
    // there) when the program ends with the second still queued.
    w->Batch.decideOutputs(w->GatherRunSettings());
    JobOf(0).State = JobState::Completed;
    const std::string first = target + "Twin\\Same\\07 - Copy.mp3";
    for (const char* folder : {"", "Twin", "Twin\\Same"}) CreateDirectoryW(Widen(target + folder).c_str(), nullptr);
    sources::WriteBytes(first, "the first job's MP3");
    w->FormClose();

    w = start();
    ASSERT_EQ(w->Batch.count(), 1);
    // Taken alone, the remaining job's tag would give "07 - Copy.mp3", the first job's file. The
    // number has to come from the saved list.
    EXPECT_EQ(JobOf(0).DecidedOutput, target + "Twin\\Same\\07 - Copy (2).mp3");
    w->Encode->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(shown.empty()) << "the first job's MP3 is not asked about: " << (shown.empty() ? "" : shown[0].text);
    EXPECT_EQ(JobOf(0).Mp3.Path, target + "Twin\\Same\\07 - Copy (2).mp3");
    EXPECT_EQ(sources::ReadAll(first), "the first job's MP3");
}

TEST_F(OutputNamesTest, AFolderWalkLeavesOutTheMp3BesideASourceOfTheSameName) {
    MainWindow& w = Open(QuilletProfile());
    temp.folder("walked");
    const std::string folder = temp.path("walked\\");
    ASSERT_TRUE(audio_files::WriteWav(folder + "song.wav", 0.5, 440));
    ASSERT_TRUE(audio_files::WriteWav(folder + "lone.wav", 0.5, 440));
    // SONG.mp3 differs from song.wav in case, which must not keep the walk from pairing them.
    for (const char* mp3 : {"SONG.mp3", "alone.mp3"})
        ASSERT_EQ(sources::RunAndWait("\"" + kLame + "\" --quiet \"" + folder + "lone.wav\" \"" + folder + mp3 + "\""), 0);
    // lone.wav has served as LAME's input and goes, which leaves one source and two MP3s to be
    // walked.
    DeleteFileW(Widen(folder + "lone.wav").c_str());

    w.ExecuteMacro({ExecuteMacroFor(temp.path("walked"))});  // the folder walk of the shell's verb
    ASSERT_EQ(w.Batch.count(), 2);
    EXPECT_EQ(JobOf(0).Wave.Path, folder + "song.wav");
    EXPECT_EQ(JobOf(1).Wave.Path, folder + "alone.mp3") << "an MP3 without a source of its name is queued";
    // Named alone, the MP3 beside its source is queued as ever.
    w.DropFiles({folder + "SONG.mp3"});
    ASSERT_EQ(w.Batch.count(), 3);
    EXPECT_EQ(JobOf(2).Wave.Path, folder + "SONG.mp3");
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0].text);
}

TEST_F(OutputNamesTest, AFolderWalkQueuesTheMp3BesideASourceWhoseMp3GoesElsewhere) {
    MainWindow& w = Open(QuilletProfile());
    temp.folder("walked");
    const std::string folder = temp.path("walked\\");
    ASSERT_TRUE(audio_files::WriteWav(folder + "song.wav", 0.5, 440));
    ASSERT_EQ(sources::RunAndWait("\"" + kLame + "\" --quiet \"" + folder + "song.wav\" \"" + folder + "song.mp3\""), 0);
    const std::string target = temp.folder("target") + "\\";

    // The WAV's MP3 goes to the target folder: the one beside it is nobody's.
    w.OutputFolder->setText(target);
    w.ExecuteMacro({ExecuteMacroFor(temp.path("walked"))});
    ASSERT_EQ(w.Batch.count(), 2);
    EXPECT_EQ(JobOf(0).Wave.Path, folder + "song.wav");
    EXPECT_EQ(JobOf(1).Wave.Path, folder + "song.mp3");

    // The target folder's own song.mp3 is the WAV's: a walk of it leaves it out.
    ASSERT_TRUE(CopyFileW(Widen(folder + "song.mp3").c_str(), Widen(target + "song.mp3").c_str(), TRUE));
    ASSERT_TRUE(audio_files::WriteWav(target + "other.wav", 0.5, 440));
    w.ExecuteMacro({ExecuteMacroFor(temp.path("target"))});
    // These are the two jobs of the first walk and other.wav. The queued song.wav is to write
    // song.mp3 here, so the walk has to look at the jobs in the queue and not merely at the
    // sources in the same folder.
    ASSERT_EQ(w.Batch.count(), 3);
    EXPECT_EQ(JobOf(2).Wave.Path, target + "other.wav");
    EXPECT_TRUE(shown.empty()) << "the window leaves out without a word: " << (shown.empty() ? "" : shown[0].text);
}

}  // namespace
