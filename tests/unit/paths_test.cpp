// Windows path texts: the parts of a path and the folder forms.

#include <gtest/gtest.h>

#include "utils/paths.h"

namespace {

struct PathCase {
    std::string path;
    std::string fileName;
    // Keeps the separator that ends it, a backslash or a drive colon, so this and the file name
    // put together give the path back: "C:" and "song.wav" for "C:song.wav".
    std::string folder;                  // FolderOf
    // A backslash that stands for a root stays: "C:\" is the root of the drive, while "C:" would
    // mean its current folder.
    std::string folderWithoutBackslash;  // FolderWithoutBackslash
    // Starts at the last dot of the file name, so "my.folder\song" has none.
    std::string extension;
};

TEST(PathsTest, ThePartsOfAPath) {
    const PathCase cases[] = {
        {"C:\\music\\song.wav", "song.wav", "C:\\music\\", "C:\\music", ".wav"},
        {"C:\\song.wav", "song.wav", "C:\\", "C:\\", ".wav"},
        {"C:song.wav", "song.wav", "C:", "C:", ".wav"},
        {"song.wav", "song.wav", "", "", ".wav"},
        {"\\song", "song", "\\", "\\", ""},
        {"\\\\server\\share\\a.b.aiff", "a.b.aiff", "\\\\server\\share\\", "\\\\server\\share", ".aiff"},
        {"\\\\song.wav", "song.wav", "\\\\", "\\\\", ".wav"},
        {"C:\\my.folder\\song", "song", "C:\\my.folder\\", "C:\\my.folder", ""},
        {"C:\\music\\", "", "C:\\music\\", "C:\\music", ""},
        {"", "", "", "", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileNameOf(c.path), c.fileName);
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(FolderWithoutBackslash(c.path), c.folderWithoutBackslash);
        EXPECT_EQ(ExtensionOf(c.path), c.extension);
        EXPECT_EQ(WithoutExtension(c.path) + ExtensionOf(c.path), c.path);
    }
}

TEST(PathsTest, ExtensionsAreReplacedOnlyInTheFileName) {
    EXPECT_EQ(ReplaceExtension("C:\\a\\song.wav", ".mp3"), "C:\\a\\song.mp3");
    EXPECT_EQ(ReplaceExtension("C:\\a.b\\song", ".mp3"), "C:\\a.b\\song.mp3");
    // A name may be nothing but an extension, and the drive colon ends the folder just as a
    // backslash does.
    EXPECT_EQ(ReplaceExtension("D:.x", ".mp3"), "D:.mp3");
    EXPECT_EQ(ReplaceExtension("song.old.wav", ".mp3"), "song.old.mp3");
}

TEST(PathsTest, FolderEndsAndJoins) {
    EXPECT_EQ(WithTrailingBackslash("C:\\MP3"), "C:\\MP3\\");
    EXPECT_EQ(WithTrailingBackslash("C:\\"), "C:\\");
    EXPECT_EQ(WithTrailingBackslash(""), "\\");
    EXPECT_EQ(JoinPath("C:\\MP3", "a.mp3"), "C:\\MP3\\a.mp3");
    EXPECT_EQ(JoinPath("C:\\", "a.mp3"), "C:\\a.mp3");
    EXPECT_EQ(JoinPath("\\\\server\\share", "a.mp3"), "\\\\server\\share\\a.mp3");
    // An empty folder adds no backslash, unlike WithTrailingBackslash, since "\a.mp3" would point
    // to the root of the drive.
    EXPECT_EQ(JoinPath("", "a.mp3"), "a.mp3");
    EXPECT_EQ(ParentFolder("C:\\music\\album"), "C:\\music\\");
    EXPECT_EQ(ParentFolder("C:\\music"), "C:\\");
    // The cut is made at the last backslash, even between a server and its share.
    EXPECT_EQ(ParentFolder("\\\\server\\share"), "\\\\server\\");
    EXPECT_EQ(ParentFolder("music"), "");
}

}  // namespace
