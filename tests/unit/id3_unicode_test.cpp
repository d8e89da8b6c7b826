// Tags in any script: the ID3v1 texts as Latin-1 with "?" and whole
// characters, the ID3v2.3 tag in UTF-16, and both written to and cut from a
// real file.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "tests/support/temp_folder.h"

namespace {

// Returns the whole file as raw bytes, zeros included. A file that can't be opened reads as empty,
// so a comparison with expected bytes fails instead of crashing.
std::string ReadAll(const std::string& path) {
    std::string content;
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return content;
    // At the end of the file ReadFile succeeds with 0 bytes read, so the loop has to test read as
    // well as the result.
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) content.append(buffer, read);
    CloseHandle(file);
    return content;
}

void WriteAll(const std::string& path, const std::string& content) {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

// Cuts raw bytes out of a version 1 tag, padding zeros included; the title starts at 3, after
// "TAG", and the year at 93.
std::string Field(const std::array<uint8_t, kTagSize>& tag, std::size_t at, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(tag.data()) + at, count);
}

std::string Repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

std::string Padded(std::string text, std::size_t size) {
    text.resize(size, '\0');
    return text;
}

// UTF-16LE with its byte-order mark.
std::string Utf16(const std::string& utf8) {
    // The mark is written even for an empty text, which the empty description in the COMM frame
    // below relies on.
    std::string bytes = "\xFF\xFE";
    // wchar_t is a 16-bit UTF-16 unit on Windows, so a character beyond the BMP yields two units
    // and four bytes. The low byte goes first: U+96E8 becomes E8 96.
    for (const wchar_t unit : Widen(utf8)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// A version 2.3 frame: four letters, the body's size as four plain bytes, high byte first, two
// flag bytes and the body. The size leaves out the ten header bytes: a text body of "1997" is 1 +
// 2 + 8 = 11, stored as 00 00 00 0B.
std::string Frame(const char* id, const std::string& body) {
    const auto size = static_cast<uint32_t>(body.size());
    std::string frame = id;
    for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>((size >> shift) & 0xFF);
    return frame + std::string(2, '\0') + body;
}

}  // namespace

TEST(Id3v1Latin1, TextsBecomeLatin1WithQuestionMarksAndCountWholeCharacters) {
    struct Case {
        const char* what;
        std::string typed;
        std::string stored;  // the title's 30 bytes
    } cases[] = {
        {"Latin-1 letters are one byte", "Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga", Padded("Bj\xF6rk ? J\xF3ga", 30)},
        {"another script", "\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0", Padded("??????", 30)},
        {"beyond the BMP", "\xF0\x9F\x8E\xB5 demo", Padded("? demo", 30)},
        {"thirty two-byte letters fill the thirty bytes", Repeat("\xC3\xA9", 30), std::string(30, '\xE9')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TagGroup tag;
        tag.Title = c.typed;
        EXPECT_EQ(Field(TagBytes(tag), 3, 30), c.stored);
    }
    // More characters than the field holds are cut between characters.
    TagGroup tag;
    tag.Title = Repeat("\xD0\x96", 31);  // Ж
    // The assignment itself cuts the title, at 30 characters and not at 30 bytes: 60 bytes of
    // UTF-8 remain.
    EXPECT_EQ(tag.Title.str(), Repeat("\xD0\x96", 30));
    tag.Year = "\xE2\x85\xAB\xE2\x85\xAB\xE2\x85\xAB\xE2\x85\xAB\xE2\x85\xAB";  // five Roman twelves
    EXPECT_EQ(Field(TagBytes(tag), 93, 4), "????");
}

TEST(Id3v2Tag, HoldsEveryFieldInUtf16AndTheGenreNumber) {
    TagGroup tag;
    tag.Present = true;
    tag.Title = std::string("\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0");  // Сказка
    tag.Artist = std::string("Bj\xC3\xB6rk");
    tag.Album = std::string("\xF0\x9F\x8E\xB5");
    tag.Year = std::string("1997");
    tag.Comment = std::string("\xE9\x9B\xA8");
    // Genre is an index into the sorted names, not the number the tag stores; "Rock" is looked up
    // here and comes out as (17) in TCON.
    tag.Genre = static_cast<int32_t>(std::find(SortedGenreNames().begin(), SortedGenreNames().end(), "Rock") -
                                     SortedGenreNames().begin());
    // A text frame's body: the encoding byte (UTF-16 with a byte-order mark), the text.
    const auto text = [](const std::string& utf8) {
        std::string body(1, '\x01');
        body.append(Utf16(utf8));
        return body;
    };
    // The order of the frames is part of the test. In COMM the encoding byte and language are
    // followed by an empty description, its mark and two-byte terminator, then the text with a
    // mark of its own. The literal is split after \x01 because the e of eng would be read as
    // another hex digit.
    const std::string frames =
        Frame("TIT2", text("\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0")) +
        Frame("TPE1", text("Bj\xC3\xB6rk")) + Frame("TALB", text("\xF0\x9F\x8E\xB5")) +
        Frame("TYER", text("1997")) +
        Frame("COMM", "\x01" "eng" + Utf16("") + std::string(2, '\0') + Utf16("\xE9\x9B\xA8")) +
        Frame("TCON", text("(17)"));
    const std::string bytes = Id3v2Bytes(tag);
    ASSERT_EQ(bytes.size(), 10 + frames.size());
    EXPECT_EQ(bytes.substr(0, 6), std::string("ID3\x03\x00\x00", 6));
    // The frames take 129 bytes. A syncsafe size holds seven bits a byte, so the header has 00 00
    // 01 01, and the length read back is 139 with the ten header bytes.
    EXPECT_EQ(Id3v2Length(bytes), bytes.size()) << "the syncsafe size";
    EXPECT_EQ(bytes.substr(10), frames);

    TagGroup empty;
    // -1 is no genre, so no TCON frame is made.
    empty.Genre = -1;
    EXPECT_EQ(Id3v2Bytes(empty), std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10)) << "no frames for nothing";
}

TEST(Id3v2Tag, WrittenInFrontAndCutAgainWithTheVersion1TagAtTheEnd) {
    TempFolder temp;
    const std::string audio = std::string(1000, '\x55');
    TFileData job;
    job.Mp3.Path = temp.path("\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.mp3");  // Ωμέγα.mp3
    job.Tag.Present = true;
    job.Tag.Title = std::string("\xCE\xA9");
    job.Tag.Genre = -1;
    WriteAll(job.Mp3.Path, audio);

    WriteTag(&job, true);
    // The expected tags come from the functions tested above, so this test checks where the tags
    // go in the file, not what they hold.
    const std::string v2 = Id3v2Bytes(job.Tag);
    const auto v1 = TagBytes(job.Tag);
    const std::string v1Bytes(v1.begin(), v1.end());
    EXPECT_EQ(ReadAll(job.Mp3.Path), v2 + audio + v1Bytes);

    job.Tag.Title = std::string("\xCE\xA3\xCE\xA3");  // assigned again: both replaced, not added
    WriteTag(&job, true);
    const auto v1Again = TagBytes(job.Tag);
    EXPECT_EQ(ReadAll(job.Mp3.Path), Id3v2Bytes(job.Tag) + audio + std::string(v1Again.begin(), v1Again.end()));

    RemoveTag(&job, true);
    EXPECT_EQ(ReadAll(job.Mp3.Path), audio);

    // Without the option only the version 1 tag is written, as always.
    WriteTag(&job);
    // RemoveTag cut the tags from the file and left job.Tag as it was, so the second title is
    // written again.
    EXPECT_EQ(ReadAll(job.Mp3.Path), audio + std::string(v1Again.begin(), v1Again.end()));
}

TEST(Id3v2Tag, ATrackOfADiscImageCarriesItsIsrcAndItsDiscsCatalog) {
    TempFolder temp;
    const std::string audio = std::string(1000, '\x55');
    TFileData job;
    job.Mp3.Path = temp.path("02 - Track.mp3");
    job.Tag.Present = true;
    job.Tag.Title = std::string("Track");
    job.Tag.Genre = -1;
    ImageTrack track;
    track.Sheet = temp.path("Album.cue");
    track.Number = 2;
    track.Pieces = {{temp.path("Album.wav"), 0, 44100}};
    track.Isrc = "GBAYE0000351";
    track.Catalog = "0724384960650";
    job.Track = track;
    const auto v1 = TagBytes(job.Tag);
    const std::string v1Bytes(v1.begin(), v1.end());
    // Made from the tag alone, without the track's codes: the base for the frames expected below,
    // and the whole tag once the codes are cleared.
    const std::string plain = Id3v2Bytes(job.Tag);

    WriteAll(job.Mp3.Path, audio);
    WriteTag(&job, true);
    const std::string written = ReadAll(job.Mp3.Path);
    // The ten header bytes are skipped because the added frames change the size in them. TXXX is
    // Latin-1, encoding 0; its length of 15 is 1 + 13 letters + 1 and must be given, since the
    // literal would otherwise end at its first zero.
    const std::string frames = plain.substr(10) + Frame("TSRC", "\x01" + Utf16("GBAYE0000351")) +
                               Frame("TXXX", std::string("\0CATALOGNUMBER\0", 15) + "0724384960650");
    // substr throws when its start lies past the end, so a file that is too short stops the test
    // here.
    ASSERT_GE(written.size(), 10 + frames.size());
    EXPECT_EQ(written.substr(10, frames.size()), frames);
    EXPECT_EQ(Id3v2Length(written), 10 + frames.size());
    EXPECT_EQ(written.substr(10 + frames.size()), audio + v1Bytes);

    // Where the sheet gives neither, the tag is a whole file's, byte for byte.
    track.Isrc.clear();
    track.Catalog.clear();
    // track is a separate object, so clearing its codes reaches the job once it is assigned again.
    job.Track = track;
    WriteTag(&job, true);
    EXPECT_EQ(ReadAll(job.Mp3.Path), plain + audio + v1Bytes);
}
