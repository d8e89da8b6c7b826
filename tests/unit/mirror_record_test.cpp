// The mirror's record file: its entries read back exactly, whatever bytes
// their names hold; damaged lines cost only themselves; a foreign or later
// file gives nothing; the order is Windows' and lookups follow it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "settings/mirror_record.h"

namespace {

using settings::MirrorEntry;
using settings::MirrorRecord;

// Builds an entry that differs between calls only in source and mp3, so a test can compare a
// parsed entry whole with a fresh Entry("Good.flac"). Tests that need other values change the
// returned copy.
MirrorEntry Entry(std::string source, std::string mp3 = "out.mp3") {
    MirrorEntry entry;
    entry.source = std::move(source);
    entry.size = 4'000'000;
    entry.modified = 133'000'000'000'000'000ULL;
    entry.audioIdentity = "9f86d081884c7d65";
    entry.tagsHash = "2c26b46b68ffc68f";
    entry.settingsHash = "fcde2b2edba56bf4";
    entry.mp3 = std::move(mp3);
    entry.loudness.measured = true;
    // Sixteen significant digits: a writer that rounded to fewer would not give back an equal
    // double.
    entry.loudness.loudness = -9.123456789012345;
    entry.loudness.peak = 0.98854736328125;
    entry.loudness.blocks = {{5000, 12}, {5001, 7}};
    entry.loudness.albumLoudness = -10.5;
    entry.loudness.albumPeak = 1.0;
    return entry;
}

// Gives one entry as its line in the file: it writes a record holding just that entry and drops
// the first line, which names the program. The result keeps its closing '\n', so tests can join
// such lines behind a header of their own. Line ends inside a name are escaped, so the first '\n'
// is the header's.
std::string Line(const MirrorEntry& entry) {
    const std::string bytes = settings::MirrorRecordBytes({"quillet", {entry}});
    return bytes.substr(bytes.find('\n') + 1);
}

TEST(MirrorRecordTest, ReadsBackEveryEntryExactly) {
    MirrorEntry empty;  // every text empty, nothing measured, no album values
    MirrorEntry largest = Entry("Largest.flac");
    largest.size = std::numeric_limits<uint64_t>::max();
    largest.modified = std::numeric_limits<uint64_t>::max();
    // The ends of what a double holds: the most negative finite value here and the smallest
    // positive one below. Text with too few digits, or a reader that rounds tiny values to zero,
    // would change them.
    largest.loudness.loudness = -std::numeric_limits<double>::max();
    largest.loudness.peak = std::numeric_limits<double>::denorm_min();
    // -0.0 == 0.0, so comparing entries cannot show a lost sign; the signbit check further down
    // does.
    largest.loudness.albumLoudness = -0.0;
    largest.loudness.albumPeak.reset();
    // 0 and 20000 are the outermost bins tried as good; 20001 and -1 are refused in a later test.
    // A count may be zero or fill all 64 bits.
    largest.loudness.blocks = {{0, std::numeric_limits<uint64_t>::max()}, {20000, 0}};
    MirrorEntry many = Entry("Many blocks.wv");
    many.loudness.blocks.clear();
    // One block for each bin from 0 to 20000, 20001 in all, so both the limit on blocks and the
    // cap on a line's length must leave room for such an entry.
    for (int32_t bin = 0; bin <= 20000; ++bin) many.loudness.blocks.emplace_back(bin, static_cast<uint64_t>(bin) * 3);
    MirrorEntry silent = Entry("Silence.wav");
    silent.loudness.silent = true;
    silent.loudness.blocks.clear();
    silent.loudness.albumLoudness.reset();

    // The names hold what the format itself uses (tab, line ends, backslash), control bytes, valid
    // UTF-8 and bytes that are not UTF-8. The name with a NUL passes its length, 10, since a plain
    // literal would end at the NUL. The text "\\x41" must come back as those four characters, not
    // as "A", so a backslash in a name has to be escaped as well.
    const MirrorEntry entries[] = {
        empty,
        Entry("Artist\\Album\\01 - Track.flac", "Artist\\Album\\01 - Track.mp3"),
        Entry("tab\there\\new\nline\\cr\rend\\\\double.ogg"),
        Entry("\\leading and trailing\\", "\\"),
        Entry("Bj\xc3\xb6rk\\\xe6\x97\xa5\xe6\x9c\xac\\\xf0\x9f\x8e\xb5.flac", "\xc3\xa9t\xc3\xa9.mp3"),
        Entry(std::string("nul\0and\x01\x1f\x7f", 10), "escape \\x41 is text"),
        Entry("latin-1 \xe9t\xe9 \xff\xfe and cut \xe6\x97 and overlong \xc0\xaf \xed\xa0\x80.wav"),
        largest,
        many,
        silent,
    };
    MirrorRecord record{"fendrel", {}};
    for (const MirrorEntry& entry : entries) record.entries.push_back(entry);
    // The file is written in sorted order, so the expected entries are sorted too; otherwise the
    // comparison by index below would pair different entries.
    settings::SortMirrorEntries(record.entries);

    const std::string bytes = settings::MirrorRecordBytes(record);
    EXPECT_EQ(bytes.substr(0, bytes.find('\n')), "fendrel mirror 1");
    // One line end for the header and one for each of the ten entries, 11 in all. A line end
    // written raw from a name would raise the count.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), static_cast<long>(std::size(entries)) + 1);
    const settings::ParsedMirrorRecord parsed = settings::ParseMirrorRecord(bytes);
    ASSERT_TRUE(parsed.recognised);
    EXPECT_EQ(parsed.damagedLines, 0u);
    ASSERT_EQ(parsed.record.entries.size(), std::size(entries));
    for (std::size_t i = 0; i < record.entries.size(); ++i)
        EXPECT_EQ(parsed.record.entries[i], record.entries[i]) << i << ": " << record.entries[i].source;
    const MirrorEntry* readLargest = settings::FindMirrorEntry(parsed.record, "Largest.flac");
    ASSERT_NE(readLargest, nullptr);
    EXPECT_TRUE(std::signbit(*readLargest->loudness.albumLoudness));  // -0 stays negative
    // Writing what was read gives the same bytes, which also covers differences that == on entries
    // does not see.
    EXPECT_EQ(settings::MirrorRecordBytes(parsed.record), bytes);
}

TEST(MirrorRecordTest, WritesEscapedTextsAndDecimalNumbersInItsLayout) {
    MirrorEntry entry = Entry("A\\b\tc\nd\re\x01\xff\xc3\xa9.flac", "A\\b.mp3");
    entry.size = 123;
    entry.modified = 456;
    entry.loudness.loudness = -9.5;
    entry.loudness.peak = 0.25;
    entry.loudness.albumPeak.reset();
    // Fourteen fields, counted from 0 in the tests below: source, size, modified, three hashes,
    // mp3, measured, silent, loudness, peak, album loudness, album peak, blocks. The missing album
    // peak is an empty field between two tabs, so the blocks stay field 13. The byte 0xFF is not
    // UTF-8 and is escaped, while the two bytes of the accented letter are written as they are.
    EXPECT_EQ(Line(entry), "A\\\\b\\tc\\nd\\re\\x01\\xFF\xc3\xa9.flac\t123\t456\t9f86d081884c7d65\t2c26b46b68ffc68f\t"
                           "fcde2b2edba56bf4\tA\\\\b.mp3\t1\t0\t-9.5\t0.25\t-10.5\t\t5000:12 5001:7\n");
}

TEST(MirrorRecordTest, SkipsAndCountsDamagedLinesAndKeepsTheOthers) {
    const std::string good = Line(Entry("Good.flac"));
    const std::string other = Line(Entry("Other.flac"));
    // Most lines join a bad start to the rest of a good line, cut at its first or second tab, so
    // that a single field is at fault. 18446744073709551616 is 2^64, one more than a 64-bit size
    // can hold.
    const std::string damaged[] = {
        "Good.flac\t1\t2\n",                                            // fields missing
        good.substr(0, good.size() - 1) + "\textra\n",                   // a field too many
        "Bad\\q.flac" + good.substr(good.find('\t')),                    // an unknown escape
        "Bad\\x4.flac" + good.substr(good.find('\t')),                   // a cut hexadecimal escape
        "Bad\\" + good.substr(good.find('\t')),                          // a lone backslash at the end
        "Bad.flac\t-1" + good.substr(good.find('\t', good.find('\t') + 1)),  // a negative size
        "Bad.flac\t18446744073709551616" + good.substr(good.find('\t', good.find('\t') + 1)),  // beyond 64 bits
        "Bad.flac\t 1" + good.substr(good.find('\t', good.find('\t') + 1)),  // a space in a number
        "Bad.flac\t\t" + good.substr(good.find('\t', good.find('\t') + 1) + 1),  // an empty number
    };
    for (const std::string& line : damaged) {
        // The damaged line stands between two good ones, so the reader has to find its place again
        // at the next line end.
        const settings::ParsedMirrorRecord parsed = settings::ParseMirrorRecord("quillet mirror 1\n" + good + line + other);
        ASSERT_TRUE(parsed.recognised) << line;
        EXPECT_EQ(parsed.damagedLines, 1u) << line;
        ASSERT_EQ(parsed.record.entries.size(), 2u) << line;
        EXPECT_EQ(parsed.record.entries[0], Entry("Good.flac")) << line;
        EXPECT_EQ(parsed.record.entries[1], Entry("Other.flac")) << line;
    }
}

TEST(MirrorRecordTest, RefusesBadMeasurementsAndTooManyBlocks) {
    // Gives a good line with one field replaced. It steps over as many tabs as the field's number,
    // then cuts up to the next tab. The last field has no tab after it: find gives npos, and min
    // picks the closing '\n' instead, which stays. The result is returned by value, so the local
    // line may go.
    const auto replaced = [](std::size_t field, std::string text) {
        std::string line = Line(Entry("Song.flac"));
        std::size_t start = 0;
        for (std::size_t i = 0; i < field; ++i) start = line.find('\t', start) + 1;
        const std::size_t end = std::min(line.find('\t', start), line.size() - 1);
        return line.replace(start, end - start, text);
    };
    std::string tooMany;
    // The <= makes one block more than the limit. Spaces go between blocks and not after the last,
    // because a trailing space is refused by itself and would hide what this case tests.
    for (std::size_t i = 0; i <= settings::kMostMirrorBlocks; ++i) {
        if (i > 0) tooMany += ' ';
        tooMany += "7:1";
    }
    // Fields 7 and 8 are the flags, written as 0 or 1. Fields 9 to 12 are doubles: no nan or
    // infinity, no hexadecimal, and 1e999 is beyond a double's range. An empty field 9 is damage,
    // though an empty album value means there is none. Field 13 wants bin:count pairs with single
    // spaces between them.
    const struct {
        std::size_t field;
        std::string text;
    } cases[] = {
        {7, "2"}, {8, "yes"}, {9, "nan"}, {9, "inf"}, {9, ""}, {10, "1e999"}, {11, "-nan"}, {12, "0x1p3"},
        {13, "20001:1"}, {13, "-1:1"}, {13, "5:"}, {13, "5"}, {13, "5:1 "}, {13, "5:1  6:1"}, {13, tooMany},
    };
    for (const auto& c : cases) {
        const settings::ParsedMirrorRecord parsed = settings::ParseMirrorRecord("quillet mirror 1\n" + replaced(c.field, c.text));
        EXPECT_TRUE(parsed.recognised);
        EXPECT_TRUE(parsed.record.entries.empty()) << c.field << ": " << c.text.substr(0, 20);
        EXPECT_EQ(parsed.damagedLines, 1u) << c.field << ": " << c.text.substr(0, 20);
    }
    // The most blocks an entry may have is read.
    std::string most = tooMany.substr(0, tooMany.size() - 4);
    // Without the final " 7:1", four characters, the text holds exactly kMostMirrorBlocks blocks.
    // Their all having the same bin is no damage.
    EXPECT_EQ(settings::ParseMirrorRecord("quillet mirror 1\n" + replaced(13, most)).record.entries.size(), 1u);
}

TEST(MirrorRecordTest, SkipsALineLongerThanTheCap) {
    // The name alone fills the cap, so the other fields push the line past it. It must count as
    // one damaged line, and reading must go on at the line after it.
    const std::string longName(settings::kLongestMirrorLine, 'a');
    const settings::ParsedMirrorRecord parsed =
        settings::ParseMirrorRecord("quillet mirror 1\n" + Line(Entry(longName)) + Line(Entry("Short.flac")));
    EXPECT_EQ(parsed.damagedLines, 1u);
    ASSERT_EQ(parsed.record.entries.size(), 1u);
    EXPECT_EQ(parsed.record.entries[0].source, "Short.flac");
}

TEST(MirrorRecordTest, GivesNothingForAForeignEmptyOrLaterFile) {
    const std::string entry = Line(Entry("Song.flac"));
    // The line after each of these is a good entry, so the refusal comes from the first line
    // alone. "quillet mirror 10" would pass if only the start were compared with version 1, and
    // "quil let mirror 1" shows that a program's name holds no space.
    const std::string firstLines[] = {"", "quillet mirror 2", "quillet mirror 10", "quillet mirror", " mirror 1",
                                      "quillet  mirror 1", "quillet mirror 1 ", "quil let mirror 1", "\xef\xbb\xbfquillet mirror 1",
                                      "ID3\x03", "#EXTM3U"};
    for (const std::string& first : firstLines) {
        const settings::ParsedMirrorRecord parsed = settings::ParseMirrorRecord(first + "\n" + entry);
        EXPECT_FALSE(parsed.recognised) << first;
        EXPECT_TRUE(parsed.record.entries.empty() && parsed.record.program.empty()) << first;
    }
    EXPECT_FALSE(settings::ParseMirrorRecord("").recognised);
    // A header without entries, even without its line end, is a recognised empty record, unlike a
    // file of no bytes.
    const settings::ParsedMirrorRecord onlyHeader = settings::ParseMirrorRecord("fendrel mirror 1");
    EXPECT_TRUE(onlyHeader.recognised);
    EXPECT_EQ(onlyHeader.record.program, "fendrel");
    EXPECT_TRUE(onlyHeader.record.entries.empty());
}

TEST(MirrorRecordTest, ReadsWindowsLineEndsAndIgnoresEmptyLines) {
    std::string line = Line(Entry("Song.flac"));
    // Puts '\r' before the closing '\n'. Left on the line it would become part of the last block's
    // count and damage the entry. A '\r' that belongs to a name is escaped, so dropping this one
    // loses nothing.
    line.insert(line.size() - 1, "\r");
    const settings::ParsedMirrorRecord parsed = settings::ParseMirrorRecord("quillet mirror 1\r\n\n" + line + "\r\n\n");
    ASSERT_TRUE(parsed.recognised);
    EXPECT_EQ(parsed.damagedLines, 0u);
    ASSERT_EQ(parsed.record.entries.size(), 1u);
    EXPECT_EQ(parsed.record.entries[0], Entry("Song.flac"));
    // The last line may lack its line end.
    const std::string last = Line(Entry("Last.flac"));
    EXPECT_EQ(settings::ParseMirrorRecord("quillet mirror 1\n" + last.substr(0, last.size() - 1)).record.entries.size(), 1u);
}

TEST(MirrorRecordTest, SortsBySourceAsWindowsComparesNames) {
    MirrorRecord record{"quillet", {}};
    // Added out of order on purpose: MirrorRecordBytes has to sort by itself, without
    // SortMirrorEntries being called first.
    for (const char* source : {"b.flac", "\xc3\xa9.flac", "A\\z.flac", "a.flac", "B\\a.flac", "_x.flac", "a\\b.flac"})
        record.entries.push_back(Entry(source));
    const std::string bytes = settings::MirrorRecordBytes(record);
    std::vector<std::string> order;
    for (const MirrorEntry& entry : settings::ParseMirrorRecord(bytes).record.entries) order.push_back(entry.source);
    // ASCII letters folded to upper case ('_' and '\\' after the letters, as in Windows), UTF-8 bytes last.
    const std::vector<std::string> expected = {"a.flac", "a\\b.flac", "A\\z.flac", "b.flac", "B\\a.flac", "_x.flac",
                                               "\xc3\xa9.flac"};
    EXPECT_EQ(order, expected);
    // The file's order whatever the entries' order was.
    std::reverse(record.entries.begin(), record.entries.end());
    EXPECT_EQ(settings::MirrorRecordBytes(record), bytes);
}

TEST(MirrorRecordTest, KeepsTheFirstOfSourcesTheSameToWindows) {
    // Both names fold to DIR\SONG.FLAC, and another entry stands between them, so comparing
    // neighbouring lines of the file would not be enough. The later one counts as a damaged line
    // and does not replace the first.
    const std::string bytes = "quillet mirror 1\n" + Line(Entry("Dir\\Song.flac", "first.mp3")) +
                              Line(Entry("Other.flac")) + Line(Entry("DIR\\song.FLAC", "second.mp3"));
    const settings::ParsedMirrorRecord parsed = settings::ParseMirrorRecord(bytes);
    EXPECT_EQ(parsed.damagedLines, 1u);
    ASSERT_EQ(parsed.record.entries.size(), 2u);
    EXPECT_EQ(parsed.record.entries[0].mp3, "first.mp3");
}

TEST(MirrorRecordTest, FindsAnEntryBySourceIgnoringAsciiCase) {
    MirrorRecord record{"quillet", {}};
    for (int i = 0; i < 30000; ++i) record.entries.push_back(Entry("Artist " + std::to_string(i) + "\\Song.flac",
                                                                   std::to_string(i) + ".mp3"));
    record.entries.push_back(Entry("\xc3\x89t\xc3\xa9.flac", "accented.mp3"));
    // Entries were added by number, which is not the order of names: "Artist 10\\" sorts before
    // "Artist 1\\" because '0' comes before '\\'. The lookup needs the sorted order.
    settings::SortMirrorEntries(record.entries);
    // Besides names that are present, these try near misses: a number past the last, a trailing
    // space, which is not trimmed, and "Artist 1", which is just the start of a source.
    const struct {
        const char* source;
        const char* mp3;  // nullptr: no entry
    } cases[] = {
        {"Artist 0\\Song.flac", "0.mp3"},       {"artist 29999\\SONG.FLAC", "29999.mp3"},
        {"Artist 12345\\Song.flac", "12345.mp3"}, {"\xc3\x89t\xc3\xa9.flac", "accented.mp3"},
        {"\xc3\xa9t\xc3\xa9.flac", nullptr},      // only ASCII letters are folded
        {"Artist 30000\\Song.flac", nullptr},    {"Artist 1\\Song.flac ", nullptr},
        {"Artist 1", nullptr},                   {"", nullptr},
    };
    for (const auto& c : cases) {
        const MirrorEntry* found = settings::FindMirrorEntry(record, c.source);
        if (c.mp3 == nullptr) {
            EXPECT_EQ(found, nullptr) << c.source;
        } else {
            ASSERT_NE(found, nullptr) << c.source;
            EXPECT_EQ(found->mp3, c.mp3) << c.source;
        }
    }
    EXPECT_EQ(settings::FindMirrorEntry(MirrorRecord{}, "a"), nullptr);
}

}  // namespace
