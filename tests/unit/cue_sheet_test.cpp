// Cue sheets as rippers write them: the text's encodings, the commands the
// parser reads and the sheets it refuses, where each track begins and ends
// in the image's files (the sample ranges worked out by hand), the tracks'
// tags and their rows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "queue/cue_sheet.h"
#include "queue/cue_tracks.h"

namespace {

using ::testing::HasSubstr;

// ---- Helpers -----------------------------------------------------------------------------

CueSheet Parsed(const std::string& text) {
    // The parser answers with either a sheet or an error, and never throws the refusal at the
    // caller; the variant has to be asked which one it holds.
    std::variant<CueSheet, CueError> parsed = ParseCueSheet(text);
    // ADD_FAILURE marks the test as failed but does not leave the function, so an empty sheet is
    // returned and the caller runs on. That is why the tests assert the sizes before they index
    // into tracks or files.
    if (const CueError* error = std::get_if<CueError>(&parsed)) {
        ADD_FAILURE() << "refused at line " << error->line << ": " << error->reason;
        return {};
    }
    return std::get<CueSheet>(std::move(parsed));
}

// The reverse of Parsed: a sheet that parses is the failure here. It is recorded even if the
// caller's own checks would happen to pass on the default error.
CueError ParseError(const std::string& text) {
    std::variant<CueSheet, CueError> parsed = ParseCueSheet(text);
    if (const CueError* error = std::get_if<CueError>(&parsed)) return *error;
    ADD_FAILURE() << "the sheet was taken";
    return {};
}

// A file of the given rate and length, in stereo.
CueFileFacts FileOf(const std::string& path, int32_t rate, uint64_t frames, int32_t channels = 2) {
    return CueFileFacts{path, rate, channels, frames};
}

// The 3-minute image at 44.1 kHz that most sheets below describe.
const CueFileFacts kImage = FileOf("Album.flac", 44100, 180 * 44100);

// Runs both stages, the parser and then the layout. The facts are matched to the FILE lines by
// position: facts[0] describes the first FILE, facts[1] the second.
std::vector<CueTrack> Tracks(const std::string& text, const std::vector<CueFileFacts>& facts) {
    std::variant<std::vector<CueTrack>, CueError> tracks = CueTracksOf(Parsed(text), facts);
    if (const CueError* error = std::get_if<CueError>(&tracks)) {
        ADD_FAILURE() << "refused at line " << error->line << ": " << error->reason;
        return {};
    }
    return std::get<std::vector<CueTrack>>(std::move(tracks));
}

// Expects the refusal from the second stage. The text must still parse, since Parsed records a
// failure of its own otherwise, so a syntax error cannot pass for a layout error.
CueError TracksError(const std::string& text, const std::vector<CueFileFacts>& facts) {
    std::variant<std::vector<CueTrack>, CueError> tracks = CueTracksOf(Parsed(text), facts);
    if (const CueError* error = std::get_if<CueError>(&tracks)) return *error;
    ADD_FAILURE() << "the sheet's tracks were taken";
    return {};
}

// A track's number and pieces, as "01: 0 [0, 2734200) | 1 [0, 88200)".
std::string Layout(const CueTrack& track) {
    // Numbers below 10 get a leading zero, so track 0, the hidden one, reads "00:".
    std::string text = (track.number < 10 ? "0" : "") + std::to_string(track.number) + ":";
    for (std::size_t i = 0; i < track.pieces.size(); ++i) {
        // piece.file is the position of the file in the sheet's FILE order, and the range is
        // half-open: a piece that ends at 2734200 and one that starts there share no sample.
        const CuePiece& piece = track.pieces[i];
        text += (i ? " | " : " ") + std::to_string(piece.file) + " [" + std::to_string(piece.first) + ", " +
                std::to_string(piece.end) + ")";
    }
    return text;
}

// Whole lists are compared as text, so that a mismatch prints readable ranges instead of raw
// structures.
std::vector<std::string> Layouts(const std::vector<CueTrack>& tracks) {
    std::vector<std::string> layouts;
    for (const CueTrack& track : tracks) layouts.push_back(Layout(track));
    return layouts;
}

// UTF-8 as UTF-16 bytes in either order, with or without a byte-order mark
// (the texts below lie in the Basic Multilingual Plane but for the odd surrogate).
std::string Utf16(const std::u16string& text, bool big, bool mark) {
    // The mark is U+FEFF in the byte order of the text: FE FF for big-endian, FF FE for
    // little-endian.
    std::string bytes = mark ? (big ? "\xFE\xFF" : "\xFF\xFE") : "";
    // Works on single 16-bit units and does not check pairs, which lets the tests below write
    // surrogates that stand alone.
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += big ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// A stand-in for the system's code page: ASCII as it is, and the few
// characters of a table; nothing for any other byte.
AnsiToUtf8 CodePage(std::map<std::string, std::string> table) {
    // The table is captured by value, because the returned function outlives the parameter.
    return [table](std::string_view bytes) -> std::optional<std::string> {
        std::string text;
        for (std::size_t at = 0; at < bytes.size();) {
            // The cast is needed where char is signed: 0xCF would be negative there, pass as less
            // than 0x80 and be copied as if it were ASCII.
            if (static_cast<unsigned char>(bytes[at]) < 0x80) {
                text += bytes[at++];
                continue;
            }
            bool found = false;
            for (const auto& [encoded, utf8] : table) {
                // Compares a whole encoded character at the current place, as an entry may be two
                // bytes long; the position then moves on by the entry's full length so that its
                // second byte is not read as a character.
                if (bytes.substr(at).starts_with(encoded)) {
                    text += utf8;
                    at += encoded.size();
                    found = true;
                    break;
                }
            }
            // One unknown byte refuses the whole text, and nothing of what was converted so far is
            // returned.
            if (!found) return std::nullopt;
        }
        return text;
    };
}

// Just the six letters of the test word, so any other byte from 0x80 up, such as 0x98, is refused.
const AnsiToUtf8 kWindows1251 = CodePage({{"\xCF", "П"}, {"\xF0", "р"}, {"\xE8", "и"}, {"\xE2", "в"},
                                          {"\xE5", "е"}, {"\xF2", "т"}});
// Two of these entries begin with 0x96, so the first byte alone does not decide the character.
const AnsiToUtf8 kShiftJis = CodePage({{"\x96\xE9", "夜"}, {"\x96\xBE", "明"}, {"\x82\xAF", "け"}});
// For texts that must not go through the code page at all.
const AnsiToUtf8 kNoCodePage = [](std::string_view) -> std::optional<std::string> {
    // Makes the call itself the failure, whatever the decoder does with the refusal that follows.
    ADD_FAILURE() << "the code page was asked";
    return std::nullopt;
};

// ---- The text's encoding -----------------------------------------------------------------

TEST(CueText, ByteOrderMarkElseUtf8ElseTheCodePage) {
    // Cyrillic letters take two bytes in UTF-8 and lie above U+00FF, so a wrong guess at the
    // encoding or the byte order cannot give this text by chance.
    const std::string title = "TITLE \"Привет\"\r\n";
    // The cases follow the order of the decision. The UTF-16 texts without a mark must be
    // recognised before the code page is tried, or kNoCodePage fails them. The Windows-1251 bytes
    // reach the code page because they are not UTF-8: 0xCF opens a two-byte sequence there, and
    // 0xF0 cannot continue it.
    const struct {
        const char* name;
        std::string bytes;
        AnsiToUtf8 ansi;
        std::string text;
    } cases[] = {
        {"UTF-8 without a mark", title, kNoCodePage, title},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + title, kNoCodePage, title},
        {"UTF-16 LE with a mark", Utf16(u"TITLE \"Привет\"\r\n", false, true), kNoCodePage, title},
        {"UTF-16 BE with a mark", Utf16(u"TITLE \"Привет\"\r\n", true, true), kNoCodePage, title},
        {"UTF-16 LE without a mark", Utf16(u"TITLE \"Привет\"\r\n", false, false), kNoCodePage, title},
        {"UTF-16 BE without a mark", Utf16(u"TITLE \"Привет\"\r\n", true, false), kNoCodePage, title},
        {"Windows-1251", "TITLE \"\xCF\xF0\xE8\xE2\xE5\xF2\"\r\n", kWindows1251, title},
        {"Shift-JIS", "TITLE \"\x96\xE9\x96\xBE\x82\xAF\"", kShiftJis, "TITLE \"夜明け\""},
        {"a mark alone", "\xEF\xBB\xBF", kNoCodePage, ""},
        {"nothing", "", kNoCodePage, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is an optional, so a refusal compares unequal to every text, the empty one
        // included: a sheet with nothing in it is decoded, not refused.
        EXPECT_EQ(DecodeCueText(c.bytes, CueOrigin::SheetFile, c.ansi), c.text);
    }
}

// Once a mark has settled the encoding, damage is replaced character by character and the code
// page is not tried. The split literals are deliberate: a hex escape takes in all hex digits that
// follow, so B or A written directly after it would become part of the number.
TEST(CueText, WhatCannotBeACharacterBecomesTheReplacementCharacter) {
    // An odd last byte is half a UTF-16 unit and gives one replacement character. After a mark
    // alone, the single "A" is such a half as well and must not come out as a letter.
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"a lone high surrogate", Utf16(u"A\xD800" u"B", false, true), "A\uFFFDB"},
        {"a lone low surrogate", Utf16(u"A\xDC00" u"B", true, true), "A\uFFFDB"},
        {"a pair stays one character", Utf16(u"A\xD83C\xDFB5", false, true), "A\U0001F3B5"},
        {"an odd last byte", Utf16(u"AB", false, true) + "C", "AB\uFFFD"},
        {"a mark alone, odd", "\xFF\xFE" "A", "\uFFFD"},
        {"malformed UTF-8 after a UTF-8 mark", "\xEF\xBB\xBF" "A\xC0" "B", "A\uFFFDB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeCueText(c.bytes, CueOrigin::SheetFile, kNoCodePage), c.text);
    }
}

// The origin decides, not the bytes: 0xE9 before a quote is not UTF-8 and would send a sheet file
// to the code page, while in a comment it is replaced.
TEST(CueText, ASheetInAFlacCommentIsUtf8Always) {
    // Bytes the code page would read otherwise: a FLAC comment never goes through it.
    EXPECT_EQ(DecodeCueText("TITLE \"Caf\xE9\"", CueOrigin::FlacComment, kNoCodePage), "TITLE \"Caf\uFFFD\"");
    EXPECT_EQ(DecodeCueText("TITLE \"Café\"", CueOrigin::FlacComment, kNoCodePage), "TITLE \"Café\"");
    // The mark is still removed here, as it would otherwise stick to the first command and make it
    // unknown.
    EXPECT_EQ(DecodeCueText("\xEF\xBB\xBFTITLE", CueOrigin::FlacComment, kNoCodePage), "TITLE");
}

// Refusal is nullopt, which callers can tell from a sheet that decodes to no text.
TEST(CueText, RefusedWhereTheCodePageRefusesOrTheSheetIsTooLarge) {
    // A byte the code page has no character for.
    EXPECT_EQ(DecodeCueText("TITLE \"\x98\xCF\"", CueOrigin::SheetFile, kWindows1251), std::nullopt);
    // A converter made without a function to call counts as one that refuses.
    EXPECT_EQ(DecodeCueText("TITLE \"\xCF\"", CueOrigin::SheetFile, AnsiToUtf8()), std::nullopt);
    // The limit is inclusive: one byte more is refused, while exactly kLargestCueSheet bytes are
    // taken. The letters are ASCII, so the decoded size equals the size in bytes.
    EXPECT_EQ(DecodeCueText(std::string(kLargestCueSheet + 1, 'A'), CueOrigin::SheetFile, kNoCodePage), std::nullopt);
    EXPECT_EQ(DecodeCueText(std::string(kLargestCueSheet, 'A'), CueOrigin::SheetFile, kNoCodePage)->size(),
              kLargestCueSheet);
}

// Follows the converted text through the parser and into the tags, for a bare value in the head
// and a quoted one in a track.
TEST(CueText, ACodePageSheetGivesItsTagsInUtf8) {
    const std::optional<std::string> text =
        DecodeCueText("PERFORMER \xCF\xF0\xE8\xE2\xE5\xF2\r\nFILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                      "    TITLE \"\x96\xE9\"\r\n    INDEX 01 00:00:00\r\n",
                      CueOrigin::SheetFile, CodePage({{"\xCF", "П"}, {"\xF0", "р"}, {"\xE8", "и"}, {"\xE2", "в"},
                                                      {"\xE5", "е"}, {"\xF2", "т"}, {"\x96\xE9", "夜"}}));
    ASSERT_TRUE(text);
    // kImage stands in for "a.wav", because the facts are taken by position and not by name.
    const std::vector<CueTrack> tracks = Tracks(*text, {kImage});
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].tags.artist, "Привет");
    EXPECT_EQ(tracks[0].tags.title, "夜");
}

// ---- The parser --------------------------------------------------------------------------

constexpr const char* kFullSheet = R"(REM GENRE "Progressive Rock"
REM DATE 1999
REM DISCID 8A0B2C0D
REM COMMENT "ExactAudioCopy v1.6"
REM REPLAYGAIN_ALBUM_GAIN -7.65 dB
CATALOG 0724384260927
PERFORMER "The Band"
TITLE "The Album"
SONGWRITER "Writer"
FILE "The Band - The Album.flac" WAVE
  TRACK 01 AUDIO
    TITLE "First"
    PERFORMER "Guest"
    FLAGS DCP PRE
    ISRC GBAYE9900001
    REM REPLAYGAIN_TRACK_GAIN -6.10 dB
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    TITLE "Second"
    PREGAP 00:02:00
    INDEX 00 01:00:00
    INDEX 01 01:02:00
    POSTGAP 00:01:00
)";

TEST(CueParser, ReadsEveryCommandOfARippersSheet) {
    const CueSheet sheet = Parsed(kFullSheet);
    EXPECT_EQ(sheet.catalog, "0724384260927");
    EXPECT_EQ(sheet.performer, "The Band");
    EXPECT_EQ(sheet.title, "The Album");
    EXPECT_EQ(sheet.songwriter, "Writer");
    // Five and not six: the gain remark after TRACK 01 belongs to that track.
    ASSERT_EQ(sheet.remarks.size(), 5u);
    EXPECT_EQ(sheet.remarks[0].key, "GENRE");
    EXPECT_EQ(sheet.remarks[0].value, "Progressive Rock");
    EXPECT_EQ(sheet.remarks[2].value, "8A0B2C0D");
    EXPECT_EQ(sheet.remarks[4].key, "REPLAYGAIN_ALBUM_GAIN");
    // A remark's value is the whole rest of the line after the key, blanks included.
    EXPECT_EQ(sheet.remarks[4].value, "-7.65 dB");
    ASSERT_EQ(sheet.files.size(), 1u);
    EXPECT_EQ(sheet.files[0].name, "The Band - The Album.flac");
    EXPECT_EQ(sheet.files[0].type, "WAVE");
    EXPECT_EQ(sheet.files[0].line, 10);
    ASSERT_EQ(sheet.tracks.size(), 2u);
    const CueSheetTrack& first = sheet.tracks[0];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.line, 11);
    EXPECT_TRUE(first.audio);
    EXPECT_EQ(first.title, "First");
    EXPECT_EQ(first.performer, "Guest");
    // The flags are kept as the text of the line, not split into single flags.
    EXPECT_EQ(first.flags, "DCP PRE");
    EXPECT_EQ(first.isrc, "GBAYE9900001");
    ASSERT_EQ(first.remarks.size(), 1u);
    EXPECT_EQ(first.remarks[0].key, "REPLAYGAIN_TRACK_GAIN");
    const CueSheetTrack& second = sheet.tracks[1];
    // Gaps are held in frames of 1/75 second: 00:02:00 is 150 and 00:01:00 is 75. They are read
    // here, but the layout gives them no samples.
    EXPECT_EQ(second.pregap, CueFrames{150});
    EXPECT_EQ(second.postgap, CueFrames{75});
    ASSERT_EQ(second.indexes.size(), 2u);
    EXPECT_EQ(second.indexes[0].number, 0);
    // Times become one frame count: 01:00:00 is 60 * 75 = 4500, and 01:02:00 is 4650.
    EXPECT_EQ(second.indexes[0].frames, CueFrames{60 * 75});
    EXPECT_EQ(second.indexes[0].line, 21);
    EXPECT_EQ(second.indexes[1].frames, CueFrames{62 * 75});
}

// One sheet is written with each of the three line ends and must parse the same. It mixes lower
// and mixed case, tabs, runs of blanks and an empty line.
TEST(CueParser, LineEndsLetterCaseAndBlanksDoNotMatter) {
    const std::string lf = "file \"a b.wav\" wave\n\ttrack 01 audio\n\t\ttitle  \"One\"\n  \t index 01 00:00:00\n\n"
                           "  TrAcK 02 Audio\n index   01   01:02:03  \n";
    // Replaces the line ends of the one text, so that the three variants cannot drift apart in
    // anything else.
    const auto replaced = [&lf](const std::string& end) {
        std::string text;
        for (const char c : lf) text += c == '\n' ? end : std::string(1, c);
        return text;
    };
    for (const std::string& end : {std::string("\n"), std::string("\r\n"), std::string("\r")}) {
        // PrintToString shows the line end as an escape; written raw, it would only break the
        // trace message.
        SCOPED_TRACE(testing::PrintToString(end));
        const CueSheet sheet = Parsed(replaced(end));
        ASSERT_EQ(sheet.files.size(), 1u);
        EXPECT_EQ(sheet.files[0].name, "a b.wav");
        // The type was written in lower case and comes back in capitals.
        EXPECT_EQ(sheet.files[0].type, "WAVE");
        ASSERT_EQ(sheet.tracks.size(), 2u);
        EXPECT_EQ(sheet.tracks[0].title, "One");
        EXPECT_TRUE(sheet.tracks[1].audio);
        EXPECT_EQ(sheet.tracks[1].line, 6);  // the blank line counts
        ASSERT_EQ(sheet.tracks[1].indexes.size(), 1u);
        // 01:02:03 is 62 seconds and 3 frames, or 4653 frames.
        EXPECT_EQ(sheet.tracks[1].indexes[0].frames, CueFrames{(62 * 75) + 3});
        // CR LF has to count as one line end; counted as two, this line number would be too high.
        EXPECT_EQ(sheet.tracks[1].indexes[0].line, 7);
    }
}

// Without quotes, the last word of a FILE line is its type and the words before it are the name,
// so "My Album.wav" keeps its blank. A single word is the name, not the type. The sheet has no
// track, which the parser accepts; the layout is what refuses that.
TEST(CueParser, QuotedAndBareValues) {
    const CueSheet sheet = Parsed("TITLE Bare words  \nPERFORMER \"He said \"hi\"\"\nSONGWRITER \"never closed\n"
                                  "FILE My Album.wav WAVE\nFILE \"Other.ape\"\nFILE alone.flac\n");
    EXPECT_EQ(sheet.title, "Bare words");
    EXPECT_EQ(sheet.performer, "He said \"hi\"");  // no escapes: the last quote closes
    EXPECT_EQ(sheet.songwriter, "never closed");
    ASSERT_EQ(sheet.files.size(), 3u);
    EXPECT_EQ(sheet.files[0].name, "My Album.wav");
    EXPECT_EQ(sheet.files[0].type, "WAVE");
    EXPECT_EQ(sheet.files[1].name, "Other.ape");
    // Nothing follows the closing quote, so the type is empty and no default is put in its place.
    EXPECT_EQ(sheet.files[1].type, "");
    EXPECT_EQ(sheet.files[2].name, "alone.flac");
}

// Before the first TRACK even "PREGAP garbage" is passed over, although a malformed PREGAP inside
// a track refuses the sheet. Track 02 ends without any INDEX, which the parser also accepts: the
// need for an INDEX 01 is checked when the tracks are laid out.
TEST(CueParser, UnknownCommandsAndTrackCommandsInTheHeadArePassedOver) {
    const CueSheet sheet = Parsed("CDTEXTFILE \"x.cdt\"\nISRC USXXX0000001\nPREGAP garbage\nWHATEVER 1 2 3\n"
                                  "FILE \"a.wav\" WAVE\n  TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
                                  "  TRACK 02 AUDIO\n");
    ASSERT_EQ(sheet.tracks.size(), 2u);
    EXPECT_FALSE(sheet.tracks[0].audio);
    // The type is kept as written, and a track counts as audio by that type.
    EXPECT_EQ(sheet.tracks[0].type, "MODE1/2352");
    EXPECT_TRUE(sheet.tracks[1].audio);
}

// A FILE between two INDEX lines does not end the track. Track 02 is opened under the first file,
// holds its INDEX 00 there and begins to sound in the second, so the file has to be kept with each
// index.
TEST(CueParser, IndexesFollowTheFileTheyStandUnder) {
    const CueSheet sheet = Parsed("FILE \"1.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
                                  "INDEX 00 03:58:40\nFILE \"2.wav\" WAVE\nINDEX 01 00:00:00\n");
    ASSERT_EQ(sheet.tracks.size(), 2u);
    // The track's own file is the one its TRACK line stood under, which here is not the file of
    // its INDEX 01.
    EXPECT_EQ(sheet.tracks[1].file, 0u);
    ASSERT_EQ(sheet.tracks[1].indexes.size(), 2u);
    EXPECT_EQ(sheet.tracks[1].indexes[0].file, 0u);
    EXPECT_EQ(sheet.tracks[1].indexes[1].file, 1u);
}

TEST(CueParser, RefusesWithTheLineAndTheReason) {
    const std::string head = "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\n";
    // Seconds end at 59, frames at 74, and track numbers run from 1 to 99. Track and index numbers
    // must rise, but may skip: track 03 after track 01 passes, and track 02 after it is what gets
    // refused. In the long-line case the 8192 letters alone would fit; the command word and blank
    // in front push the line over.
    const struct {
        const char* name;
        std::string text;
        int32_t line;
        const char* reason;
    } cases[] = {
        {"TRACK before FILE", "TITLE x\nTRACK 01 AUDIO\nFILE \"a.wav\" WAVE\n", 2, "TRACK comes before any FILE"},
        {"INDEX before TRACK", "FILE \"a.wav\" WAVE\nINDEX 01 00:00:00\n", 2, "INDEX stands outside a track"},
        {"seconds of 60", head + "INDEX 01 00:60:00\n", 3, "malformed time \"00:60:00\""},
        {"frames of 75", head + "INDEX 01 00:00:75\n", 3, "malformed time \"00:00:75\""},
        {"a letter", head + "INDEX 01 0a:00:00\n", 3, "malformed time \"0a:00:00\""},
        {"a sign", head + "INDEX 01 -1:00:00\n", 3, "malformed time"},
        {"two parts", head + "INDEX 01 00:00\n", 3, "malformed time \"00:00\""},
        {"four parts", head + "INDEX 01 00:00:00:00\n", 3, "malformed time"},
        {"no time", head + "INDEX 01\n", 3, "malformed time \"\""},
        {"three-digit frames", head + "INDEX 01 00:00:001\n", 3, "malformed time"},
        {"a malformed PREGAP", head + "PREGAP 00:02\n", 3, "malformed PREGAP"},
        {"an index number of letters", head + "INDEX AA 00:00:00\n", 3, "malformed index number \"AA\""},
        {"track numbers falling", head + "INDEX 01 00:00:00\nTRACK 03 AUDIO\nTRACK 02 AUDIO\n", 5,
         "track 02 comes after track 03"},
        {"a track number twice", head + "TRACK 01 AUDIO\n", 3, "track 01 comes after track 01"},
        {"track 00", "FILE \"a.wav\" WAVE\nTRACK 00 AUDIO\n", 2, "malformed track number \"00\""},
        {"track 100", "FILE \"a.wav\" WAVE\nTRACK 100 AUDIO\n", 2, "malformed track number \"100\""},
        {"indexes falling", head + "INDEX 01 00:00:00\nINDEX 00 00:00:00\n", 4, "INDEX 00 comes after INDEX 01"},
        {"an index twice", head + "INDEX 01 00:00:00\nINDEX 01 00:01:00\n", 4, "INDEX 01 comes after INDEX 01"},
        {"a long line", head + "TITLE " + std::string(kLongestCueLine, 'x') + "\n", 3, "longer than 8192 bytes"},
        {"a FILE without a name", "FILE \"\" WAVE\n", 1, "FILE names no file"},
        {"a line counted after CR alone", "REM a\rREM b\r\rTRACK 01 AUDIO\r", 4, "TRACK comes before any FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CueError error = ParseError(c.text);
        EXPECT_EQ(error.line, c.line);
        // A part of the reason is enough, so the text around it can change without breaking the
        // cases.
        EXPECT_THAT(error.reason, HasSubstr(c.reason));
    }
}

// Both sides of the limit: exactly kMostCueFiles files are read, and one more refuses the whole
// sheet instead of being dropped.
TEST(CueParser, BoundsTheFiles) {
    std::string text;
    for (std::size_t i = 0; i < kMostCueFiles; ++i) text += "FILE \"" + std::to_string(i) + ".wav\" WAVE\n";
    EXPECT_EQ(Parsed(text).files.size(), kMostCueFiles);
    const CueError error = ParseError(text + "FILE \"more.wav\" WAVE\n");
    EXPECT_EQ(error.line, static_cast<int32_t>(kMostCueFiles) + 1);
    EXPECT_THAT(error.reason, HasSubstr("more than 99 files"));
}

// Unlike files, surplus remarks do not refuse the sheet: the first kMostCueRemarks are kept and
// the ten after them are dropped.
TEST(CueParser, KeepsAtMostSoManyRemarks) {
    std::string text;
    for (std::size_t i = 0; i < kMostCueRemarks + 10; ++i) text += "REM KEY" + std::to_string(i) + " value\n";
    const CueSheet sheet = Parsed(text);
    ASSERT_EQ(sheet.remarks.size(), kMostCueRemarks);
    // Keys count from 0, so the last one kept carries the limit less one. This shows that the
    // early remarks stay and the late ones go.
    EXPECT_EQ(sheet.remarks.back().key, "KEY" + std::to_string(kMostCueRemarks - 1));
}

// ---- Where the tracks begin and end --------------------------------------------------------

TEST(CueTracks, SampleRangesOfTheDisc) {
    // Each file holds 60 * 44100 = 2646000 samples, the end that recurs in the cases with one file
    // per track.
    const std::vector<CueFileFacts> oneMinuteEach = {FileOf("1.flac", 44100, 60 * 44100),
                                                     FileOf("2.flac", 44100, 60 * 44100),
                                                     FileOf("3.flac", 44100, 60 * 44100)};
    // A track runs from its INDEX 01 to the INDEX 01 of the next audio track, or to the end of the
    // last file used. INDEX 00 never cuts. Sound before the first INDEX 01 becomes track 00 from 4
    // s (300 frames) on; 00:03:74 is 299 frames, so there track 1 starts at sample 0 instead.
    const struct {
        const char* name;
        // A range that crosses files gets one piece per file. With a 2 s gap at the head of
        // 2.flac, track 01 is all of file 0 and then [0, 88200) of file 1. Where the next track
        // begins at sample 0 of its file, no empty piece is added.
        std::string text;
        // A default CueFileFacts stands for a file that was not found. That is accepted where just
        // a data track needs the file, and such a track's times are not held against a file's
        // length either.
        std::vector<CueFileFacts> facts;
        // The boundary is frames times rate, divided by 75 last. At 32 kHz, rounding the samples
        // of one frame first would give 9037 * 426 = 3849762 instead of 3855786, about 6000
        // samples too early.
        std::vector<std::string> layouts;
    } cases[] = {
        {"each gap stays at the end of the track before it",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 01:00:00\n"
         "INDEX 01 01:02:00\nTRACK 03 AUDIO\nINDEX 01 02:00:37\n",
         {kImage},
         // 62 s * 44100; (120 s * 75 + 37) frames * 588; the last to the image's end, 180 s * 44100.
         {"01: 0 [0, 2734200)", "02: 0 [2734200, 5313756)", "03: 0 [5313756, 7938000)"}},
        {"a hidden track of 5 s",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:05:00\nTRACK 02 AUDIO\n"
         "INDEX 01 01:30:00\n",
         {kImage},
         {"00: 0 [0, 220500)", "01: 0 [220500, 3969000)", "02: 0 [3969000, 7938000)"}},
        {"a hidden track of exactly 4 s",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:04:00\nTRACK 02 AUDIO\nINDEX 01 01:30:00\n",
         {kImage},
         {"00: 0 [0, 176400)", "01: 0 [176400, 3969000)", "02: 0 [3969000, 7938000)"}},
        {"2 s before track 1 go with it",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\nTRACK 02 AUDIO\n"
         "INDEX 01 01:30:00\n",
         {kImage},
         {"01: 0 [0, 3969000)", "02: 0 [3969000, 7938000)"}},
        {"a frame short of 4 s goes with track 1",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:03:74\nTRACK 02 AUDIO\nINDEX 01 01:30:00\n",
         {kImage},
         {"01: 0 [0, 3969000)", "02: 0 [3969000, 7938000)"}},
        {"PREGAP and POSTGAP add nothing",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPOSTGAP 00:03:00\nTRACK 02 AUDIO\n"
         "PREGAP 00:02:00\nINDEX 01 01:30:00\n",
         {kImage},
         {"01: 0 [0, 3969000)", "02: 0 [3969000, 7938000)"}},
        {"one file per track",
         "FILE \"1.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"2.flac\" WAVE\nTRACK 02 AUDIO\n"
         "INDEX 01 00:00:00\nFILE \"3.flac\" WAVE\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n",
         oneMinuteEach,
         {"01: 0 [0, 2646000)", "02: 1 [0, 2646000)", "03: 2 [0, 2646000)"}},
        {"one file per track, each gap at its track's start: it goes to the track before",
         "FILE \"1.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"2.flac\" WAVE\nTRACK 02 AUDIO\n"
         "INDEX 00 00:00:00\nINDEX 01 00:02:00\nFILE \"3.flac\" WAVE\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n",
         oneMinuteEach,
         {"01: 0 [0, 2646000) | 1 [0, 88200)", "02: 1 [88200, 2646000)", "03: 2 [0, 2646000)"}},
        {"one file per track, each gap at the end of the file before (INDEX 00 there)",
         "FILE \"1.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:58:00\n"
         "FILE \"2.flac\" WAVE\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 00 00:59:00\nFILE \"3.flac\" WAVE\n"
         "INDEX 01 00:00:00\n",
         oneMinuteEach,
         {"01: 0 [0, 2646000)", "02: 1 [0, 2646000)", "03: 2 [0, 2646000)"}},
        {"a track that crosses into the next file",
         "FILE \"1.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:50:00\n"
         "FILE \"2.flac\" WAVE\nTRACK 03 AUDIO\nINDEX 01 00:10:00\n",
         {oneMinuteEach[0], oneMinuteEach[1]},
         {"01: 0 [0, 2205000)", "02: 0 [2205000, 2646000) | 1 [0, 441000)", "03: 1 [441000, 2646000)"}},
        {"a 48 kHz image: 640 samples a frame",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 01:00:00\n"
         "INDEX 01 01:02:00\nTRACK 03 AUDIO\nINDEX 01 02:00:37\n",
         {FileOf("Album.flac", 48000, 180 * 48000)},
         // 62 s * 48000; 9037 frames * 640; 180 s * 48000.
         {"01: 0 [0, 2976000)", "02: 0 [2976000, 5783680)", "03: 0 [5783680, 8640000)"}},
        {"a 32 kHz image: 426.67 samples a frame, rounded down from the time's frames",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:00:01\n"
         "INDEX 01 01:02:00\nTRACK 03 AUDIO\nINDEX 01 02:00:37\n",
         {FileOf("Album.flac", 32000, 180 * 32000)},
         // 62 s * 32000; 9037 * 32000 / 75 = 3855786.67; 180 s * 32000.
         {"01: 0 [0, 1984000)", "02: 0 [1984000, 3855786)", "03: 0 [3855786, 5760000)"}},
        {"a data track after the audio, in a file of its own (missing), gives nothing",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:30:00\n"
         "FILE \"data.bin\" BINARY\nTRACK 03 MODE1/2352\nINDEX 01 00:00:00\n",
         {kImage, CueFileFacts{}},
         {"01: 0 [0, 3969000)", "02: 0 [3969000, 7938000)"}},
        {"a data track past the image's end gives nothing",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:30:00\n"
         "TRACK 03 MODE1/2352\nINDEX 01 59:00:00\n",
         {kImage},
         {"01: 0 [0, 3969000)", "02: 0 [3969000, 7938000)"}},
        {"a data track between, in a file of its own (missing): the audio passes over it",
         "FILE \"1.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"data.bin\" BINARY\nTRACK 02 MODE1/2352\n"
         "INDEX 01 00:00:00\nFILE \"3.flac\" WAVE\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n",
         {oneMinuteEach[0], CueFileFacts{}, oneMinuteEach[2]},
         {"01: 0 [0, 2646000)", "03: 2 [0, 2646000)"}},
        {"a data track first, in a file of its own: no hidden track",
         "FILE \"data.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nFILE \"Album.flac\" WAVE\n"
         "TRACK 02 AUDIO\nINDEX 01 00:10:00\nTRACK 03 AUDIO\nINDEX 01 01:30:00\n",
         {CueFileFacts{}, kImage},
         {"02: 1 [441000, 3969000)", "03: 1 [3969000, 7938000)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused sheet gives an empty list, which matches no case here, so the comparison fails
        // along with the recorded reason.
        EXPECT_EQ(Layouts(Tracks(c.text, c.facts)), c.layouts);
    }
}

// These sheets all parse; they are refused once the lengths and formats of their files are known.
TEST(CueTracks, ARefusedSheetGivesTheLineAndTheReason) {
    const std::string twoTracks = "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                  "FILE \"Side B.flac\" WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n";
    const CueFileFacts sideB = FileOf("Side B.flac", 44100, 60 * 44100);
    // A missing file between two audio tracks refuses the sheet even though no track names it,
    // because track 01 would have to run through it. INDEX 00 cuts nothing, yet its time must
    // still lie in order with the indexes around it.
    const struct {
        const char* name;
        std::string text;
        std::vector<CueFileFacts> facts;
        // The line to blame: the FILE line for a bad file, the INDEX line for a bad time, and the
        // TRACK line where INDEX 01 is lacking and there is no index to point at. 0 means that the
        // sheet as a whole is refused. Of two tracks that begin together, the earlier one is
        // blamed, since it is the one left without sound.
        int32_t line;
        // An index past the end and one exactly at the end are different refusals: 03:00:01 lies
        // outside the file, while 03:00:00 is a valid place with no sound after it.
        const char* reason;
    } cases[] = {
        {"files of two rates", twoTracks, {kImage, FileOf("Side B.flac", 48000, 60 * 48000)}, 4,
         "\"Side B.flac\" is 48000 Hz, 2 channels where \"Album.flac\" is 44100 Hz, 2 channels"},
        {"files of two channel counts", twoTracks, {kImage, FileOf("Side B.flac", 44100, 60 * 44100, 1)}, 4,
         "\"Side B.flac\" is 44100 Hz, 1 channel where"},
        {"a missing file", twoTracks, {kImage, CueFileFacts{}}, 4, "\"Side B.flac\" is missing"},
        {"facts for fewer files than the sheet has", twoTracks, {kImage}, 4, "\"Side B.flac\" is missing"},
        {"a file without sound", twoTracks, {kImage, FileOf("Side B.flac", 0, 0)}, 4, "holds no sound"},
        {"a missing file that only lies between tracks",
         "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"between.flac\" WAVE\n"
         "FILE \"c.flac\" WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         {kImage, CueFileFacts{}, sideB}, 4, "\"between.flac\" is missing"},
        {"an index past the file's end",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 03:00:01\n",
         {kImage}, 5, "INDEX 01 of track 02 (03:00:01) lies past the end of \"Album.flac\" (03:00:00)"},
        {"an INDEX 00 before the track above's INDEX 01",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 01:00:00\nTRACK 02 AUDIO\nINDEX 00 00:30:00\n"
         "INDEX 01 01:30:00\n",
         {kImage}, 5, "INDEX 00 of track 02 lies before INDEX 01 of track 01"},
        {"a track's INDEX 01 before its INDEX 00",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 00 00:30:00\nINDEX 01 00:10:00\n",
         {kImage}, 4, "INDEX 01 of track 01 lies before INDEX 00 of track 01"},
        {"a track without INDEX 01",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 01:00:00\n"
         "INDEX 02 01:02:00\n",
         {kImage}, 4, "track 02 has no INDEX 01"},
        {"a sheet without audio tracks", "FILE \"data.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
         {kImage}, 0, "the sheet has no audio track"},
        {"a sheet without tracks", "FILE \"Album.flac\" WAVE\n", {kImage}, 0, "the sheet has no audio track"},
        {"two tracks that begin together",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n"
         "TRACK 03 AUDIO\nINDEX 01 01:00:00\n",
         {kImage}, 5, "track 02 holds no sound: it begins where track 03 does"},
        {"a last track at the image's end",
         "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 03:00:00\n",
         {kImage}, 5, "track 02 holds no sound: it begins at the end of \"Album.flac\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CueError error = TracksError(c.text, c.facts);
        EXPECT_EQ(error.line, c.line);
        EXPECT_THAT(error.reason, HasSubstr(c.reason));
    }
}

TEST(CueTracks, TheReplacementFileIsTakenAsTheFileTheSheetNames) {
    // "Album.wav" named, "Album.flac" found by the caller: its facts stand for the FILE.
    const std::vector<CueTrack> tracks =
        Tracks("FILE \"Album.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
               {FileOf("C:\\Music\\Album.flac", 44100, 1000)});
    // The piece ends at the 1000 samples of the facts and refers to the file by position, so the
    // different name and folder play no part.
    EXPECT_EQ(Layouts(tracks), std::vector<std::string>{"01: 0 [0, 1000)"});
}

// ---- Tags and rows -----------------------------------------------------------------------

TEST(CueTracks, TagsOfTheSheetWithATracksLineWinning) {
    // kFullSheet ends inside track 02, so the added lines continue that track until TRACK 03
    // begins; indentation means nothing to the parser.
    const std::string text = std::string(kFullSheet) + "    REM GENRE Jazz\n    SONGWRITER \"Other writer\"\n"
                             "REM DISCNUMBER 2\nREM TOTALDISCS 3\nTRACK 03 AUDIO\nINDEX 01 02:00:00\n"
                             "TRACK 04 MODE1/2352\nINDEX 01 02:50:00\n";
    // The sheet's head cannot take remarks once a track has begun: these two are track 02's.
    const std::vector<CueTrack> tracks = Tracks(text, {kImage});
    // Four tracks are in the sheet, but the data track gives none here.
    ASSERT_EQ(tracks.size(), 3u);
    const SourceTags& first = tracks[0].tags;
    EXPECT_EQ(first.title, "First");
    // The track's own PERFORMER becomes the artist, while the performer in the head remains the
    // album artist.
    EXPECT_EQ(first.artist, "Guest");
    EXPECT_EQ(first.albumArtist, "The Band");
    EXPECT_EQ(first.album, "The Album");
    EXPECT_EQ(first.composer, "Writer");
    // Genre, date and comment have no commands of their own in the sheet and are taken from its
    // REM lines.
    EXPECT_EQ(first.genre, "Progressive Rock");
    EXPECT_EQ(first.date, "1999");
    EXPECT_EQ(first.comment, "ExactAudioCopy v1.6");
    EXPECT_EQ(first.trackNumber, 1);
    EXPECT_EQ(first.trackTotal, 3);  // the data track 04 is no audio track
    // 0 stands for no disc number. The DISCNUMBER remark belongs to track 02 and does not reach
    // back to track 01.
    EXPECT_EQ(first.discNumber, 0);
    EXPECT_EQ(tracks[0].isrc, "GBAYE9900001");
    EXPECT_EQ(tracks[0].catalog, "0724384260927");

    const SourceTags& second = tracks[1].tags;
    EXPECT_EQ(second.artist, "The Band");  // the album's performer where the track has none
    EXPECT_EQ(second.composer, "Other writer");
    // A remark in the track wins over the head's remark of the same key, as a PERFORMER line does.
    EXPECT_EQ(second.genre, "Jazz");
    EXPECT_EQ(second.discNumber, 2);
    EXPECT_EQ(second.discTotal, 3);
    EXPECT_EQ(second.trackNumber, 2);
    EXPECT_EQ(tracks[1].isrc, "");
    // A track without a TITLE keeps an empty title; the album's is not used for it, whereas the
    // genre does come from the head.
    EXPECT_EQ(tracks[2].tags.title, "");
    EXPECT_EQ(tracks[2].tags.genre, "Progressive Rock");
}

TEST(CueTracks, DiscNumbersOfTheirRemarks) {
    // A number such as "1/2" gives both disc and total, but a separate TOTALDISCS wins over the
    // part after the slash. A value that is no number is ignored and leaves 0, without refusing
    // the sheet.
    const struct {
        const char* remarks;
        int32_t number, total;
    } cases[] = {
        {"REM DISCNUMBER 1\nREM TOTALDISCS 2\n", 1, 2},
        {"REM DISCNUMBER 1/2\n", 1, 2},
        {"REM DISCNUMBER 1/2\nREM TOTALDISCS 3\n", 1, 3},
        {"REM DISCNUMBER \"2\"\n", 2, 0},
        {"REM DISCNUMBER two\n", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remarks);
        // The remarks are put before the FILE line, so they belong to the head and the track takes
        // them over from there.
        const std::vector<CueTrack> tracks =
            Tracks(std::string(c.remarks) + "FILE \"Album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", {kImage});
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].tags.discNumber, c.number);
        EXPECT_EQ(tracks[0].tags.discTotal, c.total);
    }
}

// The 30 seconds before track 1 are well over the 4 s limit, so they become a track of their own.
TEST(CueTracks, TheHiddenTrackHasTheAlbumsTagsAndNumber0) {
    const std::vector<CueTrack> tracks =
        Tracks("PERFORMER \"The Band\"\nTITLE \"The Album\"\nREM DATE 2001\nFILE \"Album.flac\" WAVE\n"
               "TRACK 01 AUDIO\nTITLE \"One\"\nPERFORMER \"Guest\"\nINDEX 01 00:30:00\n"
               "TRACK 02 AUDIO\nINDEX 01 01:00:00\n",
               {kImage});
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].number, 0);
    // The hidden track has no TRACK line in the sheet, so it carries that of track 01.
    EXPECT_EQ(tracks[0].line, 5);
    EXPECT_EQ(tracks[0].tags.title, "");
    // Track 01's "Guest" must not spill over to the sound in front of it.
    EXPECT_EQ(tracks[0].tags.artist, "The Band");
    EXPECT_EQ(tracks[0].tags.album, "The Album");
    EXPECT_EQ(tracks[0].tags.date, "2001");
    // Three tracks come out, yet the total is 2: the hidden one is not counted.
    EXPECT_EQ(tracks[0].tags.trackTotal, 2);
    // Without a title the row has no dash either.
    EXPECT_EQ(CueTrackRowText(tracks[0]), "00");
    EXPECT_EQ(CueTrackRowText(tracks[1]), "01 - One");
    EXPECT_EQ(CueTrackRowText(tracks[2]), "02");
}

// A number below 10 gets a leading zero and a longer one stays as it is. The title is appended
// unchanged, letters outside ASCII included.
TEST(CueTracks, RowTexts) {
    CueTrack track;
    track.number = 7;
    EXPECT_EQ(CueTrackRowText(track), "07");
    track.tags.title = "Ночь";
    EXPECT_EQ(CueTrackRowText(track), "07 - Ночь");
    track.number = 42;
    EXPECT_EQ(CueTrackRowText(track), "42 - Ночь");
}

}  // namespace
