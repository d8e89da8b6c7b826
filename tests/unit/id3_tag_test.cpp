// The ID3 version 1 tag: its 128 bytes, the genre byte through the sorted genre
// list, and writing and cutting the tag at the end of a real file.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "id3/tag_file.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks the tag from a genre's name down to the bytes at the end of a file. PositionOf finds a
// name in the sorted list, that position goes into a tag's Genre, and TagBytes turns it into the
// genre number in the last of 128 bytes. WriteTag and RemoveTag then work on the file named in a
// TFileData, while ReadAll and WriteAll reach the same file through plain Windows calls. Strings
// are built with explicit lengths throughout, because the padding consists of NULs that would end
// a C string.
std::string Bytes(const std::array<uint8_t, kTagSize>& tag, std::size_t at, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(tag.data()) + at, count);
}

// Gives the place in the sorted list, which is not the genre number, or -1 for a name that is not
// there.
int PositionOf(const std::string& name) {
    const auto& names = SortedGenreNames();
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// A file that cannot be opened gives an empty string, just as an empty file does, so a test for a
// missing file has to ask in another way.
std::string ReadAll(const std::string& path) {
    std::string content;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return content;
    // Read in pieces; a read that succeeds with zero bytes marks the end of the file.
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) content.append(buffer, read);
    CloseHandle(file);
    return content;
}

void WriteAll(const std::string& path, const std::string& content) {
    // CREATE_ALWAYS empties a file that exists, so a short text fully replaces longer content.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

TEST(GenreList, HoldsEveryGenreOnceSortedWithoutRegardToCase) {
    const auto& names = SortedGenreNames();
    // The genre numbers run from 0 to 147.
    ASSERT_EQ(names.size(), 148u);
    auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // Comparing neighbours is enough: if no name is greater than the next, the whole list is in
    // order.
    for (std::size_t i = 1; i < names.size(); ++i) EXPECT_LE(lower(names[i - 1]), lower(names[i])) << names[i];
    // "BritPop" sorts among the b's, not before every lower-case letter.
    EXPECT_LT(PositionOf("Booty Bass"), PositionOf("BritPop"));
    EXPECT_LT(PositionOf("BritPop"), PositionOf("Celtic"));
}

TEST(GenreByte, IsTheGenreNumberOfTheNameAtThePosition) {
    struct Case {
        const char* name;
        int number;
    } cases[] = {{"Blues", 0}, {"Synthpop", 147}, {"Rock", 17}, {"Psychadelic", 67}, {"A Capella", 123}};
    for (const Case& c : cases) {
        const int position = PositionOf(c.name);
        // Stops here if the name is missing, before -1 is used as a position.
        ASSERT_GE(position, 0) << c.name;
        EXPECT_EQ(GenreByte(position), c.number) << c.name;
        // Closes the circle: the number found through the sorted list must lead back to the same
        // name in the list ordered by number.
        EXPECT_STREQ(GenreNamesByNumber()[static_cast<size_t>(c.number)], c.name);
    }
}

TEST(GenreByte, PositionsOutsideTheListGive255) {
    // 148 is the first position past the end, and -1 is what a tag without a genre carries.
    for (int position : {-1, -100, 148, 1000}) EXPECT_EQ(GenreByte(position), 255) << position;
}

TEST(TagBytes, LaysOutTheFieldsInFileOrderPaddedWithNuls) {
    TagGroup tag;
    tag.Title = std::string("Title");
    tag.Artist = std::string(30, 'A');
    tag.Album = std::string("Album");
    tag.Comment = std::string("Comment");
    tag.Year = std::string("1999");
    tag.Genre = PositionOf("Blues");
    // The offsets below add up from the field lengths: 3 for the mark, then 30 each for title,
    // artist and album reach 93, 4 for the year reach 97, and 30 for the comment reach 127, the
    // genre byte.
    const auto bytes = TagBytes(tag);
    EXPECT_EQ(Bytes(bytes, 0, 3), "TAG");
    EXPECT_EQ(Bytes(bytes, 3, 30), "Title" + std::string(25, '\0'));
    EXPECT_EQ(Bytes(bytes, 33, 30), std::string(30, 'A'));  // a full field has no terminator
    EXPECT_EQ(Bytes(bytes, 63, 30), "Album" + std::string(25, '\0'));
    EXPECT_EQ(Bytes(bytes, 93, 4), "1999");
    EXPECT_EQ(Bytes(bytes, 97, 30), "Comment" + std::string(23, '\0'));
    // 0 is a real genre, Blues, and differs from the 255 written when there is none.
    EXPECT_EQ(bytes[127], 0);
}

TEST(TagBytes, ClearedTextsAreAllNuls) {
    TagGroup tag;
    tag.Title = std::string(30, '\0');
    tag.Genre = -1;
    const auto bytes = TagBytes(tag);
    // The 124 bytes from 3 to 126 cover all the text fields, so the texts that were not set must
    // come out as NULs too.
    EXPECT_EQ(Bytes(bytes, 3, 124), std::string(124, '\0'));
    EXPECT_EQ(bytes[127], 255);
}

class TagFileTest : public ::testing::Test {
protected:
    TempFolder folder{"id3"};
    TFileData job;
    // The filler holds no "TAG", so the file starts out without anything that could pass for a
    // tag.
    std::string audio = std::string(1000, '\x55');

    // Runs before each test of the fixture, so each begins with 1000 untagged bytes and a tag
    // ready to be written.
    void SetUp() override {
        job.Mp3.Path = folder.path("song.mp3");
        WriteAll(job.Mp3.Path, audio);
        job.Tag.Present = true;
        job.Tag.Title = std::string("Long first title");
        job.Tag.Genre = PositionOf("Synthpop");
    }
};

TEST_F(TagFileTest, WritingAppendsOneTagAndWritingAgainReplacesIt) {
    WriteTag(&job);
    std::string content = ReadAll(job.Mp3.Path);
    ASSERT_EQ(content.size(), audio.size() + 128);
    EXPECT_EQ(content.substr(0, audio.size()), audio);
    EXPECT_EQ(content.substr(audio.size(), 3), "TAG");
    // 147 does not fit a signed char and would compare as a negative number without the cast.
    EXPECT_EQ(static_cast<uint8_t>(content.back()), 147);

    // A shorter title shows that the old one is fully overwritten: 25 NULs must follow "Short",
    // with nothing left of the first title. The size stays 1128 instead of growing to 1256.
    job.Tag.Title = std::string("Short");
    WriteTag(&job);
    content = ReadAll(job.Mp3.Path);
    ASSERT_EQ(content.size(), audio.size() + 128);
    EXPECT_EQ(content.substr(audio.size() + 3, 30), "Short" + std::string(25, '\0'));
}

TEST_F(TagFileTest, RemovingCutsOnlyARealTag) {
    WriteTag(&job);
    RemoveTag(&job);
    EXPECT_EQ(ReadAll(job.Mp3.Path), audio);
    RemoveTag(&job);  // no tag left: nothing changes
    EXPECT_EQ(ReadAll(job.Mp3.Path), audio);
}

TEST_F(TagFileTest, ShortFilesMissingFilesAndEmptyPathsAreLeftAlone) {
    // The text begins like a tag, but nine bytes cannot hold the 128 of one.
    WriteAll(job.Mp3.Path, "TAG-short");
    RemoveTag(&job);
    EXPECT_EQ(ReadAll(job.Mp3.Path), "TAG-short");

    TFileData missing;
    missing.Mp3.Path = folder.path("missing.mp3");
    WriteTag(&missing);
    // Writing a tag must not create the file it was meant for.
    EXPECT_EQ(GetFileAttributesA(missing.Mp3.Path.c_str()), INVALID_FILE_ATTRIBUTES);

    TFileData noPath;
    WriteTag(&noPath);
    RemoveTag(&noPath);
    WriteTag(nullptr);
    RemoveTag(nullptr);
}

TEST_F(TagFileTest, AFileHeldOpenByAnotherProgramIsLeftAlone) {
    // Share mode 0 makes further attempts to open the file fail until this handle is closed, which
    // is why it is closed before ReadAll looks at the content.
    HANDLE other = CreateFileA(job.Mp3.Path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    WriteTag(&job);
    CloseHandle(other);
    EXPECT_EQ(ReadAll(job.Mp3.Path), audio);
}
