// ReplayGain from a check's measurement: the texts of its TXXX frames in any
// locale, the measurement's text read back, and an album's loudness gated
// over all its tracks' blocks together; which jobs make an album.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "batch/albums.h"
#include "id3/tag_file.h"
#include "tags/replay_gain.h"

namespace {

TEST(ReplayGainTest, GainsAndPeaksHaveTheirFixedFormsInAnyLocale) {
    // Two decimals, and a value that rounds to zero loses its sign: printing -0.004 with "%.2f"
    // would give "-0.00". The ties as written go away from zero, -0.005 to -0.01 and 12.345 to
    // 12.35.
    const struct {
        double gain;
        const char* text;
    } gains[] = {
        {-6.53, "-6.53 dB"}, {5.0, "5.00 dB"}, {-0.004, "0.00 dB"}, {0.004, "0.00 dB"},
        {-0.005, "-0.01 dB"}, {12.345, "12.35 dB"}, {-23.999, "-24.00 dB"},
    };
    // Six decimals and no exponent, even for 0.0000004. A peak above 1.0 is kept and not limited
    // to full scale.
    const struct {
        double peak;
        const char* text;
    } peaks[] = {{0.9885474, "0.988547"}, {1.2345678, "1.234568"}, {0.0, "0.000000"}, {0.0000004, "0.000000"}};
    // The system's own locale, then a German one (a decimal comma): the same texts.
    for (const char* locale : {"C", "German_Germany.1252"}) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        char decimal[8];
        std::snprintf(decimal, sizeof decimal, "%.1f", 1.5);
        // Proves that the decimal comma is really in force; without this the German round could
        // pass while testing the same thing as the first.
        EXPECT_STREQ(decimal, std::string(locale) == "C" ? "1.5" : "1,5") << "the locale is in effect";
        for (const auto& c : gains) EXPECT_EQ(GainText(c.gain), c.text) << c.gain << " in " << locale;
        for (const auto& c : peaks) EXPECT_EQ(PeakText(c.peak), c.text) << c.peak << " in " << locale;
    }
    // The locale belongs to the whole process, so later tests would otherwise print and parse
    // numbers with a comma.
    std::setlocale(LC_ALL, "C");
}

TEST(ReplayGainTest, AMeasurementIsReadBackOrRefused) {
    // The text is the loudness, the peak, then any number of bin:count pairs, with single spaces
    // between. Bins are hundredths of a LU above -70, so 4807 stands for -21.93 LUFS.
    const std::optional<LoudnessValues> measured = ParseMeasurement("-21.7313 0.24863774 4807:1 4811:2");
    ASSERT_TRUE(measured);
    EXPECT_TRUE(measured->measured);
    EXPECT_FALSE(measured->silent);
    EXPECT_DOUBLE_EQ(measured->loudness, -21.7313);
    EXPECT_DOUBLE_EQ(measured->peak, 0.24863774);
    EXPECT_EQ(measured->blocks, (std::vector<std::pair<int32_t, uint64_t>>{{4807, 1}, {4811, 2}}));

    // The word "silent" takes the place of the loudness, while the peak is still required. The
    // result is a valid measurement, which is why it must be told apart from a refused text.
    const std::optional<LoudnessValues> silent = ParseMeasurement("silent 0.00006513");
    ASSERT_TRUE(silent);
    EXPECT_TRUE(silent->silent);
    EXPECT_TRUE(ReplayGainFrames(*silent).empty()) << "a silent track gets no frames";

    // Each text breaks one rule: a missing field, a word for a number, a negative peak, a pair
    // without a count, a bad bin or count, a doubled space. "nan" and "-1" need checks of their
    // own, since strtod accepts the first and strtoull turns the second into a huge count.
    for (const char* bad : {"", "-20.5", "loud 0.5", "-20.5 peak", "-20.5 -0.1", "-20.5 0.5 12", "-20.5 0.5 a:1",
                            "-20.5 0.5 -3:1", "-20.5 0.5 3:-1", "nan 0.5", "-20.5 0.5  4807:1"})
        EXPECT_FALSE(ParseMeasurement(bad)) << '"' << bad << '"';
}

// The blocks of a track all of one loudness (LUFS), as the decoder bins them.
LoudnessValues Track(double loudness, uint64_t blocks) {
    LoudnessValues track;
    track.measured = true;
    track.loudness = loudness;
    // Bin 0 is -70 LUFS and each step is 0.01 LU, so -14.0 falls in bin 5600. Rounding matters: a
    // product such as (-11.47 + 70) * 100 may come out just under 5853, and a plain cast would put
    // it one bin too low.
    track.blocks = {{static_cast<int32_t>(std::lround((loudness + 70.0) * 100.0)), blocks}};
    return track;
}

TEST(ReplayGainTest, AnAlbumIsGatedOverAllItsTracksBlocksNotAnAverageOfTheirGains) {
    // Equal lengths: the energies' mean, 3 LU above the quieter track less a little.
    const LoudnessValues loud = Track(-14.0, 300);
    const LoudnessValues quiet = Track(-20.0, 300);
    // Loudness is 10 * log10(energy) - 0.691, so the offset is added back before the power is
    // taken. The mean of the two energies gives about -16.04 LUFS, well above the -17 that
    // averaging the two loudness values gives.
    const double energyMean = (std::pow(10.0, (-14.0 + 0.691) / 10) + std::pow(10.0, (-20.0 + 0.691) / 10)) / 2;
    const std::optional<double> album = AlbumLoudness({&loud, &quiet});
    ASSERT_TRUE(album);
    EXPECT_NEAR(*album, 10 * std::log10(energyMean) - 0.691, 1e-9);
    EXPECT_GT(std::abs(*album - (-17.0)), 0.9) << "not the mean of the tracks' loudness";

    // A long quiet track's blocks fall below the relative gate (10 LU under the
    // whole's loudness) and count for nothing; a short loud one decides.
    const LoudnessValues whisper = Track(-40.0, 100000);
    // Ungated, both tracks together come to about -29.6 LUFS, which puts the gate at about -39.6,
    // just above the whisper's -40. The block counts are part of the case: with 110000 whisper
    // blocks the gate would sink to -40 and no longer shut them out.
    const LoudnessValues shout = Track(-10.0, 1000);
    const std::optional<double> gated = AlbumLoudness({&whisper, &shout});
    ASSERT_TRUE(gated);
    EXPECT_NEAR(*gated, -10.0, 0.01);

    const LoudnessValues none;
    EXPECT_FALSE(AlbumLoudness({&none})) << "no block above the gate: no album loudness";
    // An empty list has no blocks to average and must give no value, not a division by zero.
    EXPECT_FALSE(AlbumLoudness({}));
}

TEST(ReplayGainTest, TheFramesAreIso88591TxxxFramesAfterTheTextFrames) {
    // The gain is the distance to -18 LUFS: -18 - (-11.47) = -6.53 dB. The album's -23.0 below
    // gives +5.00 in the same way.
    LoudnessValues values = Track(-11.47, 10);
    values.peak = 0.988547;
    EXPECT_EQ(ReplayGainFrames(values), (std::vector<std::pair<std::string, std::string>>{
                                            {"REPLAYGAIN_TRACK_GAIN", "-6.53 dB"},
                                            {"REPLAYGAIN_TRACK_PEAK", "0.988547"}}));
    // The album frames appear only once the album values are set, and they follow the track
    // frames; before this the list holds just two.
    values.albumLoudness = -23.0;
    values.albumPeak = 1.0312;
    const auto frames = ReplayGainFrames(values);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2], (std::pair<std::string, std::string>{"REPLAYGAIN_ALBUM_GAIN", "5.00 dB"}));
    EXPECT_EQ(frames[3], (std::pair<std::string, std::string>{"REPLAYGAIN_ALBUM_PEAK", "1.031200"}));

    TagGroup tag;
    tag.Present = true;
    tag.Title = std::string("T");
    const std::string bytes = Id3v2Bytes(tag, nullptr, {{"REPLAYGAIN_TRACK_GAIN", "-6.53 dB"}});
    // One encoding byte (0 for ISO-8859-1), 21 characters of name, a zero and 8 characters of
    // value make 31 bytes. The count is needed because of the zeros inside. A value that began
    // with a digit could not follow \0 directly, since the digit would join the octal escape.
    const std::string body = std::string("\0REPLAYGAIN_TRACK_GAIN\0-6.53 dB", 31);
    // The frame header is the id, the size in four bytes with the high byte first (0x1F = 31,
    // without the ten header bytes) and two flag bytes.
    const std::string frame = "TXXX" + std::string("\0\0\0\x1F\0\0", 6) + body;
    ASSERT_NE(bytes.find(frame), std::string::npos);
    // Also fails if the title frame is missing, because find then returns npos, the greatest
    // value.
    EXPECT_GT(bytes.find(frame), bytes.find("TIT2"));
    EXPECT_EQ(bytes.find(frame) + frame.size(), bytes.size()) << "the last frame";
}

TEST(ReplayGainTest, AnAlbumsFramesReplaceItsOldOnesInATagOfOursAndLeaveTheRest) {
    TagGroup tag;
    tag.Present = true;
    tag.Title = std::string("Song");
    const std::string before = Id3v2Bytes(tag, nullptr,
                                          {{"REPLAYGAIN_TRACK_GAIN", "-6.53 dB"}, {"REPLAYGAIN_ALBUM_GAIN", "1.00 dB"}});
    const std::string after = WithUserTexts(before, AlbumGainFrames(-23.0, 0.5));
    // Compared with a tag built afresh, byte for byte, so the size in the tag header has to be
    // brought up to date too. The old album gain is replaced where it stood, the peak that was not
    // there is added at the end, and title and track gain stay.
    EXPECT_EQ(after, Id3v2Bytes(tag, nullptr,
                                {{"REPLAYGAIN_TRACK_GAIN", "-6.53 dB"}, {"REPLAYGAIN_ALBUM_GAIN", "5.00 dB"},
                                 {"REPLAYGAIN_ALBUM_PEAK", "0.500000"}}));
    EXPECT_TRUE(WithUserTexts("not a tag", AlbumGainFrames(-23.0, 0.5)).empty());
    std::string v24 = before;
    // Byte 3, right after "ID3", is the major version. An empty result means the tag was refused,
    // so a caller must not write it out in place of the old one.
    v24[3] = '\x04';
    EXPECT_TRUE(WithUserTexts(v24, AlbumGainFrames(-23.0, 0.5)).empty()) << "only a version 2.3 tag of ours";
}


// ---- the albums of a batch -------------------------------------------------------------

struct AlbumMember {
    const char* path;
    const char* artist;
    const char* albumArtist;
    const char* album;
    char group;  // the album it lands in; '-': none
};

// The key is the album artist, or the artist where that is empty, together with the album text.
// Hence "Band" as plain artist joins the album whose album artist is "Band". Without an album text
// there is no key; otherwise all of an artist's single tracks would become one album.
TEST(AlbumTest, JobsWithOneAlbumArtistAndAlbumTextAreOneAlbumWhereverTheirSourcesLie) {
    struct Case {
        const char* what;
        std::vector<AlbumMember> jobs;
    } cases[] = {
        {"two discs in folders of their own",
         {{"C:\\Music\\Duo\\Double\\CD1\\01.flac", "Duo", "", "Double", 'a'},
          {"C:\\Music\\Duo\\Double\\CD2\\01.flac", "Duo", "", "Double", 'a'},
          {"D:\\Elsewhere\\03.flac", "Duo", "", "Double", 'a'}}},
        {"a compilation: one album artist, several artists",
         {{"C:\\Hits\\01.flac", "Nina Simone", "Various Artists", "Hits", 'a'},
          {"C:\\Hits\\02.flac", "Miles Davis", "Various Artists", "Hits", 'a'}}},
        {"without an album artist, each artist's album of its own",
         {{"C:\\Hits\\01.flac", "Nina Simone", "", "Hits", 'a'},
          {"C:\\Hits\\02.flac", "Miles Davis", "", "Hits", 'b'}}},
        {"one album text under two album artists",
         {{"C:\\A\\01.flac", "x", "Band", "Greatest Hits", 'a'},
          {"C:\\B\\01.flac", "x", "Other Band", "Greatest Hits", 'b'},
          {"C:\\C\\01.flac", "Band", "", "Greatest Hits", 'a'}}},
        {"a job without an album text has none",
         {{"C:\\Single\\01.flac", "Solo", "Solo", "", '-'}, {"C:\\Single\\02.flac", "", "", "", '-'}}},
    };
    for (const Case& c : cases) {
        std::vector<std::optional<batch::AlbumKey>> keys;
        for (const AlbumMember& member : c.jobs) {
            TFileData job;
            job.Wave.Path = member.path;
            job.Tag.Present = true;
            job.Tag.Artist = std::string(member.artist);
            job.Tag.Album = std::string(member.album);
            TagDetails details;
            details.AlbumArtist = member.albumArtist;
            job.Tag.Details = details;
            keys.push_back(batch::AlbumKeyOf(job));
        }
        for (std::size_t i = 0; i < c.jobs.size(); ++i) {
            EXPECT_EQ(keys[i].has_value(), c.jobs[i].group != '-') << c.what << ": job " << i;
            // Every pair is compared in both directions and each job with itself, so equality has
            // to be symmetric too. Group letters have a meaning only within one case.
            for (std::size_t j = 0; j < c.jobs.size(); ++j) {
                // An empty optional must not be dereferenced; whether the key should be there was
                // already checked above.
                if (!keys[i] || !keys[j]) continue;
                EXPECT_EQ(*keys[i] == *keys[j], c.jobs[i].group == c.jobs[j].group)
                    << c.what << ": jobs " << i << " and " << j;
            }
        }
    }
    EXPECT_FALSE(batch::AlbumKeyOf(TFileData{})) << "an untagged job";
}

}  // namespace
