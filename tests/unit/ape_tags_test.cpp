// The APEv2 (and APEv1) tags of WavPack, Monkey's Audio, TTA and Musepack
// files, over tags laid out as the format lays them out: the fields by key,
// several values, the covers, where the tag may lie, the ID3 tags that fill
// what it lacks, and damaged tags.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tags/source_tags.h"

namespace {

// Writes the low byte first, so Little(2000, 4) gives D0 07 00 00. Bits above the asked width are
// dropped without a word, and a width over 8 would shift by more than a uint64_t holds.
std::string Little(uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// An item's kind of value sits in bits 1 and 2 of its flags, hence the shift by one; flags of 0
// mean text. The two constants after these belong to a frame's flags, not to an item's.
constexpr uint32_t kBinary = 1u << 1;
constexpr uint32_t kLink = 2u << 1;
constexpr uint32_t kHasHeader = 1u << 31;
constexpr uint32_t kIsHeader = 1u << 29;

// An item: its value's size, its flags, its key ended by a zero, its value.
std::string Item(const std::string& key, const std::string& value, uint32_t flags = 0) {
    // The size counts the value alone, not the key or its zero. Nothing ends the value, so the
    // next item starts right after it and a wrong size throws off all that follows.
    return Little(value.size(), 4) + Little(flags, 4) + key + '\0' + value;
}

// "APETAGEX", the version, the size of the items and the footer, the item count, the flags, 8 reserved bytes.
std::string Frame(std::size_t itemsSize, std::size_t count, uint32_t flags, uint32_t version = 2000) {
    // The fields come to 8 + 4 * 4 + 8 = 32 bytes, the same 32 added to the items' size. A header
    // in front is never part of that size. The size and the count are taken as given, so that
    // tests can state false ones.
    return "APETAGEX" + Little(version, 4) + Little(itemsSize + 32, 4) + Little(count, 4) + Little(flags, 4) + std::string(8, '\0');
}

// A tag as it stands at the end of a file: optionally its header, the items, the footer.
std::string Tag(const std::vector<std::string>& items, bool header = false, uint32_t version = 2000) {
    std::string body;
    for (const std::string& item : items) body += item;
    // With a header present both frames carry kHasHeader, and kIsHeader is added to the front one
    // alone. That bit is what tells the two apart, as their other fields are equal.
    const uint32_t flags = header ? kHasHeader : 0;
    return (header ? Frame(body.size(), items.size(), flags | kIsHeader, version) : "") + body +
           Frame(body.size(), items.size(), flags, version);
}

// The audio a tag follows.
const std::string kAudio = "wvpk" + std::string(200, '\x5A');

// The fields add up to 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1 = 128 bytes, the fixed size by which
// the tag is found from the file's end. The zero before the track number is what marks that byte
// as a track rather than the comment's last character. The year is 1999 in every tag made here, so
// a date can turn up that the caller did not ask for.
std::string Id3v1(const std::string& title, const std::string& album, uint8_t track, uint8_t genre) {
    const auto field = [](std::string text, std::size_t length) {
        // Pads a short text with zeros and cuts a long one, so the fields after it keep their
        // places.
        text.resize(length, '\0');
        return text;
    };
    return "TAG" + field(title, 30) + field("", 30) + field(album, 30) + "1999" + field("", 28) + '\0' +
           static_cast<char>(track) + static_cast<char>(genre);
}

// An ID3v2.3 tag of UTF-8-free Latin-1 text frames.
std::string Id3v2(const std::vector<std::pair<std::string, std::string>>& frames) {
    std::string body;
    for (const auto& [id, text] : frames) {
        // The leading zero is the frame's encoding byte, 0 for Latin-1, and counts in the frame's
        // size.
        const std::string data = '\0' + text;
        // The frame's size is four bytes, high byte first, of which just the last is filled: a
        // text with its encoding byte must stay under 256 bytes. The zeros are built as strings of
        // one char because a "\0" literal would append nothing.
        body += id + std::string(1, '\0') + std::string(1, '\0') + std::string(1, '\0') + static_cast<char>(data.size()) +
                std::string(2, '\0') + data;
    }
    std::string tag = "ID3\x03";
    tag += std::string(2, '\0');
    // The tag's size is written in four bytes of 7 bits, high part first: a body of 200 bytes
    // gives 00 00 01 48. It leaves out the 10 bytes of the tag's own header.
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((body.size() >> shift) & 0x7F);
    return tag + body;
}

std::optional<SourceTags> Read(const std::string& bytes) {
    // Reads the bytes as a whole file, its size being that of the string; a test that cuts or
    // extends the string thereby moves the file's end.
    return ReadApeTags(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size()));
}

TEST(ApeTags, EveryFieldByItsKeyWithoutRegardToCase) {
    // The keys are written in mixed case on purpose, and "3/12" and "1/2" must each be split into
    // a number and its total.
    const std::optional<SourceTags> tags = Read(kAudio + Tag({
        Item("Title", "A Title"), Item("ARTIST", "An Artist"), Item("album", "An Album"), Item("Year", "1999"),
        Item("Comment", "A comment"), Item("Genre", "Shoegaze"), Item("Album Artist", "Various"),
        Item("Composer", "A Composer"), Item("Copyright", "(c) 1999"), Item("Track", "3/12"), Item("Disc", "1/2"),
    }));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->title, "A Title");
    EXPECT_EQ(tags->artist, "An Artist");
    EXPECT_EQ(tags->album, "An Album");
    EXPECT_EQ(tags->date, "1999");
    EXPECT_EQ(tags->comment, "A comment");
    EXPECT_EQ(tags->genre, "Shoegaze");
    EXPECT_EQ(tags->albumArtist, "Various");
    EXPECT_EQ(tags->composer, "A Composer");
    EXPECT_EQ(tags->copyright, "(c) 1999");
    EXPECT_EQ(tags->trackNumber, 3);
    EXPECT_EQ(tags->trackTotal, 12);
    EXPECT_EQ(tags->discNumber, 1);
    EXPECT_EQ(tags->discTotal, 2);
    EXPECT_FALSE(tags->cover);
}

TEST(ApeTags, OtherNamesOfTheFields) {
    const struct {
        std::vector<std::string> items;
        // A pointer to the member lets one loop check a different field of SourceTags in each row.
        std::string SourceTags::*field;
        std::string value;
    } texts[] = {
        {{Item("AlbumArtist", "Various")}, &SourceTags::albumArtist, "Various"},
        {{Item("ALBUMARTIST", "Various")}, &SourceTags::albumArtist, "Various"},
        {{Item("Date", "2001-05-12")}, &SourceTags::date, "2001-05-12"},
        {{Item("Year", ""), Item("Date", "2001")}, &SourceTags::date, "2001"},  // an empty value gives way
        {{Item("Year", "1999"), Item("Date", "2001")}, &SourceTags::date, "1999"},
        {{Item("tItLe", "Mixed case")}, &SourceTags::title, "Mixed case"},
    };
    for (const auto& c : texts) {
        const std::optional<SourceTags> tags = Read(kAudio + Tag(c.items));
        ASSERT_TRUE(tags) << c.value;
        EXPECT_EQ((*tags).*c.field, c.value);
    }
    const struct {
        std::vector<std::string> items;
        int32_t track, trackTotal, disc, discTotal;
    } numbers[] = {
        {{Item("Track", "7")}, 7, 0, 0, 0},
        {{Item("Track", "7"), Item("TotalTracks", "9")}, 7, 9, 0, 0},
        {{Item("Track", "7/8"), Item("TRACKTOTAL", "9")}, 7, 9, 0, 0},  // the total given apart wins
        {{Item("Disc", "2"), Item("DiscTotal", "3")}, 0, 0, 2, 3},
        {{Item("Disc", "2/4"), Item("TotalDiscs", "5")}, 0, 0, 2, 5},
        {{Item("Track", "A1")}, 0, 0, 0, 0},
    };
    for (const auto& c : numbers) {
        const std::optional<SourceTags> tags = Read(kAudio + Tag(c.items));
        // The row "A1" has neither a track nor a disc to expect. Its tag holds no other field, so
        // the reader must give no tags at all rather than tags with zeros.
        if (c.track == 0 && c.disc == 0) {
            EXPECT_FALSE(tags) << "no field a number";
            continue;
        }
        ASSERT_TRUE(tags);
        EXPECT_EQ(tags->trackNumber, c.track);
        EXPECT_EQ(tags->trackTotal, c.trackTotal);
        EXPECT_EQ(tags->discNumber, c.disc);
        EXPECT_EQ(tags->discTotal, c.discTotal);
    }
}

TEST(ApeTags, SeveralValuesOfAnItemAreJoined) {
    // The length 15 takes in the literal's own closing zero, so the value splits into "One",
    // "Two", "", "Three" and "". The empty ones must leave no stray "; " behind. "Rock" with a
    // zero after it is likewise one value.
    const std::optional<SourceTags> tags =
        Read(kAudio + Tag({Item("Artist", std::string("One\0Two\0\0Three", 15)), Item("Genre", std::string("Rock\0", 5)),
                           Item("Title", "Ünïcödé ✓")}));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->artist, "One; Two; Three");
    EXPECT_EQ(tags->genre, "Rock");
    EXPECT_EQ(tags->title, "Ünïcödé ✓");
    // APEv1 wrote Latin-1 where it was not ASCII: read so, never invalid UTF-8.
    const std::optional<SourceTags> latin = Read(kAudio + Tag({Item("Title", "Caf\xE9")}, false, 1000));
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->title, "Café");
}

// The lengths are given because the last piece begins with a zero, at which a plain literal would
// end. That zero, inside the image, also shows that the file name ends at the first zero of the
// value and the image is not cut at a later one.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, '\x01') + std::string("\0\xFF\xD9", 3);
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(50, '\x02');

TEST(ApeTags, CoverArtIsTheImageAfterItsFileName) {
    const std::optional<SourceTags> front =
        Read(kAudio + Tag({Item("Title", "T"), Item("Cover Art (Front)", "cover.jpg" + std::string(1, '\0') + kJpeg, kBinary)}));
    ASSERT_TRUE(front && front->cover);
    EXPECT_EQ(front->cover->mimeType, "image/jpeg");
    // Picture types are numbered as in ID3v2: 3 is the front cover, 4 the back.
    EXPECT_EQ(front->cover->pictureType, 3);
    EXPECT_EQ(front->cover->bytes, kJpeg);

    // The front cover wins over one that came first; others keep their types.
    const std::optional<SourceTags> both =
        Read(kAudio + Tag({Item("Cover Art (Back)", std::string("b.png\0", 6) + kPng, kBinary),
                           Item("COVER ART (FRONT)", std::string("f.jpg\0", 6) + kJpeg, kBinary)}));
    ASSERT_TRUE(both && both->cover);
    EXPECT_EQ(both->cover->pictureType, 3);
    EXPECT_EQ(both->cover->bytes, kJpeg);
    const std::optional<SourceTags> back = Read(kAudio + Tag({Item("Cover Art (Back)", std::string("b.png\0", 6) + kPng, kBinary)}));
    ASSERT_TRUE(back && back->cover);
    EXPECT_EQ(back->cover->pictureType, 4);
    EXPECT_EQ(back->cover->mimeType, "image/png");
    EXPECT_EQ(back->cover->bytes, kPng);

    // Left out: an image of no type told by its bytes, one without its file
    // name's end, a text item of that key, another binary item.
    for (const std::string& item : {Item("Cover Art (Front)", std::string("a.tif\0", 6) + "II*\0data", kBinary),
                                    Item("Cover Art (Front)", "no end of the name" + kJpeg, kBinary),
                                    Item("Cover Art (Front)", "cover.jpg", 0),
                                    Item("Cover Art (Sleeve)", std::string("f.jpg\0", 6) + kJpeg, kBinary),
                                    Item("Lyrics", std::string("f.jpg\0", 6) + kJpeg, kBinary)}) {
        // The title keeps the tag from being empty, so the missing cover is seen on tags that were
        // read and not on a failed read.
        const std::optional<SourceTags> tags = Read(kAudio + Tag({Item("Title", "T"), item}));
        ASSERT_TRUE(tags);
        EXPECT_FALSE(tags->cover) << item;
    }
}

TEST(ApeTags, ACoverOverTheLimitIsLeftOutAndTheTextsStillRead) {
    // Three bytes over kLargestPicture, with a valid JPEG start, so its size is the reason to
    // leave it out.
    const std::string huge = std::string("\xFF\xD8\xFF", 3) + std::string(kLargestPicture, '\0');
    // The cover comes before the title: the reader has to step over the large value by its size to
    // reach the item after it.
    const std::optional<SourceTags> tags =
        Read(kAudio + Tag({Item("Cover Art (Front)", std::string("big.jpg\0", 8) + huge, kBinary), Item("Title", "After")}));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->title, "After");
    EXPECT_FALSE(tags->cover);
}

TEST(ApeTags, TheTagIsFoundWhereverItMayLie) {
    const std::string tag = Tag({Item("Title", "APE title")});
    const std::string lyrics = "LYRICSBEGININD0000210LYR00005Words";
    // The six digits give the block's length from LYRICSBEGIN up to the digits, leaving out the
    // digits and the closing mark. The assertion below keeps 000034 true if the lyrics are edited.
    const std::string lyrics3 = lyrics + "000034LYRICS200";
    ASSERT_EQ(lyrics.size(), 34u);
    // In the last case the comment's value is 3 + 93 = 96 bytes and the footer after it 32, which
    // puts its "TAG" exactly 128 bytes before the end, where an ID3v1 tag would start. Changing
    // the 93 would make the case prove nothing.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"at the end", kAudio + tag},
        {"with its header", kAudio + Tag({Item("Title", "APE title")}, true)},
        {"before an ID3v1 tag", kAudio + tag + Id3v1("", "", 0, 255)},
        {"before a Lyrics3v2 block and an ID3v1 tag", kAudio + tag + lyrics3 + Id3v1("", "", 0, 255)},
        {"APEv1", kAudio + Tag({Item("Title", "APE title")}, false, 1000)},
        {"its header at the start", Frame(Item("Title", "APE title").size(), 1, kHasHeader | kIsHeader) +
                                        Item("Title", "APE title") + kAudio},
        // A footer at the very end: "TAG" 128 bytes before the end, inside its items, is no ID3v1 tag.
        {"an item holding TAG near the end", kAudio + Tag({Item("Title", "APE title"), Item("Comment", "TAG" + std::string(93, 'x'))})},
    };
    for (const auto& c : cases) {
        const std::optional<SourceTags> tags = Read(c.bytes);
        ASSERT_TRUE(tags) << c.name;
        EXPECT_EQ(tags->title, "APE title") << c.name;
    }
}

TEST(ApeTags, Id3TagsFillWhatTheApeTagLacks) {
    const std::string v2 = Id3v2({{"TIT2", "V2 title"}, {"TALB", "V2 album"}, {"TCOM", "V2 composer"}});
    // Genre 17 is Rock in the ID3v1 list. The title stands in all three tags and the album in both
    // ID3 tags, so the checks show the order of preference as well as the filling.
    const std::string v1 = Id3v1("V1 title", "V1 album", 9, 17);
    const std::optional<SourceTags> all = Read(v2 + kAudio + Tag({Item("Title", "APE title")}) + v1);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->title, "APE title");       // the APE tag's own
    EXPECT_EQ(all->album, "V2 album");        // then the ID3v2 tag's
    EXPECT_EQ(all->composer, "V2 composer");
    EXPECT_EQ(all->trackNumber, 9);           // then the ID3v1 tag's
    EXPECT_EQ(all->genre, "Rock");
    EXPECT_EQ(all->date, "1999");

    // Without an APE tag: the ID3 tags alone.
    const std::optional<SourceTags> onlyV1 = Read(kAudio + v1);
    ASSERT_TRUE(onlyV1);
    EXPECT_EQ(onlyV1->title, "V1 title");
    const std::optional<SourceTags> onlyV2 = Read(v2 + kAudio);
    ASSERT_TRUE(onlyV2);
    EXPECT_EQ(onlyV2->title, "V2 title");
    EXPECT_FALSE(Read(kAudio));
}

TEST(ApeTags, DamagedTagsGiveNothingOrTheItemsThatWereWhole) {
    const std::string title = Item("Title", "Whole");
    // The claimed size is that of the items alone, as Frame adds the footer's 32 bytes. It is free
    // to differ from what is really there.
    const auto withFooter = [](const std::string& items, std::size_t claimedSize, std::size_t count, uint32_t version = 2000) {
        return kAudio + items + Frame(claimedSize, count, 0, version);
    };
    // Nothing: sizes past the file's start, smaller than the footer, over
    // the limit; an unknown version; a footer cut short.
    EXPECT_FALSE(Read(withFooter(title, kAudio.size() + title.size() + 1, 1)));
    // Laid out by hand because Frame would add 32 to the size. The 12 zeros stand for the flags
    // and the 8 reserved bytes, so the footer is still 32 bytes long and its size of 31 is the
    // fault.
    EXPECT_FALSE(Read(kAudio + title + "APETAGEX" + Little(2000, 4) + Little(31, 4) + Little(1, 4) + std::string(12, '\0')));
    EXPECT_FALSE(Read(withFooter(title, (32u << 20) + 1, 1)));
    EXPECT_FALSE(Read(withFooter(title, title.size(), 1, 3000)));
    // Keeps 20 of the footer's 32 bytes, so "APETAGEX" is there but not at its place from the end.
    EXPECT_FALSE(Read((kAudio + Tag({title})).substr(0, kAudio.size() + title.size() + 20)));
    // A well-formed tag without items, then one whose single item is a link: neither has a field
    // to give.
    EXPECT_FALSE(Read(kAudio + Tag({})));
    EXPECT_FALSE(Read(kAudio + Tag({Item("Website", "http://example.com/", kLink)})));

    // The items before a damaged one count.
    const struct {
        const char* name;
        std::string items;
        std::size_t count;
    } cases[] = {
        {"a value past the tag's end", title + Little(1000, 4) + Little(0, 4) + "Artist" + '\0' + "short", 2},
        {"a key that is not ASCII", title + Item("Art\x01st", "Name") + Item("Album", "Lost"), 3},
        {"a key without its end", title + Little(4, 4) + Little(0, 4) + std::string(300, 'K'), 2},
        {"an empty key", title + Item("", "Name"), 2},
        {"more items counted than there are", title, 1000},
        {"fewer items counted than there are", title + Item("Artist", "Not counted"), 1},
    };
    // The whole title comes first in each case and must survive. "Lost" stands after a bad key and
    // must not be read: the reader stops at the damage instead of looking for the next item. The
    // count binds too: "Not counted" lies within the tag's size but beyond its count of 1.
    for (const auto& c : cases) {
        const std::optional<SourceTags> tags = Read(withFooter(c.items, c.items.size(), c.count));
        ASSERT_TRUE(tags) << c.name;
        EXPECT_EQ(tags->title, "Whole") << c.name;
        EXPECT_EQ(tags->artist, "") << c.name;
        EXPECT_EQ(tags->album, "") << c.name;
    }
}

}  // namespace
