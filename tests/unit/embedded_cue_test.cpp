// The cue sheet an image holds, over files laid out as their formats lay
// them out: FLAC's CUESHEET comment and block, the APEv2 item of WavPack and
// Monkey's Audio, and the blocks that are no sheet.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "queue/cue_sheet.h"
#include "tags/embedded_cue.h"

namespace {

// Builds small audio files in memory, hands them to ReadEmbeddedCueSheet and compares the sheet
// text that comes back, or its absence. Little and Big write the integers, StreamInfo,
// VorbisComment and CueBlock make the bodies of metadata blocks, and Flac frames those bodies into
// a stream; ApeTag makes the tag that ends the WavPack and Monkey's Audio cases. The bytes pass
// through SheetOf, which gives the reader the content and its length. A refusal case changes one
// thing in input that otherwise reads well, so the builders must stay exact or a case would be
// refused for the wrong reason.
std::string Little(uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string Big(uint64_t value, int width) {
    std::string bytes;
    for (int i = width - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// STREAMINFO: block and frame sizes, the rate (20 bits), channels, bits and
// length (44 bits), the MD5.
std::string StreamInfo(uint32_t rate) {
    // The body is 2 + 2 + 3 + 3 + 8 + 16 = 34 bytes. In the 8-byte field the rate takes the top 20
    // bits; channels and bits per sample are stored less one, so 1 means stereo and 15 means 16
    // bits. The low 36 bits, the length, stay 0 for unknown.
    return Big(4096, 2) + Big(4096, 2) + Big(0, 3) + Big(0, 3) + Big((uint64_t{rate} << 44) | (uint64_t{1} << 41) | (uint64_t{15} << 36), 8) +
           std::string(16, '\0');
}

// "fLaC" and its metadata blocks (type, body), the last one marked, then audio.
std::string Flac(const std::vector<std::pair<int, std::string>>& blocks) {
    std::string bytes = "fLaC";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const bool last = i + 1 == blocks.size();
        // The top bit of the first byte marks the last block and the low seven bits are the type:
        // a final comment block starts with 0x84. The 3-byte length is taken from the body, so a
        // body cut short still has a matching header.
        bytes += static_cast<char>((last ? 0x80 : 0) | blocks[i].first) + Big(blocks[i].second.size(), 3) + blocks[i].second;
    }
    // The space after \xF8 ends the hex escape; without it the a of audio would be read as another
    // hex digit.
    return bytes + "\xFF\xF8 audio";
}

std::string VorbisComment(const std::vector<std::string>& lines) {
    // Lengths here are little-endian, unlike the big-endian numbers in the rest of a FLAC file.
    // The leading 6 is the length of "vendor" and must change with it.
    std::string bytes = Little(6, 4) + "vendor" + Little(lines.size(), 4);
    for (const std::string& line : lines) bytes += Little(line.size(), 4) + line;
    return bytes;
}

struct IndexPoint {
    uint64_t offset = 0;  // samples from the track's offset
    int number = 1;
};
// The defaults give a track one index point, number 1 at its own start, so {0, 1} is a complete
// audio track. Passing {} for the indexes gives a track with none, as the lead-out needs.
struct BlockTrack {
    BlockTrack(uint64_t offset, int number, std::vector<IndexPoint> indexes = {{0, 1}}, std::string isrc = "",
               uint8_t flags = 0)
        : offset(offset), number(number), indexes(std::move(indexes)), isrc(std::move(isrc)), flags(flags) {}
    uint64_t offset;  // samples
    int number;
    std::vector<IndexPoint> indexes;
    std::string isrc;
    uint8_t flags;  // 0x80 non-audio, 0x40 pre-emphasis
};

// A CUESHEET block: the catalog number, lead-in, CD flag, the tracks with their index points.
std::string CueBlock(const std::string& catalog, const std::vector<BlockTrack>& tracks) {
    // The fixed part is 128 + 8 + 1 + 258 + 1 = 396 bytes. The catalog may have at most 128
    // characters, since a longer one would wrap the unsigned padding count.
    std::string bytes = catalog + std::string(128 - catalog.size(), '\0') + Big(88200, 8) + '\x80' +
                        std::string(258, '\0') + static_cast<char>(tracks.size());
    for (const BlockTrack& track : tracks) {
        // A track takes 8 + 1 + 12 + 1 + 13 + 1 = 36 bytes, then 12 for each index point. The ISRC
        // is padded to 12 bytes and must not be longer.
        bytes += Big(track.offset, 8) + static_cast<char>(track.number) + track.isrc +
                 std::string(12 - track.isrc.size(), '\0') + static_cast<char>(track.flags) + std::string(13, '\0') +
                 static_cast<char>(track.indexes.size());
        for (const IndexPoint& index : track.indexes)
            bytes += Big(index.offset, 8) + static_cast<char>(index.number) + std::string(3, '\0');
    }
    return bytes;
}

std::optional<std::string> SheetOf(const std::string& file) {
    return ReadEmbeddedCueSheet(MemoryByteReader(file), static_cast<int64_t>(file.size()));
}

// 588 samples make a CD frame at 44.1 kHz.
constexpr uint64_t kFrame = 588;
// The lead-out closes a block's track list: number 170, no index points, here at 600 seconds.
// Tests whose tracks begin before that can share it.
const BlockTrack kLeadOut{kFrame * 75 * 600, 170, {}};

const std::string kSheetText = "FILE \"Album.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n";

TEST(EmbeddedCue, TheFlacCommentIsTheSheetByItsNameInAnyCase) {
    for (const char* name : {"CUESHEET=", "cuesheet=", "CueSheet="}) {
        const std::string file = Flac({{0, StreamInfo(44100)}, {4, VorbisComment({"TITLE=Album", name + kSheetText})}});
        EXPECT_EQ(SheetOf(file), kSheetText) << name;
    }
}

TEST(EmbeddedCue, TheCommentWinsOverTheBlockAndAnEmptyOneLeavesIt) {
    const std::string block = CueBlock("", {{0, 1}, kLeadOut});
    // The block comes first in the file, so a reader that took whichever it met first would fail
    // here.
    EXPECT_EQ(SheetOf(Flac({{0, StreamInfo(44100)}, {5, block}, {4, VorbisComment({"CUESHEET=" + kSheetText})}})),
              kSheetText);
    // A comment with a name but no text must not hide the block, so the sheet is now the one made
    // from it.
    const std::optional<std::string> fromBlock =
        SheetOf(Flac({{0, StreamInfo(44100)}, {5, block}, {4, VorbisComment({"CUESHEET="})}}));
    ASSERT_TRUE(fromBlock);
    EXPECT_NE(fromBlock->find("TRACK 01 AUDIO"), std::string::npos) << *fromBlock;
}

TEST(EmbeddedCue, TheBlockIsWrittenOutAsASheet) {
    // Offsets are in samples and index offsets count from their track's start. Track 2 begins 200
    // s and 17 frames in, which is 03:20:17; its index 1 lies 150 frames, or 2 s, later, at
    // 03:22:17. Track 3 begins at 500 s, which is 08:20:00. The lead-out gets no TRACK line.
    const std::string block = CueBlock("0724384960650", {
        {0, 1, {{0, 1}}},
        {kFrame * (75 * 200 + 17), 2, {{0, 0}, {kFrame * 150, 1}}, "USRC17607839", 0x40},
        {kFrame * 75 * 500, 3, {{0, 1}}, "", 0x80},
        kLeadOut,
    });
    const std::optional<std::string> sheet = SheetOf(Flac({{0, StreamInfo(44100)}, {5, block}}));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(*sheet,
              "CATALOG 0724384960650\r\n"
              "FILE \"image\" WAVE\r\n"
              "  TRACK 01 AUDIO\r\n"
              "    INDEX 01 00:00:00\r\n"
              "  TRACK 02 AUDIO\r\n"
              "    FLAGS PRE\r\n"
              "    ISRC USRC17607839\r\n"
              "    INDEX 00 03:20:17\r\n"
              "    INDEX 01 03:22:17\r\n"
              "  TRACK 03 MODE1/2352\r\n"
              "    INDEX 01 08:20:00\r\n");

    // The sheet's own reader takes it, each index where the block put it.
    const auto parsed = ParseCueSheet(*sheet);
    ASSERT_TRUE(std::holds_alternative<CueSheet>(parsed));
    const CueSheet& read = std::get<CueSheet>(parsed);
    // The size is asserted first because the lines below index into the tracks.
    ASSERT_EQ(read.tracks.size(), 3u);
    // Parsed index times count CD frames from the start of the file: 202 s and 17 frames make
    // 15167.
    EXPECT_EQ(read.tracks[1].indexes[1].frames, 75u * 202 + 17);
    EXPECT_EQ(read.tracks[1].isrc, "USRC17607839");
    EXPECT_FALSE(read.tracks[2].audio);
}

TEST(EmbeddedCue, IndexTimesFollowTheStreamRate) {
    struct Case {
        uint32_t rate;
        uint64_t samples;
        const char* time;
    };
    // A CD frame is a 75th of a second, so it is 588 samples at 44100 Hz and 640 at 48000 Hz.
    // Minutes are not wrapped into hours, and may pass 99: the third case is 100 minutes and 74
    // frames.
    for (const Case& c : std::initializer_list<Case>{{44100, 588, "00:00:01"},
                                                     {44100, 44100, "00:01:00"},
                                                     {44100, 44100 * 60 * 100 + 588 * 74, "100:00:74"},
                                                     {48000, 640, "00:00:01"},
                                                     {96000, 96000 * 61, "01:01:00"}}) {
        const std::string block = CueBlock("", {{c.samples, 1}, {c.samples + c.rate, 170, {}}});
        const std::optional<std::string> sheet = SheetOf(Flac({{0, StreamInfo(c.rate)}, {5, block}}));
        ASSERT_TRUE(sheet) << c.rate << " " << c.samples;
        // The label before the time and the line end after it make the match cover the whole time,
        // so 100:00:74 cannot pass as part of a longer number.
        EXPECT_NE(sheet->find(std::string("INDEX 01 ") + c.time + "\r\n"), std::string::npos) << *sheet;
    }
}

TEST(EmbeddedCue, ACatalogNumberOfZerosOrNoneIsLeftOut) {
    for (const char* catalog : {"", "0000000000000"}) {
        const std::optional<std::string> sheet =
            SheetOf(Flac({{0, StreamInfo(44100)}, {5, CueBlock(catalog, {{0, 1}, kLeadOut})}}));
        ASSERT_TRUE(sheet) << catalog;
        EXPECT_EQ(sheet->find("CATALOG"), std::string::npos) << *sheet;
    }
}

TEST(EmbeddedCue, BlocksThatHoldNoSheetGiveNothing) {
    const std::string good = CueBlock("", {{0, 1}, kLeadOut});
    struct Case {
        const char* what;
        std::string file;
    };
    // Each offset that is not the point of its case stays on a frame boundary: kFrame << 40 is a
    // multiple of 588, so its size alone is at issue. Cutting the last byte of the good block
    // leaves the lead-out with 35 of its 36 bytes while the track count still says 2.
    const Case cases[] = {
        {"an offset within a CD frame", Flac({{0, StreamInfo(44100)}, {5, CueBlock("", {{kFrame + 1, 1}, kLeadOut})}})},
        {"an index within a CD frame",
         Flac({{0, StreamInfo(44100)}, {5, CueBlock("", {{0, 1, {{0, 0}, {100, 1}}}, kLeadOut})}})},
        {"track 0", Flac({{0, StreamInfo(44100)}, {5, CueBlock("", {{0, 0}, kLeadOut})}})},
        {"track 100", Flac({{0, StreamInfo(44100)}, {5, CueBlock("", {{0, 100}, kLeadOut})}})},
        {"index 100", Flac({{0, StreamInfo(44100)}, {5, CueBlock("", {{0, 1, {{0, 100}}}, kLeadOut})}})},
        {"a track without index points", Flac({{0, StreamInfo(44100)}, {5, CueBlock("", {{0, 1, {}}, kLeadOut})}})},
        {"the lead-out alone", Flac({{0, StreamInfo(44100)}, {5, CueBlock("", {kLeadOut})}})},
        {"an offset past any disc", Flac({{0, StreamInfo(44100)}, {5, CueBlock("", {{kFrame << 40, 1}, kLeadOut})}})},
        {"a track count past the block", Flac({{0, StreamInfo(44100)}, {5, good.substr(0, good.size() - 1)}})},
        {"no STREAMINFO", Flac({{5, good}})},
        {"a rate of 0", Flac({{0, StreamInfo(0)}, {5, good}})},
        {"a STREAMINFO of another size", Flac({{0, StreamInfo(44100) + "x"}, {5, good}})},
        {"no FLAC stream", "fLaX" + Flac({{0, StreamInfo(44100)}, {5, good}}).substr(4)},
        {"neither comment nor block", Flac({{0, StreamInfo(44100)}, {4, VorbisComment({"TITLE=Album"})}})},
    };
    // If the good block were refused as well, the refusals below would prove nothing.
    ASSERT_TRUE(SheetOf(Flac({{0, StreamInfo(44100)}, {5, good}}))) << "the good block the cases spoil";
    for (const Case& c : cases) EXPECT_EQ(SheetOf(c.file), std::nullopt) << c.what;
}

// The APEv2 tag at a file's end: the items, then the footer.
std::string ApeTag(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string body;
    // An item is the value's length, four bytes of flags, the key, a zero byte that ends it, then
    // the value, which has no terminator.
    for (const auto& [key, value] : items) body += Little(value.size(), 4) + Little(0, 4) + key + '\0' + value;
    // The footer is 8 + 4 + 4 + 4 + 4 + 8 = 32 bytes. The size it states covers the items and the
    // footer itself, hence the + 32.
    return body + "APETAGEX" + Little(2000, 4) + Little(body.size() + 32, 4) + Little(items.size(), 4) +
           Little(0, 4) + std::string(8, '\0');
}

TEST(EmbeddedCue, WavPackAndMonkeysAudioHoldItInTheirApeTag) {
    for (const char* start : {"wvpk", "MAC "}) {
        for (const char* key : {"Cuesheet", "CUESHEET", "cuesheet"}) {
            const std::string file = start + std::string(200, '\x5A') + ApeTag({{"Title", "Album"}, {key, kSheetText}});
            EXPECT_EQ(SheetOf(file), kSheetText) << start << " " << key;
        }
        // The same tag without a cue sheet item must give nothing, so the tag's presence alone is
        // not enough.
        EXPECT_EQ(SheetOf(start + std::string(200, '\x5A') + ApeTag({{"Title", "Album"}})), std::nullopt) << start;
    }
    // Another format's APE tag holds no image's sheet.
    EXPECT_EQ(SheetOf("TTA1" + std::string(200, '\x5A') + ApeTag({{"Cuesheet", kSheetText}})), std::nullopt);
}

}  // namespace
