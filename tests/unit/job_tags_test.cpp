// A job's tag from its source's tags or its name: the name patterns, the
// tag a source's fields give (as the tag editor's Assign would), the ID3v2.3
// tag written from it, and its details kept in the job-list file.

#include <gtest/gtest.h>

#include "id3/tag_file.h"
#include "settings/job_list.h"
#include "tags/job_tags.h"

namespace {

// The fields after matches have defaults, so a case that must not match ends there, and a matching
// case names just the fields its pattern fills.
struct NameCase {
    const char* what;
    const char* pattern;
    const char* path;
    bool matches;
    const char* artist = "";
    const char* album = "";
    int32_t track = 0;
    const char* title = "";
};

TEST(JobTags, NamePatternsMatchTheLastFoldersAndTheNameWholeOrNotAtAll) {
    // Two separators mean that this pattern takes the last two folders and the file name; any
    // folders before them, such as "C:\Music", are passed over.
    const char* standard = "%artist%\\%album%\\%track% - %title%";
    // Matching runs against the end of the path, piece by piece. With "%artist% - %title%", "A - B
    // - C" is split at the first " - ", giving "A" and "B - C". "C:\01 - Song.wav" has no folders
    // to serve as artist and album, so the standard pattern gives nothing at all, not even the
    // track and title that would fit.
    const NameCase cases[] = {
        {"matched", standard, "C:\\Music\\Nina Simone\\Pastel Blues\\03 - Be My Husband.wav", true, "Nina Simone",
         "Pastel Blues", 3, "Be My Husband"},
        {"the name's extension is not part of it", standard, "D:\\a\\b\\01 - x.y.flac", true, "a", "b", 1, "x.y"},
        {"the first separator splits, the title keeps the rest", "%artist% - %title%", "C:\\A - B - C.wav", true, "A",
         "", 0, "B - C"},
        {"literal text without regard to letter case", "%artist%\\CD %track%", "C:\\Band\\cd 7.wav", true, "Band", "",
         7},
        {"slashes serve as well", "%album%/%title%", "C:\\x\\Live\\Song.wav", true, "", "Live", 0, "Song"},
        {"an unknown field matches and is ignored", "%skip%\\%title%", "C:\\whatever\\Song.wav", true, "", "", 0,
         "Song"},
        {"Cyrillic, Japanese and an emoji", standard, "C:\\Кино\\Группа крови\\02 - 雨の日 🌧.wav", true, "Кино",
         "Группа крови", 2, "雨の日 🌧"},
        {"partly matched: the name lacks the separator", standard, "C:\\Artist\\Album\\03 Song.wav", false},
        {"partly matched: a track that is no number", standard, "C:\\Artist\\Album\\AB - Song.wav", false},
        {"unmatched literal", "%artist% (live)\\%title%", "C:\\Artist\\Song.wav", false},
        {"a pattern deeper than the path", standard, "C:\\01 - Song.wav", false},
        {"a pattern without fields", "Music\\Song", "C:\\Music\\Song.wav", false},
        {"an empty pattern", "", "C:\\Artist\\Album\\01 - Song.wav", false},
        {"an empty field", "%artist% - %title%", "C:\\ - Song.wav", false},
    };
    for (const NameCase& c : cases) {
        // All cases share one loop, so the trace puts the case's description into any failure
        // message.
        SCOPED_TRACE(c.what);
        const std::optional<SourceTags> tags = TagsFromName(c.pattern, c.path);
        ASSERT_EQ(tags.has_value(), c.matches);
        // Here the missing result was the expected one, and there are no fields to compare.
        if (!tags) continue;
        // All four fields are compared, including those the pattern does not name: these must stay
        // empty, or 0 for the track.
        EXPECT_EQ(tags->artist, c.artist);
        EXPECT_EQ(tags->album, c.album);
        EXPECT_EQ(tags->trackNumber, c.track);
        EXPECT_EQ(tags->title, c.title);
    }
}

TEST(JobTags, TheExamplePathMatchesItsPatternAndThePreviewNamesTheFields) {
    const std::string pattern = "%albumartist%\\%year% - %album%\\%disc%-%track% %title%";
    // The example is built from the pattern and then read back through it, so the sample texts
    // must not contain the pattern's own separators. In "1-01 Title" the disc ends at the hyphen
    // and the track at the blank, and "01" is read as 1.
    const std::string example = ExamplePathFor(pattern);
    EXPECT_EQ(example, "C:\\Music\\Album Artist\\1999 - Album\\1-01 Title.wav");
    const std::optional<SourceTags> tags = TagsFromName(pattern, example);
    ASSERT_TRUE(tags);
    // The summary has its own fixed order: the year comes last here although the pattern names it
    // before the album. Artist is not in the pattern and is left out.
    EXPECT_EQ(TagsSummary(*tags), "Album artist: Album Artist, Album: Album, Disc: 1, Track: 1, Title: Title, Year: 1999");
}

TEST(JobTags, ASourcesFieldsGiveTheTagTheEditorWouldAssignWithTheFullTextsBeside) {
    SourceTags source;
    source.title = "Études pour la main gauche, livre premier";
    source.artist = "Сергей Прокофьев";
    source.date = "2001-05-12";
    source.genre = "Shoegaze";
    source.trackNumber = 3;
    source.trackTotal = 12;
    source.albumArtist = "Various";
    TagGroup tag = TagGroupOf(source, "01 file name");
    EXPECT_TRUE(tag.Present);
    // The limit counts characters, not bytes: "É" takes two bytes in UTF-8, so these 30 characters
    // are 31 bytes long. Cutting by bytes would lose the final "i".
    EXPECT_EQ(tag.Title.str(), "Études pour la main gauche, li");  // 30 characters
    EXPECT_EQ(tag.Details->Title, source.title);
    EXPECT_EQ(tag.Artist.str(), source.artist);
    // The year is found wherever it stands in the date: at the front of "2001-05-12" and, further
    // down, at the end of "12.05.1999".
    EXPECT_EQ(tag.Year.str(), "2001");
    EXPECT_EQ(tag.Genre, -1);  // not in the list: no ID3v1 genre
    // A genre text unknown to the list leaves -1, which is written as the byte 255; the text
    // itself survives in Details.
    EXPECT_EQ(GenreByte(tag.Genre), 255);
    EXPECT_EQ(tag.Details->Genre, "Shoegaze");

    // Without a title the file name stands, as the editor's title box shows it.
    source.title.clear();
    source.genre = "(17)";
    source.date = "12.05.1999";
    tag = TagGroupOf(source, "01 file name");
    EXPECT_EQ(tag.Title.str(), "01 file name");
    EXPECT_EQ(tag.Year.str(), "1999");
    // The file name stands in for the short title alone. Details keeps the source's empty title,
    // so the two remain distinguishable.
    EXPECT_EQ(tag.Details->Title, "");
    // A number in brackets is taken as the ID3v1 genre number, so it is checked through GenreByte
    // and not against Genre itself.
    EXPECT_EQ(GenreByte(tag.Genre), 17);
}

// Writes the tag and reads it back with the program's own reader, so the tests compare values and
// not frame bytes. The 64 zero bytes stand where the audio would follow, and the size passed on
// includes them.
std::optional<SourceTags> Written(const TagGroup& tag, const SourcePicture* cover = nullptr) {
    const std::string bytes = Id3v2Bytes(tag, cover) + std::string(64, '\0');
    return ReadMp3Tags(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size()));
}

TEST(JobTags, TheId3v2TagCarriesTheDetailsWhileTheEditorLeftTheirFieldsAlone) {
    SourceTags source;
    source.title = "A title far longer than the thirty characters of ID3v1";
    source.artist = "雨の日";
    source.album = "Album";
    source.comment = "Sunny 🌞 and a comment longer than thirty characters";
    source.genre = "Shoegaze";
    source.trackNumber = 3;
    source.trackTotal = 12;
    source.discNumber = 1;
    source.albumArtist = "Various Artists";
    source.composer = "Фредерик Шопен";
    TagGroup tag = TagGroupOf(source, "name");
    SourcePicture cover;
    cover.mimeType = "image/png";
    cover.pictureType = 3;
    cover.description = "Front";
    // The length of 11 is given because the picture contains zero bytes; built from the literal
    // alone, the string would end after 8. The trailing zero shows that the picture's length does
    // not depend on a terminator.
    cover.bytes = std::string("\x89PNG\r\n\x1A\n\0\xFF\0", 11);

    std::optional<SourceTags> read = Written(tag, &cover);
    ASSERT_TRUE(read);
    // The tag's own Title holds no more than 30 characters, so getting the full text back proves
    // that it came from Details.
    EXPECT_EQ(read->title, source.title);
    EXPECT_EQ(read->artist, source.artist);
    EXPECT_EQ(read->comment, source.comment);
    EXPECT_EQ(read->genre, "Shoegaze");
    EXPECT_EQ(read->trackNumber, 3);
    EXPECT_EQ(read->trackTotal, 12);
    EXPECT_EQ(read->discNumber, 1);
    // The source named a disc but no total, and the missing total must come back as 0.
    EXPECT_EQ(read->discTotal, 0);
    EXPECT_EQ(read->albumArtist, source.albumArtist);
    EXPECT_EQ(read->composer, source.composer);
    ASSERT_TRUE(read->cover);
    EXPECT_EQ(read->cover->bytes, cover.bytes);
    EXPECT_EQ(read->cover->mimeType, "image/png");
    EXPECT_EQ(read->cover->description, "Front");

    // Fields changed in the editor replace the source's texts; a genre chosen there its text.
    tag.Title = "A new title";
    // Ten bytes are "Sunny " and the four bytes of the emoji, so the cut falls between characters.
    // The new comment is still a beginning of the old one, but shorter than the 30 character limit
    // would make it, so it must count as an edit.
    tag.Comment = source.comment.substr(0, 10);
    tag.Genre = 0;
    read = Written(tag);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, "A new title");
    EXPECT_EQ(read->comment, source.comment.substr(0, 10));
    EXPECT_EQ(read->genre, "(" + std::to_string(GenreByte(0)) + ")");
    // The artist was not touched, so its full text is still used. The cover is gone because this
    // call passed none: it is an argument of the writing, not part of the tag.
    EXPECT_EQ(read->artist, source.artist);
    EXPECT_FALSE(read->cover);
}

TEST(JobTags, ATagWithoutDetailsWritesTheSameId3v2TagAsBefore) {
    TagGroup tag;
    tag.Present = true;
    tag.Title = "Title";
    // With no genre and all other fields empty, the title is the one frame left to write.
    tag.Genre = -1;
    const std::string bytes = Id3v2Bytes(tag);
    EXPECT_EQ(bytes.find("TRCK"), std::string::npos);
    EXPECT_EQ(bytes.find("APIC"), std::string::npos);
    // The sum is 33 bytes. An exact size also shows that there is no padding and no empty frame
    // for a field without a value.
    EXPECT_EQ(bytes.size(), 10u + 10u + 1u + 2u + 2u * 5u);  // header, one frame: encoding, BOM, five units
}

settings::SavedJob SavedWithDetails(const std::string& path) {
    settings::SavedJob job;
    job.path = path;
    job.options.Bitrate = 128;
    SourceTags source;
    source.title = "Ein sehr langer Titel, länger als dreißig Zeichen";
    source.genre = "Shoegaze";
    source.trackNumber = 4;
    source.trackTotal = 9;
    source.discNumber = 2;
    source.discTotal = 2;
    source.albumArtist = "Кино";
    source.composer = "作曲者";
    job.tag = TagGroupOf(source, "name");
    // The details are changed on a copy and then put back whole. CoverPath is set this way because
    // SourceTags, as filled here, supplies no path.
    TagDetails details = *job.tag.Details;
    details.CoverPath = "C:\\Music\\Кино\\cover.jpg";
    job.tag.Details = details;
    return job;
}

TEST(JobTags, TheJobListKeepsTheDetailsWhereOlderVersionsStopReading) {
    using settings::Program;
    // The job without details sits between two that have them, so the reader has to match details
    // to jobs by more than their sequence in the file.
    const std::vector<settings::SavedJob> jobs = {SavedWithDetails("C:\\a.flac"), {"C:\\b.wav", {}, {}},
                                                  SavedWithDetails("C:\\c.ogg")};
    const std::string bytes = settings::JobListBytes("QLFILES", Program::Quillet, jobs);

    const settings::ParsedJobList parsed = settings::ParseJobList(bytes, "QLFILES", Program::Quillet);
    ASSERT_TRUE(parsed.complete);
    // This is an ASSERT because the lines below index the three jobs.
    ASSERT_EQ(parsed.jobs.size(), 3u);
    EXPECT_TRUE(*parsed.jobs[0].tag.Details == *jobs[0].tag.Details);
    EXPECT_TRUE(*parsed.jobs[1].tag.Details == TagDetails{});
    EXPECT_TRUE(*parsed.jobs[2].tag.Details == *jobs[2].tag.Details);
    EXPECT_EQ(parsed.jobs[0].tag.Title, jobs[0].tag.Title);

    // The records up to the terminator are exactly what a file without details holds.
    std::vector<settings::SavedJob> plain = jobs;
    // Clears the details alone. The short tag fields stay, so both files hold the same ordinary
    // job records and can be compared byte for byte.
    for (settings::SavedJob& job : plain) job.tag.Details = TagDetails{};
    const std::string older = settings::JobListBytes("QLFILES", Program::Quillet, plain);
    // Must hold before the cuts below: substr throws when its start lies beyond the end of the
    // string.
    ASSERT_LT(older.size(), bytes.size());
    EXPECT_EQ(bytes.substr(0, older.size()), older);
    EXPECT_EQ(bytes.substr(older.size(), 7), "DETAILS");

    // An older file reads with no details; details cut short keep those read whole.
    const settings::ParsedJobList fromOlder = settings::ParseJobList(older, "QLFILES", Program::Quillet);
    ASSERT_EQ(fromOlder.jobs.size(), 3u);
    EXPECT_TRUE(*fromOlder.jobs[0].tag.Details == TagDetails{});
    // Ten bytes off the end fall within the last job's details. Those are dropped entirely, not
    // kept half filled, while the first job's details and all three job records remain, so the
    // list still counts as complete.
    const settings::ParsedJobList cut =
        settings::ParseJobList(bytes.substr(0, bytes.size() - 10), "QLFILES", Program::Quillet);
    ASSERT_TRUE(cut.complete);
    ASSERT_EQ(cut.jobs.size(), 3u);
    EXPECT_TRUE(*cut.jobs[0].tag.Details == *jobs[0].tag.Details);
    EXPECT_TRUE(*cut.jobs[2].tag.Details == TagDetails{});
}

}  // namespace
