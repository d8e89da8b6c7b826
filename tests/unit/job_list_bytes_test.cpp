// The job-list file's bytes: the layout of both programs, round trips with
// tags, and files that end early or hold lengths past their end.

#include <gtest/gtest.h>

#include "queue/probe_bytes.h"
#include "settings/job_list.h"

using namespace settings;

namespace {

// The path and these two options are the only things set, so the tag stays absent and the other
// options keep their defaults. The byte tests depend on that: the rest of the options come out as
// zero bytes.
SavedJob FendrelJob(const std::string& path) {
    SavedJob job;
    job.path = path;
    job.options.Priority = 2;
    job.options.Bitrate = 128;
    return job;
}

// Sets a mix of options and leaves others at their defaults, so that two neighbouring one-byte
// fields written in the wrong order would show up in the expected bytes. With tagged false the tag
// fields are left untouched.
SavedJob QuilletJob(const std::string& path, bool tagged) {
    SavedJob job;
    job.path = path;
    job.options.VBR = 4;
    job.options.InfoTag = true;
    job.options.Bitrate = 64;
    job.options.Quality = true;
    job.options.Block = true;
    job.options.CRC = true;
    job.options.Stereo = 3;
    if (tagged) {
        job.tag.Present = true;
        job.tag.Title = "Title";
        job.tag.Artist = "Artist";
        job.tag.Album = "";
        job.tag.Year = "1999";
        // The explicit count of 8 keeps the text whole: four letters, a nul and three letters.
        // Built from the literal alone, the string would end at the nul, and the tests would not
        // show that texts are stored by length.
        job.tag.Comment = std::string("with\0nul", 8);
        job.tag.Genre = 17;
    }
    return job;
}

// Compares what the records themselves hold: path, stored options and tag. Tracks, row texts,
// outputs and album members are not looked at, so tests that use them compare them separately. A
// failed size check leaves only this helper, not the test that called it.
void ExpectSameJobs(const std::vector<SavedJob>& read, const std::vector<SavedJob>& written, Program program) {
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].path, written[i].path);
        // Options that the program does not store cannot survive a round trip, so both sides are
        // first reduced to the stored ones.
        Mp3Group readOptions, writtenOptions;
        CopyStoredOptions(read[i].options, program, readOptions);
        CopyStoredOptions(written[i].options, program, writtenOptions);
        // The options are compared by writing each side as a one-job list with the same signature,
        // an empty path and no tag. Any difference in the bytes must then come from the options.
        EXPECT_EQ(JobListBytes("S", program, {{"", readOptions, {}}}),
                  JobListBytes("S", program, {{"", writtenOptions, {}}}));
        EXPECT_EQ(read[i].tag.Present, written[i].tag.Present);
        // The tag's fields are compared only when the written job had a tag; its presence itself
        // has been checked just above.
        if (!written[i].tag.Present) continue;
        EXPECT_EQ(read[i].tag.Title, written[i].tag.Title);
        EXPECT_EQ(read[i].tag.Artist, written[i].tag.Artist);
        EXPECT_EQ(read[i].tag.Album, written[i].tag.Album);
        EXPECT_EQ(read[i].tag.Year, written[i].tag.Year);
        EXPECT_EQ(read[i].tag.Comment, written[i].tag.Comment);
        EXPECT_EQ(read[i].tag.Genre, written[i].tag.Genre);
    }
}

TEST(JobListBytesTest, OneFendrelJobWithoutTagIsFortyOneBytes) {
    // The sum is 7 for the signature, 4 for the path length, 8 for the path, 4 for the priority, 4
    // for the bitrate, 5 and 4 for the remaining options, 1 for the absent tag and 4 for the
    // terminator: 41.
    const std::string bytes = JobListBytes("FRFILES", Program::Fendrel, {FendrelJob("C:\\a.wav")});
    const std::string expected = std::string("FRFILES") + std::string("\x08\0\0\0", 4) + "C:\\a.wav" +
                                 std::string("\x02\0\0\0", 4) + std::string("\x80\0\0\0", 4) +
                                 std::string(5, '\0') + std::string(4, '\0') + std::string(1, '\0') +
                                 std::string("\xFF\xFF\xFF\xFF", 4);
    EXPECT_EQ(bytes.size(), 41u);
    EXPECT_EQ(bytes, expected);
}

TEST(JobListBytesTest, QuilletRecordsHoldTheirFieldsInOrder) {
    const std::string bytes = JobListBytes("QLFILES", Program::Quillet, {QuilletJob("x", true)});
    std::string expected = "QLFILES";
    expected += std::string("\x01\0\0\0", 4) + "x";
    expected += std::string(4, '\0');                     // reserved
    expected += std::string("\x04\0\0\0", 4);             // VBR
    expected += std::string("\x01", 1);                   // info tag
    expected += std::string("\x40\0\0\0", 4);             // bitrate 64
    // The count must be given because the first byte is a nul, which would otherwise end the text
    // at once. The ones stand at quality, block and crc, the three flags of this group that
    // QuilletJob sets.
    expected += std::string("\0\x01\0\x01\0\0\x01\0", 8); // psycho, quality, cutoff, block, copyright, copy, crc, delete
    expected += std::string("\x03\0\0\0", 4);             // stereo
    expected += std::string("\x01", 1);                   // tag present
    // Each text is its four-byte length followed by its bytes, with no nul after it. The empty
    // album is therefore just a zero length, and the genre 17 closes the tag as 0x11.
    expected += std::string("\x05\0\0\0", 4) + "Title" + std::string("\x06\0\0\0", 4) + "Artist" +
                std::string(4, '\0') + std::string("\x04\0\0\0", 4) + "1999" + std::string("\x08\0\0\0", 4) +
                std::string("with\0nul", 8) + std::string("\x11\0\0\0", 4);
    // The terminator stands where the next record's path length would be, so a length of -1 ends
    // the list.
    expected += std::string("\xFF\xFF\xFF\xFF", 4);
    EXPECT_EQ(bytes, expected);
}

TEST(JobListBytesTest, BothProgramsReadBackWhatTheyWrite) {
    // The third job has an empty path: a length of 0 is an ordinary record and must not be taken
    // for the end of the list.
    const std::vector<SavedJob> quillet = {QuilletJob("C:\\one.wav", true), QuilletJob("C:\\two.aif", false),
                                           QuilletJob("", true)};
    const ParsedJobList q = ParseJobList(JobListBytes("QLFILES", Program::Quillet, quillet), "QLFILES", Program::Quillet);
    EXPECT_TRUE(q.signatureMatches);
    EXPECT_TRUE(q.complete);
    ExpectSameJobs(q.jobs, quillet, Program::Quillet);

    SavedJob tagged = FendrelJob("C:\\b.wav");
    tagged.options.Private = true;
    tagged.options.Delete = true;
    tagged.options.Stereo = 4;
    tagged.options.Priority = 5;
    // The tag is borrowed from a Quillet job, so the nul inside the comment is carried through the
    // Fendrel layout as well.
    tagged.tag = QuilletJob("", true).tag;
    const std::vector<SavedJob> fendrel = {FendrelJob("C:\\a.wav"), tagged};
    const ParsedJobList f = ParseJobList(JobListBytes("FRFILES", Program::Fendrel, fendrel), "FRFILES", Program::Fendrel);
    EXPECT_TRUE(f.complete);
    ExpectSameJobs(f.jobs, fendrel, Program::Fendrel);
}

TEST(JobListBytesTest, AForeignSignatureGivesNothing) {
    const std::string quillet = JobListBytes("QLFILES", Program::Quillet, {QuilletJob("C:\\a.wav", false)});
    const ParsedJobList list = ParseJobList(quillet, "FRFILES", Program::Fendrel);
    EXPECT_FALSE(list.signatureMatches);
    EXPECT_TRUE(list.jobs.empty());
    // Three bytes that begin like the signature are still no match; a file shorter than the
    // signature has to be refused, not read past its end.
    EXPECT_FALSE(ParseJobList("FRF", "FRFILES", Program::Fendrel).signatureMatches);
}

TEST(JobListBytesTest, AFileCutAnywhereKeepsTheWholeJobsBeforeTheCut) {
    const std::vector<SavedJob> jobs = {QuilletJob("C:\\one.wav", true), QuilletJob("C:\\two.wav", false),
                                        QuilletJob("C:\\three.wav", true)};
    const std::string bytes = JobListBytes("QLFILES", Program::Quillet, jobs);
    // Where each record ends, so every cut point can be checked against the records whole before it.
    std::vector<std::size_t> recordEnds;
    // A list of the first n jobs ends with a four-byte terminator, so its size less 4 is where
    // record n ends in the full file. This holds because these jobs carry nothing that would be
    // written after the terminator.
    for (std::size_t n = 1; n <= jobs.size(); ++n)
        recordEnds.push_back(JobListBytes("QLFILES", Program::Quillet, {jobs.begin(), jobs.begin() + n}).size() - 4);
    // Cuts start at 7, the first length that holds the whole signature, and stop one byte short of
    // the full file. The terminator is thus never whole, which is why the list must be incomplete
    // at every cut, even when all three records are there.
    for (std::size_t length = 7; length < bytes.size(); ++length) {
        const ParsedJobList list = ParseJobList(std::string_view(bytes).substr(0, length), "QLFILES", Program::Quillet);
        std::size_t whole = 0;
        while (whole < recordEnds.size() && recordEnds[whole] <= length) ++whole;
        ASSERT_EQ(list.jobs.size(), whole) << "cut at " << length;
        EXPECT_FALSE(list.complete);
        ExpectSameJobs(list.jobs, {jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(whole)}, Program::Quillet);
    }
}

TEST(JobListBytesTest, ALengthPastTheEndStopsTheReading) {
    std::string bytes = JobListBytes("FRFILES", Program::Fendrel, {FendrelJob("C:\\a.wav"), FendrelJob("C:\\b.wav")});
    // The second path's length: 0x7FFFFFFF.
    const std::size_t second = 7 + 41 - 7 - 4;
    // Here second is 37: a one-job file has 41 bytes, and without its terminator the next record
    // would begin at that offset. The replacement has the same four bytes in size, so nothing else
    // moves.
    bytes.replace(second, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    const ParsedJobList list = ParseJobList(bytes, "FRFILES", Program::Fendrel);
    ASSERT_EQ(list.jobs.size(), 1u);
    EXPECT_EQ(list.jobs[0].path, "C:\\a.wav");
    EXPECT_FALSE(list.complete);
}

TEST(JobListBytesTest, NegativeLengthsGiveEmptyTextsAndLongTagTextsAreCut) {
    std::string bytes = "FRFILES";
    // The value is -2 because -1 in this place would end the list.
    bytes += std::string("\xFE\xFF\xFF\xFF", 4);  // path length -2: an empty path
    bytes += std::string("\x02\0\0\0", 4) + std::string("\x80\0\0\0", 4) + std::string(5, '\0') +
             std::string(4, '\0');
    bytes += std::string("\x01", 1);
    // The reader has to step over all 40 bytes while keeping 30; if it moved on by only 30, the
    // artist length would be read from the middle of the title. The year works alike: six bytes
    // are read and four are kept.
    bytes += std::string("\x28\0\0\0", 4) + std::string(40, 'T');  // a title of 40 characters
    bytes += std::string("\xF0\xFF\xFF\xFF", 4);                   // artist length -16
    bytes += std::string(4, '\0');
    bytes += std::string("\x06\0\0\0", 4) + "199912";
    bytes += std::string(4, '\0');
    // These are the same bytes as the terminator on the next line. Only the position tells them
    // apart: inside a tag they are the genre, and where a path length is due they end the list.
    bytes += std::string("\xFF\xFF\xFF\xFF", 4);  // genre -1
    bytes += std::string("\xFF\xFF\xFF\xFF", 4);
    const ParsedJobList list = ParseJobList(bytes, "FRFILES", Program::Fendrel);
    ASSERT_TRUE(list.complete);
    ASSERT_EQ(list.jobs.size(), 1u);
    EXPECT_EQ(list.jobs[0].path, "");
    EXPECT_EQ(list.jobs[0].tag.Title.str(), std::string(30, 'T'));
    EXPECT_EQ(list.jobs[0].tag.Artist.str(), "");
    EXPECT_EQ(list.jobs[0].tag.Year.str(), "1999");
    EXPECT_EQ(list.jobs[0].tag.Genre, -1);
}

TEST(JobListBytesTest, TheSizeEstimateFollowsTheRestoredBitrate) {
    WaveGroup wave;
    // At 2 channels of 16 bits and 44100 a second, the sound takes 176400 bytes a second, so this
    // size is 60 seconds and 44 bytes. At 128 kbit/s, or 16000 bytes a second, that gives about
    // 960003.99, expected as 960004.
    wave.Size = 10584044;
    wave.Channels = 2;
    wave.Bits = 16;
    wave.Rate = 44100;
    EXPECT_EQ(EstimatedMp3Size(wave, 128), 960004);
    EXPECT_EQ(EstimatedMp3Size(wave, 64), 480002);
    EXPECT_EQ(EstimatedMp3Size(wave, INT32_MAX), 16106194309190) << "64 bits hold an absurd bitrate's estimate";
    // The rate is a factor of the divisor, so zero needs its own answer instead of a division.
    wave.Rate = 0;
    EXPECT_EQ(EstimatedMp3Size(wave, 128), 0);
}

}  // namespace

namespace {

KeptAlbumMember Member(const std::string& mp3, double loudness, double peak) {
    KeptAlbumMember member;
    member.mp3 = mp3;
    member.loudness.measured = true;
    member.loudness.loudness = loudness;
    member.loudness.peak = peak;
    // The last number does not fit in 32 bits, so a narrower field in the file would fail the
    // exact comparison.
    member.loudness.blocks = {{5123, 7}, {5200, 1234567890123ULL}};
    return member;
}

TEST(JobListBytesTest, AnAlbumsCompletedMembersTravelAfterTheDetailsWhereOlderReadersStop) {
    std::vector<SavedJob> jobs = {QuilletJob("C:\\a.wav", true), QuilletJob("C:\\b.wav", false),
                                  QuilletJob("C:\\c.wav", true)};
    TagDetails details;
    details.Title = "A long title";
    jobs[0].tag.Details = details;
    // The digits run to the limit of a double, and the second path is not plain ASCII; both must
    // come back unchanged.
    jobs[2].albumMembers = {Member("C:\\x.mp3", -17.123456789012345, 0.98765432109876543),
                            Member("C:\\Сказка.mp3", -23.5, 1.25)};
    const std::string bytes = JobListBytes("QLFILES", Program::Quillet, jobs);
    const ParsedJobList read = ParseJobList(bytes, "QLFILES", Program::Quillet);
    ASSERT_TRUE(read.complete);
    ExpectSameJobs(read.jobs, jobs, Program::Quillet);
    EXPECT_EQ(read.jobs[0].tag.Details->Title, "A long title");
    EXPECT_TRUE(read.jobs[0].albumMembers.empty());
    EXPECT_EQ(read.jobs[2].albumMembers, jobs[2].albumMembers) << "the measurements read back exactly";

    // Without details the members still follow the terminator.
    jobs[0].tag.Details = TagDetails{};
    const ParsedJobList noDetails = ParseJobList(JobListBytes("QLFILES", Program::Quillet, jobs), "QLFILES",
                                                 Program::Quillet);
    EXPECT_EQ(noDetails.jobs[2].albumMembers, jobs[2].albumMembers);

    // A list cut inside the members keeps every job and drops the entry cut short.
    const ParsedJobList cut = ParseJobList(bytes.substr(0, bytes.size() - 10), "QLFILES", Program::Quillet);
    ASSERT_EQ(cut.jobs.size(), 3u);
    // Both members are gone although only ten bytes were cut from the end: a job's members are
    // kept or dropped together. The details come earlier in the file and survive.
    EXPECT_TRUE(cut.jobs[2].albumMembers.empty());
    EXPECT_EQ(cut.jobs[0].tag.Details->Title, "A long title");
}

}  // namespace

namespace {

// An integer as the file holds it (32-bit, little-endian).
std::string Integer(int32_t value) {
    std::string bytes;
    // The shifts work on the unsigned value, so negative numbers give their two's complement
    // bytes: -2 becomes FE FF FF FF.
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((bits >> shift) & 0xFF);
    return bytes;
}

// A track of a disc image whose sheet spans two files.
SavedJob TrackJobOf(const std::string& image, int32_t number) {
    SavedJob job = QuilletJob(image, true);
    job.track.Sheet = "C:\\Disc\\Album.cue";
    job.track.Number = number;
    job.track.Isrc = "GBAYE0000351";
    job.track.Catalog = "0724384960650";
    // The second piece ends beyond what 32 bits can hold, so the positions have to be stored in
    // 64.
    job.track.Pieces = {{image, 7938000, 10584000}, {"C:\\Disc\\Альбом 2.wav", 0, 5000000000ull}};
    job.rowText = "0" + std::to_string(number) + " - Вторая";
    return job;
}

}  // namespace

TEST(JobListBytesTest, TracksOfADiscImageTravelLastAndOlderReadersSeeTheImageAsAFile) {
    std::vector<SavedJob> jobs = {QuilletJob("C:\\a.wav", true), TrackJobOf("C:\\Disc\\Album.wav", 2),
                                  QuilletJob("C:\\b.wav", false), TrackJobOf("C:\\Disc\\Album.wav", 3)};
    // The fourth job differs from the second by an empty text and a single piece, so entries of
    // different lengths are read in one section.
    jobs[3].track.Isrc.clear();
    jobs[3].track.Pieces.pop_back();
    jobs[1].output = "C:\\Out\\02 - Вторая.mp3";
    jobs[2].albumMembers = {Member("C:\\x.mp3", -17.5, 0.5)};
    const std::string bytes = JobListBytes("QLFILES", Program::Quillet, jobs);
    const ParsedJobList read = ParseJobList(bytes, "QLFILES", Program::Quillet);
    ASSERT_TRUE(read.complete);
    ExpectSameJobs(read.jobs, jobs, Program::Quillet);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(read.jobs[i].track, jobs[i].track) << i;
        EXPECT_EQ(read.jobs[i].rowText, jobs[i].rowText) << i;
    }
    EXPECT_EQ(read.jobs[1].output, jobs[1].output);
    EXPECT_EQ(read.jobs[2].albumMembers, jobs[2].albumMembers);

    // What an older version reads: the same records and earlier sections,
    // up to its own end, which the tracks follow.
    std::vector<SavedJob> plain = jobs;
    for (SavedJob& job : plain) {
        job.track = {};
        job.rowText.clear();
    }
    const std::string older = JobListBytes("QLFILES", Program::Quillet, plain);
    // The tracks must add bytes; the two substr calls below rely on the longer file.
    ASSERT_LT(older.size(), bytes.size());
    EXPECT_EQ(bytes.substr(0, older.size()), older);
    EXPECT_EQ(bytes.substr(older.size(), 7), "TRACKS ");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\xFF\xFF\xFF\xFF", 4));
}

TEST(JobListBytesTest, ATracksSectionCutOrBrokenKeepsTheTracksBeforeTheFault) {
    const std::vector<SavedJob> jobs = {TrackJobOf("C:\\Disc\\Album.wav", 2), QuilletJob("C:\\a.wav", false),
                                        TrackJobOf("C:\\Disc\\Album.wav", 3)};
    const std::string bytes = JobListBytes("QLFILES", Program::Quillet, jobs);
    // The third job is written here with the same path, options and tag but no track. The records
    // match those of the full file, and the tracks section holds the first entry alone, so the
    // size less the terminator is where the second entry starts.
    const std::string firstOnly =
        JobListBytes("QLFILES", Program::Quillet, {jobs[0], jobs[1], QuilletJob("C:\\Disc\\Album.wav", true)});
    const std::size_t secondEntry = firstOnly.size() - 4;  // where the third job's entry begins
    // (An entry read whole is kept though the terminator after it is cut.)
    for (std::size_t length = secondEntry; length < bytes.size() - 4; ++length) {
        const ParsedJobList cut = ParseJobList(std::string_view(bytes).substr(0, length), "QLFILES", Program::Quillet);
        ASSERT_EQ(cut.jobs.size(), 3u) << length;
        EXPECT_EQ(cut.jobs[0].track, jobs[0].track) << length;
        EXPECT_EQ(cut.jobs[0].rowText, jobs[0].rowText) << length;
        EXPECT_TRUE(cut.jobs[2].track.Pieces.empty()) << "the entry cut at " << length << " is dropped";
        EXPECT_TRUE(cut.jobs[2].rowText.empty()) << length;
    }

    // The second entry's piece count, its first piece's end and its count beyond the cap.
    const std::size_t count = secondEntry + 4 + (4 + jobs[2].track.Sheet.size()) + 4 + (4 + jobs[2].rowText.size()) +
                              (4 + jobs[2].track.Isrc.size()) + (4 + jobs[2].track.Catalog.size());
    // Confirms the offset before anything is overwritten: TrackJobOf gives two pieces. If the
    // layout changes, the test stops here instead of damaging some other field.
    ASSERT_EQ(bytes.substr(count, 4), Integer(2));
    // Past the count come the first path's length, the path and the eight-byte beginning; the end
    // follows. Zeros there put the end before the beginning at 7938000.
    const std::size_t firstEnd = count + 4 + 4 + jobs[2].track.Pieces[0].Path.size() + 8;
    struct Fault {
        const char* what;
        std::size_t at;
        std::string bytes;
    };
    const Fault faults[] = {
        {"no pieces", count, Integer(0)},
        {"a negative count", count, Integer(-2)},
        {"one beyond the cap", count, Integer(kMostSavedPieces + 1)},
        {"a count beyond the cap that the file could not hold", count, Integer(0x40000000)},
        {"more pieces than the file holds", count, Integer(50)},
        {"a piece ending before it begins", firstEnd, std::string(8, '\0')},
    };
    for (const Fault& fault : faults) {
        // Each fault goes into a fresh copy and replaces as many bytes as it brings, so faults do
        // not add up and the file keeps its length.
        std::string broken = bytes;
        broken.replace(fault.at, fault.bytes.size(), fault.bytes);
        const ParsedJobList read = ParseJobList(broken, "QLFILES", Program::Quillet);
        ASSERT_EQ(read.jobs.size(), 3u) << fault.what;
        EXPECT_EQ(read.jobs[0].track, jobs[0].track) << fault.what;
        EXPECT_TRUE(read.jobs[2].track.Pieces.empty()) << fault.what;
        EXPECT_EQ(read.jobs[2].path, jobs[2].path) << fault.what << ": the job stays, as its whole image";
    }
}
