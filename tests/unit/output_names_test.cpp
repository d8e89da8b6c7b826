// The MP3 names made from the tags: the pattern's expansion with the rules
// for names Windows accepts, the refused patterns, and the batch's decision
// that keeps two jobs off one MP3 in queue order and across a restore; the
// MP3s the jobs write, which a folder walk leaves out.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "batch/output_names.h"
#include "settings/job_list.h"
#include "tags/output_names.h"
#include "utils/wide_calls.h"

namespace {

// Backslashes divide the folders from each other and from the name. The part in [ ] is dropped
// together with its "-" when the disc is empty, so such a name starts with the track.
constexpr const char* kPattern = "%albumartist%\\%album%\\[%disc%-]%track% - %title%";

// An empty base gives a path that starts with the pattern's first part. Number 1 adds nothing to
// the name; from 2 on it stands before the ending, as in " (2).mp3".
struct ExpansionCase {
    const char* what;
    const char* pattern;
    NameValues values;
    const char* base;
    int number;
    std::string expected;  // the whole path
};

// GoogleTest finds this function through the type's namespace and prints the case's description
// instead of its raw bytes, so it has to stay in the same namespace as ExpansionCase.
void PrintTo(const ExpansionCase& c, std::ostream* os) { *os << c.what; }

// The album artist is left empty, so %albumartist% has to fall back to the artist given here.
NameValues Song(std::string artist, std::string album, std::string title, std::string track = "01") {
    NameValues values;
    values.artist = std::move(artist);
    values.album = std::move(album);
    values.title = std::move(title);
    values.track = std::move(track);
    values.fileName = "source name";
    return values;
}

// Only the source's name.
NameValues Named(std::string fileName) {
    NameValues values;
    values.fileName = std::move(fileName);
    return values;
}

// Takes the values by copy and sets the one field the member pointer names, so shared values such
// as kAcdc stay as they are for the other cases.
NameValues With(NameValues values, std::string NameValues::*field, std::string text) {
    values.*field = std::move(text);
    return values;
}

// Longer than the 255 units a part may have and the 259 a path may have, so it forces a cut
// wherever it is used.
const std::string kLong(300, 'x');
const std::string kMusicNote = "\xF0\x9F\x8E\xB5";  // U+1F3B5, a surrogate pair in UTF-16

class ExpansionTest : public testing::TestWithParam<ExpansionCase> {};

// Two steps make the path: ExpandOutputPattern fills in the fields, cleans each part and cuts it
// to its own limit; OutputPathFor then puts the base in front, adds number and ending, and
// shortens the whole to kMaxPathUnits.
TEST_P(ExpansionTest, GivesThePathWindowsAccepts) {
    const ExpansionCase& c = GetParam();
    const std::string path = OutputPathFor(c.base, ExpandOutputPattern(c.pattern, c.values), c.number);
    EXPECT_EQ(path, c.expected);
    // The limit counts UTF-16 units, not bytes: a Cyrillic letter is two bytes in UTF-8 but one
    // unit, and the music note four bytes but two units.
    EXPECT_LE(Utf16Units(path), kMaxPathUnits);
}

// Each text meets another rule: the "/" turns into "-" and opens no folder, the album loses its
// last dot, ": " becomes " - ", and "?" is dropped.
const NameValues kAcdc = Song("AC/DC", "T.N.T.", "It's a Long Way: to the Top?");

// The cuts by numbers: a folder of 255, a backslash and "t.mp3" make 261 units, so the folder
// gives up 2 and keeps 253. Behind "C:\Out\a\" (9) and before " (2).mp3" (8) a name keeps 242.
// With two long folders the last shrinks to one character before the first goes from 255 to 248. A
// name has 251 units beside its ending: 250 and a surrogate pair would be 252, so the whole pair
// goes, while 249 and the pair fit.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ExpansionTest,
    testing::Values(
        ExpansionCase{"the characters of the example", kPattern, kAcdc, "",
                      1, "AC-DC\\T.N.T\\01 - It's a Long Way - to the Top.mp3"},
        ExpansionCase{"every refused character", "%title%", Song("a", "b", "1\\2/3:4*5?6\"7<8>9|0\x01\x1f\x7f!"), "",
                      1, "1-2-3-456'7(8)9-0!.mp3"},
        ExpansionCase{"\": \" and a trailing \":\"", "%title%", Song("a", "b", "Act: One:"), "", 1, "Act - One-.mp3"},
        ExpansionCase{"a reserved album gets _", kPattern, With(kAcdc, &NameValues::album, "CON"), "C:\\Out\\",
                      1, "C:\\Out\\AC-DC\\CON_\\01 - It's a Long Way - to the Top.mp3"},
        ExpansionCase{"reserved in any case and before an extension", "%artist%\\%album%\\%title%",
                      Song("lpt9", "nul.txt", "Com1"), "", 1, "lpt9_\\nul_.txt\\Com1_.mp3"},
        ExpansionCase{"not reserved: longer, or COM0", "%artist%\\%album%\\%title%", Song("CONSOLE", "COM0", "AUX1"),
                      "", 1, "CONSOLE\\COM0\\AUX1.mp3"},
        ExpansionCase{"leading spaces, trailing dots and spaces", "%artist%\\%album%\\%title%",
                      Song("  Spaced  ", "Dots...", " . . "), "", 1, "Spaced\\Dots\\_.mp3"},
        ExpansionCase{"an empty part becomes _", "%genre%\\%title%", Song("a", "b", "T"), "", 1, "_\\T.mp3"},
        ExpansionCase{"the fallbacks outside [ ]", "%albumartist%\\%album%\\%title%", Named("song"),
                      "", 1, "Unknown Artist\\Unknown Album\\song.mp3"},
        ExpansionCase{"the album artist falls back to the artist", "%albumartist%", Song("Solo", "b", "t"), "", 1,
                      "Solo.mp3"},
        ExpansionCase{"the album artist before the artist", "%albumartist%",
                      With(Song("Nina Simone", "b", "t"), &NameValues::albumArtist, "Various"), "", 1, "Various.mp3"},
        ExpansionCase{"[ ] left out for a missing field, no stand-in there", "[%artist% - ][%disc%-]%track% %title%",
                      With(Named("f"), &NameValues::track, "03"), "", 1, "03 f.mp3"},
        ExpansionCase{"[ ] kept when its fields have values", "[%disc%-]%track%", With(kAcdc, &NameValues::disc, "2"),
                      "", 1, "2-01.mp3"},
        ExpansionCase{"[ ] spanning a folder", "[%genre%\\]%title%", With(kAcdc, &NameValues::genre, "Rock"), "", 1,
                      "Rock\\It's a Long Way - to the Top.mp3"},
        ExpansionCase{"other missing fields are empty", "%composer%%title%%comment%", Song("a", "b", "T"), "", 1,
                      "T.mp3"},
        ExpansionCase{"%filename%, \"/\" and field names in any case", "%ARTIST%/%FileName%", kAcdc, "", 1,
                      "AC-DC\\source name.mp3"},
        ExpansionCase{"the number before .mp3", kPattern, kAcdc, "", 12,
                      "AC-DC\\T.N.T\\01 - It's a Long Way - to the Top (12).mp3"},
        ExpansionCase{"a folder cut to 255 units, then to the path's 259", "%album%\\%title%", Song("a", kLong, "t"),
                      "", 1, std::string(253, 'x') + "\\t.mp3"},
        ExpansionCase{"a name cut to 255 units with its .mp3", "%title%", Song("a", "b", kLong), "", 1,
                      std::string(251, 'x') + ".mp3"},
        ExpansionCase{"a cut that leaves a trailing dot", "%title%", Song("a", "b", std::string(250, 'x') + ". yz"), "",
                      1, std::string(250, 'x') + ".mp3"},
        ExpansionCase{"the whole path cut to 259 in the name", "%artist%\\%title%", Song("a", "b", kLong), "C:\\Out\\",
                      2, "C:\\Out\\a\\" + std::string(259 - 9 - 8, 'x') + " (2).mp3"},
        ExpansionCase{"then in the folders from the last", "%artist%\\%album%\\%title%", Song(kLong, kLong, "t"),
                      "C:\\", 1, "C:\\" + std::string(248, 'x') + "\\x\\t.mp3"},
        ExpansionCase{"never inside a surrogate pair", "%title%", Song("a", "b", std::string(250, 'x') + kMusicNote),
                      "", 1, std::string(250, 'x') + ".mp3"},
        ExpansionCase{"a whole pair within the limit", "%title%", Song("a", "b", std::string(249, 'x') + kMusicNote),
                      "", 1, std::string(249, 'x') + kMusicNote + ".mp3"},
        ExpansionCase{"other scripts stand as they are", kPattern,
                      Song("Сергей Прокофьев", "音楽図鑑", "Ölfeld " + kMusicNote, "13"), "", 1,
                      "Сергей Прокофьев\\音楽図鑑\\13 - Ölfeld " + kMusicNote + ".mp3"}));

TEST(ExpansionPartsTest, EachPartIsCutTo255UnitsBeforeThePathIsFitted) {
    // No path is built here, so nothing is fitted to 259: folder and name together stay far above
    // it, and only the limit of each part shows.
    const OutputName name = ExpandOutputPattern("%album%\\%title%", Song("a", kLong, kLong));
    ASSERT_EQ(name.folders.size(), 1u);
    EXPECT_EQ(name.folders[0], std::string(255, 'x'));
    EXPECT_EQ(name.name, std::string(251, 'x'));  // with ".mp3", 255
}

// Tracks get at least two digits, and as many as the total needs: 3 of 100 is "003", while 3 of 99
// stays "03". A track of 0 gives an empty text. The disc stays empty when it is 0 or the only one
// (1 of 1), so a part like [%disc%-] disappears for such albums; disc 2 without a total is kept.
TEST(NameValuesTest, TrackDigitsAndTheDiscRuleFollowTheTotals) {
    struct Case {
        int track, trackTotal, disc, discTotal;
        const char* trackText;
        const char* discText;
    } cases[] = {
        {3, 0, 0, 0, "03", ""},   {3, 12, 1, 2, "03", "1"}, {3, 99, 2, 0, "03", "2"},
        {3, 100, 1, 1, "003", ""}, {123, 0, 0, 2, "123", ""}, {0, 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        TagGroup tag;
        tag.Present = true;
        TagDetails details;
        details.Track = c.track;
        details.TrackTotal = c.trackTotal;
        details.Disc = c.disc;
        details.DiscTotal = c.discTotal;
        tag.Details = details;
        const NameValues values = NameValuesOf(tag, "f");
        EXPECT_EQ(values.track, c.trackText) << c.track << "/" << c.trackTotal;
        EXPECT_EQ(values.disc, c.discText) << c.disc << "/" << c.discTotal;
    }
}

TEST(NameValuesTest, TakeTheSourcesFullTextsUnlessTheFieldWasChanged) {
    TagGroup tag;
    tag.Present = true;
    const std::string longTitle = "Études pour la main gauche, livre premier (extrait)";
    tag.Title = longTitle;
    tag.Artist = "Edited";
    TagDetails details;
    // The title is the same in the tag and in the details, so it counts as unchanged and the full
    // text is used. The artist differs, which marks an edit, and the edited text wins over the
    // source's.
    details.Title = longTitle;
    details.Artist = "The source's artist";
    tag.Details = details;
    const NameValues values = NameValuesOf(tag, "f");
    EXPECT_EQ(values.title, longTitle);
    EXPECT_EQ(values.artist, "Edited");
    // A tag that is not present leaves the title empty. The file name takes its place only later,
    // when the pattern is expanded.
    EXPECT_EQ(NameValuesOf(TagGroup{}, "f").title, "");
}

TEST(OutputPatternTest, RefusesWhatCannotNameAFileAndSaysWhy) {
    // In "100% %title%" the first two "%" enclose a blank, which is read as a field of that name;
    // a "%" with no partner is plain text. Characters such as ":" and "?" are refused in the
    // pattern itself, whereas in a field's value they are replaced or dropped.
    struct Case {
        const char* pattern;
        const char* says;  // a part of the sentence; nullptr: accepted
    } cases[] = {
        {kPattern, nullptr},
        {"100% %title%", "unknown field: % %"},
        {"%title", nullptr},  // a lone "%" stands for itself
        {"%tilte%", "unknown field: %tilte%"},
        {"[%disc%-", "has no \"]\""},
        {"%disc%]", "has no \"[\""},
        {"[[%disc%]]", "inside another"},
        {"%artist%: %title%", "\":\""},
        {"a?b", "\"?\""},
        {"a\tb", "a control character"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> problem = OutputPatternProblem(c.pattern);
        if (!c.says) {
            EXPECT_FALSE(problem) << c.pattern << ": " << *problem;
            continue;
        }
        // It has to be the fatal check, since the next line reads the sentence out of the
        // optional.
        ASSERT_TRUE(problem) << c.pattern;
        // Only a part of the sentence is compared, so the rest of its wording may change without
        // breaking the test.
        EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
    }
}

// ---- the batch's decision ----------------------------------------------------------

std::unique_ptr<TFileData> Job(const std::string& path, const std::string& artist = {},
                               const std::string& title = {}) {
    auto job = std::make_unique<TFileData>();
    job->Wave.Path = path;
    // The tag counts as present only when a text is given. Jobs built from a path alone have no
    // tag, and the tests name them after their source file.
    if (!artist.empty() || !title.empty()) {
        job->Tag.Present = true;
        job->Tag.Artist = artist;
        job->Tag.Title = title;
    }
    return job;
}

std::vector<std::string> Decide(std::vector<std::unique_ptr<TFileData>>& jobs, const batch::NamingRules& rules) {
    batch::OutputNames names;
    // The jobs are reached by index, and that order is the queue order. The decision is written
    // into each job's DecidedOutput, so a second call on the same jobs starts with the names of
    // the first as kept decisions.
    names.decideAll(jobs.size(), [&](std::size_t i) -> TFileData& { return *jobs[i]; }, rules);
    std::vector<std::string> outputs;
    for (const auto& job : jobs) outputs.push_back(job->DecidedOutput);
    return outputs;
}

TEST(OutputNamesTest, TheLaterJobOnOneNameGetsTheNextNumberInQueueOrder) {
    // Three folders hold a source of the same name, one with its ending in capitals. Without
    // copied levels all three lead to 01.mp3 in the target folder, while 02 is free and gets no
    // number.
    std::vector<std::unique_ptr<TFileData>> jobs;
    jobs.push_back(Job("C:\\lib\\A\\01.flac"));
    jobs.push_back(Job("C:\\lib\\B\\01.flac"));
    jobs.push_back(Job("C:\\lib\\C\\01.FLAC"));
    jobs.push_back(Job("C:\\lib\\C\\02.flac"));
    EXPECT_EQ(Decide(jobs, {"D:\\Out\\", 0, ""}),
              (std::vector<std::string>{"D:\\Out\\01.mp3", "D:\\Out\\01 (2).mp3", "D:\\Out\\01 (3).mp3",
                                        "D:\\Out\\02.mp3"}));
    // With one copied level the names differ, and no number is given.
    EXPECT_EQ(Decide(jobs, {"D:\\Out\\", 1, ""}),
              (std::vector<std::string>{"D:\\Out\\A\\01.mp3", "D:\\Out\\B\\01.mp3", "D:\\Out\\C\\01.mp3",
                                        "D:\\Out\\C\\02.mp3"}));
}

TEST(OutputNamesTest, NamesDifferingInTheCaseOfAnyScriptAreOneName) {
    // "Ärger"/"ÄRGER", Greek and Cyrillic pairs: one file for Windows.
    const char* pairs[][2] = {{"ärger", "ÄRGER"}, {"σοφία", "ΣΟΦΊΑ"}, {"щука", "ЩУКА"}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(FileNameKey(pair[0]), FileNameKey(pair[1])) << pair[0];
        std::vector<std::unique_ptr<TFileData>> jobs;
        // The artists differ in case as well, so the folders must also count as one. Each job
        // keeps its own spelling in its path, and only the comparison ignores case, which is why
        // the second needs " (2)".
        jobs.push_back(Job("C:\\a\\1.flac", "X", pair[0]));
        jobs.push_back(Job("C:\\b\\2.flac", "x", pair[1]));
        const std::vector<std::string> outputs = Decide(jobs, {"D:\\Out\\", 0, "%artist%\\%title%"});
        EXPECT_EQ(outputs[0], std::string("D:\\Out\\X\\") + pair[0] + ".mp3");
        EXPECT_EQ(outputs[1], std::string("D:\\Out\\x\\") + pair[1] + " (2).mp3");
    }
    EXPECT_NE(FileNameKey("straße"), FileNameKey("STRASSE"));  // one unit for one unit, as Windows maps case
}

TEST(OutputNamesTest, AQueuedMp3SourceIsNeverAnotherJobsOutput) {
    std::vector<std::unique_ptr<TFileData>> jobs;
    // The WAV leads to song.mp3, which is the second job's source in another case, so it moves on
    // to "song (2).mp3". An MP3 source beside its own output starts from "SONG (2)", which now
    // meets the WAV's name and gets a further " (2)".
    jobs.push_back(Job("C:\\music\\song.wav"));
    jobs.push_back(Job("C:\\music\\SONG.mp3"));
    // Beside their sources: the WAV's MP3 would be the MP3 source itself.
    EXPECT_EQ(Decide(jobs, {"", 0, ""}),
              (std::vector<std::string>{"C:\\music\\song (2).mp3", "C:\\music\\SONG (2) (2).mp3"}));
}

TEST(OutputNamesTest, AKeptDecisionStandsWhileItFollowsFromTheRules) {
    // After a forced end the completed first job is gone from the restored
    // queue; the second keeps the name decided with it, not the first's.
    std::vector<std::unique_ptr<TFileData>> restored;
    restored.push_back(Job("C:\\lib\\B\\01.flac"));
    // "01 (2).mp3" is the name the rules give plus a number, so it still follows from them and is
    // kept, although 01.mp3 is free. The second job then takes that free name.
    restored.back()->DecidedOutput = "D:\\Out\\01 (2).mp3";
    restored.push_back(Job("C:\\lib\\C\\01.flac"));
    EXPECT_EQ(Decide(restored, {"D:\\Out\\", 0, ""}),
              (std::vector<std::string>{"D:\\Out\\01 (2).mp3", "D:\\Out\\01.mp3"}));
    // Another target folder: the kept name no longer follows, both are decided anew.
    restored[0]->DecidedOutput = "D:\\Out\\01 (2).mp3";
    EXPECT_EQ(Decide(restored, {"E:\\New\\", 0, ""}),
              (std::vector<std::string>{"E:\\New\\01.mp3", "E:\\New\\01 (2).mp3"}));
    // A job the batch has claimed keeps its name before any queued job.
    std::vector<std::unique_ptr<TFileData>> running;
    running.push_back(Job("C:\\lib\\A\\01.flac"));
    running.push_back(Job("C:\\lib\\B\\01.flac"));
    // The running job comes second in the queue, yet its name is reserved first. The queued job
    // before it has to take the number; otherwise both would write to one file.
    running[1]->State = JobState::Running;
    running[1]->DecidedOutput = "D:\\Out\\01.mp3";
    EXPECT_EQ(Decide(running, {"D:\\Out\\", 0, ""})[0], "D:\\Out\\01 (2).mp3");
}

// A track of an album, its texts at full length as a source gives them.
std::unique_ptr<TFileData> Track(const std::string& path, const std::string& album, int track, const std::string& title) {
    // The texts are the same in the tag and in the details, so they count as unedited and their
    // full length goes into the name. Job marks the tag as present because an artist is given.
    auto job = Job(path, "Band", title);
    TagDetails details;
    details.Artist = "Band";
    details.Album = album;
    details.Title = title;
    details.Track = track;
    job->Tag.Album = album;
    job->Tag.Details = details;
    return job;
}

TEST(OutputNamesTest, AnAlbumCutToThePathsLimitStaysInOneFolderAndKeepsItsTitles) {
    // Below a folder of 100 "A"s the album's folder of 104 "B"s: the longest
    // name (track 3) would pass the limit by 50 units, so the album's folder
    // is cut by as much, for every track alike; the names stay whole. Track 3
    // twice is one name truly shared: " (2)" then shortens the name alone.
    const std::string pattern = std::string(100, 'A') + "\\%album%\\%track% - %title%";
    // The sum for track 3: "D:\Out\" is 7 units, the first folder with its backslash 101, the
    // album's 105, and "03 - ", 87 letters and ".mp3" make 96. That is 309, or 50 above 259, so
    // the album's folder keeps 54 of its 104.
    const std::string album(104, 'B');
    std::vector<std::unique_ptr<TFileData>> jobs;
    jobs.push_back(Track("C:\\rip\\CD1\\01.flac", album, 1, "Short"));
    jobs.push_back(Track("C:\\rip\\CD1\\02.flac", album, 2, std::string(60, 'T')));
    jobs.push_back(Track("C:\\rip\\CD2\\03.flac", album, 3, std::string(87, 'U')));
    jobs.push_back(Track("C:\\rip\\CD2\\03 again.flac", album, 3, std::string(87, 'U')));
    const std::vector<std::string> outputs = Decide(jobs, {"D:\\Out\\", 0, pattern});
    // The folder's path is 163 units long, which leaves 96 for a name. Track 3 fills them exactly,
    // so its second copy has to give up 4 letters to make room for " (2)".
    const std::string folder = "D:\\Out\\" + std::string(100, 'A') + "\\" + std::string(54, 'B') + "\\";
    EXPECT_EQ(outputs, (std::vector<std::string>{folder + "01 - Short.mp3", folder + "02 - " + std::string(60, 'T') + ".mp3",
                                                 folder + "03 - " + std::string(87, 'U') + ".mp3",
                                                 folder + "03 - " + std::string(83, 'U') + " (2).mp3"}));
    for (const std::string& output : outputs) EXPECT_LE(Utf16Units(output), kMaxPathUnits) << output;

    // Folders first, from the last, down to one character: the names still
    // start with their track numbers and keep what of their titles fits.
    jobs.clear();
    // The titles differ only in their last character, which the cut removes. The track numbers in
    // front still keep the two names apart, so no " (2)" may appear.
    jobs.push_back(Track("C:\\rip\\01.flac", album, 1, std::string(240, 'V') + "1"));
    jobs.push_back(Track("C:\\rip\\02.flac", album, 2, std::string(240, 'V') + "2"));
    const std::vector<std::string> cut = Decide(jobs, {"D:\\Out\\", 0, pattern});
    for (const std::string& output : cut) {
        // Both folders are down to one letter: "D:\Out\A\B\" is 11 units, and the twelfth is the
        // first digit of the track number.
        EXPECT_EQ(output.substr(0, 12), "D:\\Out\\A\\B\\0") << output;
        // 248 units remain for the name: "01 - ", 239 letters of the title and ".mp3". The limit
        // is used in full, so no more of the title is lost than necessary.
        EXPECT_EQ(Utf16Units(output), kMaxPathUnits) << output;
        EXPECT_EQ(output.find(" (2)"), std::string::npos) << output;
    }
}

TEST(OutputNamesTest, APatternWhosePartsCannotFitIsRefusedWithItsReason) {
    std::vector<std::unique_ptr<TFileData>> jobs;
    // The album and title are short, so the length comes from the target folder and the number of
    // folders, which cutting names cannot mend.
    jobs.push_back(Track("C:\\rip\\01.flac", "Album", 1, "Title"));
    const std::string deep = std::string(240, 'D') + "\\";
    // Ten folders of one character each and a name of one with room for its number: 244 + 20 + 12 > 259.
    std::string tenFolders;
    for (int i = 0; i < 10; ++i) tenFolders += "%album%\\";
    const batch::NamingRules tooDeep{"D:\\" + deep, 0, tenFolders + "%title%"};
    const std::string preview = batch::OutputPreview(jobs[0].get(), tooDeep);
    EXPECT_NE(preview.find("10 folders leave no room for the MP3's name"), std::string::npos) << preview;
    // Without a job the preview works on an example of its own and has to report the same reason.
    EXPECT_NE(batch::OutputPreview(nullptr, tooDeep).find("leave no room"), std::string::npos) << "the example job too";
    // Seventeen units less of target folder, and the shortest path is just 259: it is cut to fit, not refused.
    const batch::NamingRules fits{"D:\\" + std::string(223, 'D') + "\\", 0, tenFolders + "%title%"};
    // A preview starts with "MP3: " when a path could be made; otherwise it holds the reason for
    // the refusal.
    EXPECT_EQ(batch::OutputPreview(jobs[0].get(), fits).substr(0, 5), "MP3: ");
}

TEST(OutputNamesTest, TheDecidedOutputsTravelInTheJobListAfterWhatOlderVersionsRead) {
    std::vector<settings::SavedJob> jobs(3);
    // The first job has no output, the second has one without tag details, and the third has both,
    // with letters outside ASCII. Each of these must come back in its own place.
    jobs[0].path = "C:\\lib\\A\\01.flac";
    jobs[1].path = "C:\\lib\\B\\01.flac";
    jobs[1].output = "D:\\Out\\01 (2).mp3";
    jobs[2].path = "C:\\lib\\C\\Ünïcode.flac";
    jobs[2].tag.Present = true;
    TagDetails details;
    details.Title = "Full title";
    jobs[2].tag.Details = details;
    jobs[2].output = "D:\\Out\\Ünïcode.mp3";
    const std::string bytes = settings::JobListBytes("SIG", settings::Program::Quillet, jobs);
    const settings::ParsedJobList read = settings::ParseJobList(bytes, "SIG", settings::Program::Quillet);
    // The entries are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(read.jobs.size(), 3u);
    EXPECT_EQ(read.jobs[0].output, "");
    EXPECT_EQ(read.jobs[1].output, jobs[1].output);
    EXPECT_EQ(read.jobs[2].output, jobs[2].output);
    EXPECT_EQ(read.jobs[2].tag.Details->Title, "Full title");
    // The records and the details are as without outputs: older readers stop before them.
    std::vector<settings::SavedJob> without = jobs;
    for (settings::SavedJob& job : without) job.output.clear();
    const std::string older = settings::JobListBytes("SIG", settings::Program::Quillet, without);
    // The outputs are added behind everything else: the list written without them is, byte for
    // byte, the start of the list with them.
    EXPECT_EQ(bytes.substr(0, older.size()), older);
    // Cut inside the outputs: the jobs and the entries read whole stay.
    const settings::ParsedJobList cut =
        settings::ParseJobList(bytes.substr(0, bytes.size() - 5), "SIG", settings::Program::Quillet);
    // The five missing bytes belong to the last output, that of the third job. It comes back
    // empty, as if undecided, while the job itself and the second job's output are complete.
    ASSERT_EQ(cut.jobs.size(), 3u);
    EXPECT_EQ(cut.jobs[1].output, jobs[1].output);
    EXPECT_EQ(cut.jobs[2].output, "");
}

// ---- the MP3s the jobs write (the folder walk leaves out only these) ----------------

TEST(WrittenMp3sTest, AnMp3CountsAsAJobsOutputOnlyWhereTheNamingInForcePutsIt) {
    struct Case {
        const char* what;
        batch::NamingRules rules;
        const char* mp3;     // met by the walk
        const char* source;  // of the job that writes it; nullptr: nobody's, queued
    } cases[] = {
        {"a target folder elsewhere: the MP3 beside the FLAC is nobody's", {"D:\\Out\\", 0, ""},
         "C:\\music\\song.mp3", nullptr},
        {"a target folder elsewhere: the FLAC's MP3 there is its own", {"D:\\Out\\", 0, ""}, "D:\\Out\\song.mp3",
         "C:\\music\\song.flac"},
        {"no target folder: the FLAC's own MP3 beside it", {"", 0, ""}, "C:\\music\\song.mp3", "C:\\music\\song.flac"},
        {"names compared as Windows compares them", {"", 0, ""}, "C:\\MUSIC\\Song.MP3", "C:\\music\\song.flac"},
        {"in any script", {"", 0, ""}, "C:\\music\\ÄRGER.mp3", "C:\\music\\ärger.wav"},
        {"a name of its own beside the sources", {"", 0, ""}, "C:\\music\\other.mp3", nullptr},
        {"the same name in another folder", {"", 0, ""}, "C:\\elsewhere\\song.mp3", nullptr},
        {"a copied level: the MP3 in the album's folder", {"D:\\Out\\", 1, ""}, "D:\\Out\\album\\tune.mp3",
         "C:\\music\\album\\tune.flac"},
        {"a copied level: the same name without it", {"D:\\Out\\", 1, ""}, "D:\\Out\\tune.mp3", nullptr},
        {"a pattern: the MP3 at the pattern's path", {"", 0, "%artist%\\%title%"}, "C:\\music\\Band\\Tune.mp3",
         "C:\\music\\tagged.flac"},
        {"a pattern: the MP3 of the source's name is another", {"", 0, "%artist%\\%title%"},
         "C:\\music\\tagged.mp3", nullptr},
        {"a pattern with a target folder", {"D:\\Out\\", 0, "%artist%\\%title%"}, "D:\\Out\\band\\tune.mp3",
         "C:\\music\\tagged.flac"},
        {"a refused pattern names nothing", {"", 0, "a?b"}, "C:\\music\\song.mp3", nullptr},
        {"an MP3 source's MP3 beside it", {"", 0, ""}, "C:\\music\\queued (2).mp3", "C:\\music\\queued.mp3"},
    };
    // All cases share these jobs, so a null source means that none of the five writes the MP3
    // under the rules of that case. The tagged job gets its name from the pattern only where there
    // is one; otherwise it is named after its file like the rest.
    std::vector<std::unique_ptr<TFileData>> jobs;
    jobs.push_back(Job("C:\\music\\song.flac"));
    jobs.push_back(Job("C:\\music\\ärger.wav"));
    jobs.push_back(Job("C:\\music\\album\\tune.flac"));
    jobs.push_back(Job("C:\\music\\tagged.flac", "Band", "Tune"));
    jobs.push_back(Job("C:\\music\\queued.mp3"));
    for (const Case& c : cases) {
        // The rules are fixed when the object is made, so each case needs a new one, and every job
        // has to be added before the question is asked.
        batch::WrittenMp3s written(c.rules);
        for (const auto& job : jobs) written.add(*job);
        const std::optional<std::string> source = written.sourceWriting(c.mp3);
        if (!c.source) {
            EXPECT_FALSE(source) << c.what << ": " << *source;
            continue;
        }
        ASSERT_TRUE(source) << c.what;
        // The answer is the job's source path in its own spelling, even where the MP3 that was
        // asked for is written in another case.
        EXPECT_EQ(*source, c.source) << c.what;
    }
}

}  // namespace
