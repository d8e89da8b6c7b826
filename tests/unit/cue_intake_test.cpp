// A cue sheet queued: its tracks become jobs of the image it names, a sheet
// that does not fit its files is refused whole, and the folder walk takes the
// sheet in place of its image.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/output_names.h"
#include "engine/waiting_watcher.h"
#include "programs/quillet/quillet_profile.h"
#include "queue/cue_intake.h"
#include "queue/folder_walk.h"
#include "tests/support/audio_files.h"
#include "tests/support/quiet_observer.h"
#include "tests/support/sources.h"
#include "tests/support/temp_folder.h"

namespace {

// Only the bit rate is set, so the other options stay at the defaults of Mp3Group.
Mp3Group At128() {
    Mp3Group options;
    options.Bitrate = 128;
    return options;
}

// A 3-minute CD image of silence, and three tracks on it with a gap before the second.
constexpr const char* kSheet =
    "REM GENRE Rock\r\nREM DATE 1999\r\nPERFORMER \"The Band\"\r\nTITLE \"The Album\"\r\n"
    "FILE \"Album.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    TITLE \"Two: the sequel\"\r\n    PERFORMER \"Guest\"\r\n    ISRC GBAYE0000001\r\n"
    "    INDEX 00 01:00:00\r\n    INDEX 01 01:02:00\r\n"
    "  TRACK 03 AUDIO\r\n    INDEX 01 02:00:37\r\n";

// Googletest builds a new fixture for each test, so every test starts with its own folder holding
// just the three-minute Album.wav.
class CueIntakeTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The 180 seconds matter: at 44.1 kHz
    // they make 7938000 samples, where the last track must end.
    void SetUp() override { ASSERT_TRUE(audio_files::WriteWav(temp.path("Album.wav"), 180.0)); }

    // Writes the sheet beside the image, so that the bare name on its FILE line is found, and
    // returns the full path for use as an argument.
    std::string Sheet(const std::string& name, const std::string& text) {
        sources::WriteBytes(temp.path(name), text);
        return temp.path(name);
    }

    TempFolder temp{"cue"};
    // With names switched off as a source of tags, the tags checked below must come from the
    // sheet.
    TagRules tags{.fromSources = true, .fromNames = false, .namePattern = {}};
};

TEST_F(CueIntakeTest, EachTrackIsAJobOfItsRangeNamedAndTaggedByTheSheet) {
    const CueIntake intake = CueFileJobs(QuilletEncoderProfile(), At128(), Sheet("Album.cue", kSheet), tags);
    // Compared with the empty string rather than tested for emptiness, so that a failure prints
    // the refusal.
    ASSERT_EQ(intake.problem, "");
    ASSERT_EQ(intake.jobs.size(), 3u);
    EXPECT_EQ(intake.images, std::vector<std::string>{temp.path("Album.wav")});
    // INDEX 01 times turned into samples: 75 frames a second, 588 samples a frame at 44.1 kHz.
    // 01:02:00 is 4650 frames, or 2734200 samples. The INDEX 00 at 01:00:00 ends nothing, so the
    // gap stays with track 1.
    const uint64_t ends[] = {(62 * 75) * 588, (120 * 75 + 37) * 588, 180 * 44100};
    // The third track has no TITLE, so its row is the number alone.
    const char* rows[] = {"01 - One", "02 - Two: the sequel", "03"};
    // Carries the end of one track into the next as its start, so a lost or repeated sample
    // between two tracks fails the test.
    uint64_t first = 0;
    for (size_t i = 0; i < 3; ++i) {
        const TFileData& job = *intake.jobs[i];
        SCOPED_TRACE(rows[i]);
        ASSERT_TRUE(job.isTrack());
        EXPECT_EQ(job.Track->Number, static_cast<int32_t>(i + 1));
        EXPECT_EQ(job.Track->Pieces, (std::vector<TrackPiece>{{temp.path("Album.wav"), first, ends[i]}}));
        EXPECT_EQ(job.Wave.Path, temp.path("Album.wav"));
        EXPECT_EQ(job.Wave.Name, rows[i]);
        EXPECT_TRUE(job.Wave.Decoded) << "the decoder cuts the track";
        // The size a WAV of the cut track would have: a 44-byte header and 4 bytes for each stereo
        // 16-bit sample. Track 1 gives 44 + 2734200 * 4 = 10936844.
        EXPECT_EQ(job.Wave.Size, static_cast<int64_t>(44 + (ends[i] - first) * 4));
        EXPECT_EQ(job.Tag.Details->Album, "The Album");
        EXPECT_EQ(job.Tag.Details->Track, static_cast<int32_t>(i + 1));
        EXPECT_EQ(job.Tag.Details->TrackTotal, 3);
        EXPECT_EQ(job.Tag.Year.str(), "1999");
        first = ends[i];
    }
    EXPECT_EQ(intake.jobs[0]->Tag.Artist.str(), "The Band");
    EXPECT_EQ(intake.jobs[1]->Tag.Artist.str(), "Guest") << "a track's line wins";
    EXPECT_EQ(intake.jobs[1]->Track->Isrc, "GBAYE0000001");
    // Each MP3 is named after its row in the image's folder, made fit for a name.
    EXPECT_EQ(batch::NamingSourceOf(*intake.jobs[1]), temp.path("02 - Two - the sequel.wav"));
    // Both jobs carry the same Wave.Path, so a key made from the path alone would make the second
    // track look like the first.
    EXPECT_NE(QueueKeyOf(*intake.jobs[0]), QueueKeyOf(*intake.jobs[1]));
}

TEST_F(CueIntakeTest, ASheetThatDoesNotFitItsFilesIsRefusedWithItsLineAndNothingQueued) {
    const struct {
        const char* what;
        std::string sheet;
        const char* problem;  // the start of the refusal
    } cases[] = {
        {"a file that is not there", "FILE \"Gone.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: "},
        {"an index past the image's end", "FILE \"Album.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                          "TRACK 02 AUDIO\nINDEX 01 03:00:01\n", "line 5: "},
        {"a malformed time", "FILE \"Album.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:61:00\n", "line 3: "},
        {"no track", "FILE \"Album.wav\" WAVE\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CueIntake intake = CueFileJobs(QuilletEncoderProfile(), At128(), Sheet("Bad.cue", c.sheet), tags);
        // In the second case track 1 is well-formed by itself, yet it must not be queued either.
        EXPECT_TRUE(intake.jobs.empty());
        EXPECT_FALSE(intake.problem.empty());
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The empty prefix of the last case matches any text, so there only the check
        // above counts.
        EXPECT_EQ(intake.problem.rfind(c.problem, 0), 0u) << intake.problem;
    }
}

TEST_F(CueIntakeTest, ANamedWavThatWasCompressedSinceIsFoundByItsOtherExtension) {
    EXPECT_EQ(FindCueFile(temp.path(), "Album.wav"), temp.path("Album.wav"));
    // While the WAV exists it is the answer; deleting it brings the other extension into play.
    // Four bytes are enough for the new file, because the lookup does not need sound it can
    // decode.
    DeleteFileW(Widen(temp.path("Album.wav")).c_str());
    sources::WriteBytes(temp.path("Album.flac"), "fLaC");
    EXPECT_EQ(FindCueFile(temp.path(), "Album.wav"), temp.path("Album.flac"));
    EXPECT_EQ(FindCueFile(temp.path(), temp.path("Album.wav")), temp.path("Album.flac")) << "a full path too";
    // An empty string is the answer for a file found under no extension.
    EXPECT_EQ(FindCueFile(temp.path(), "Other.wav"), "");
}

// One call to add can queue several jobs: the folder's three files give three results but four
// jobs, three of them from the sheet.
TEST_F(CueIntakeTest, TheBatchQueuesTheTracksOnceAndTheWalkLeavesTheImageOut) {
    Sheet("Album.cue", kSheet);
    ASSERT_TRUE(audio_files::WriteWav(temp.path("Other.wav"), 1.0));
    WaitingWatcher watcher;
    QuietObserver events;
    batch::Batch model(QuilletEncoderProfile(), watcher, [] { return 0u; }, events);
    std::vector<batch::Batch::Added> added;
    ForEachSoundFile(temp.path() + "\\", [&](const std::string& path) { added.push_back(model.add(path, At128(), tags)); });
    ASSERT_EQ(model.count(), 4);
    EXPECT_EQ(model.job(0).Wave.Name, "01 - One");
    EXPECT_EQ(model.job(3).Wave.Name, "Other");
    // The sheet first; its image is left out, the other file queued.
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0], batch::Batch::Added::Queued);
    // The one duplicate is Album.wav, reached after the sheet had already queued its tracks.
    EXPECT_EQ(std::count(added.begin(), added.end(), batch::Batch::Added::Duplicate), 1);
    EXPECT_EQ(model.add(temp.path("Album.cue"), At128(), tags), batch::Batch::Added::Duplicate);

    // Written after the walk, so that the counts above do not include it.
    Sheet("Bad.cue", "FILE \"Gone.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    EXPECT_EQ(model.add(temp.path("Bad.cue"), At128(), tags), batch::Batch::Added::SheetRefused);
    EXPECT_EQ(model.sheetProblem().rfind("line 1: ", 0), 0u) << model.sheetProblem();
    // The refused sheet leaves the four earlier jobs as they were.
    EXPECT_EQ(model.count(), 4);
}

}  // namespace
