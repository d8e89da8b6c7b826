// The encoder's dialog folder and version banner, and the hold captions of
// "Restore defaults".

#include <gtest/gtest.h>

#include <set>

#include "settings/encoder_location.h"
#include "settings/restore_defaults.h"
#include "tests/support/temp_folder.h"

using namespace encoder_location;

namespace {

// Checks the text rules around an encoder's path and the reading of its version, then the captions
// of a held button. The path functions get their view of the disk as a predicate over a fixed set
// of names, so those tests need no real folders. The version reader works on real files instead:
// Banner builds the bytes, WriteFileBytes puts them in a temporary folder, and the caption read
// back is compared.
TEST(EncoderLocationTest, TheDialogStartsInTheEncodersFolderOrTheNearestKnownOne) {
    const std::set<std::string> existing = {"C:\\Tools", "C:\\", "C:"};
    auto exists = [&](const std::string& folder) { return existing.count(folder) > 0; };
    struct Case {
        const char* path;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\Tools\\BladeEnc.exe", "C:\\Tools"},
        {"C:\\BladeEnc.exe", "C:\\"},
        {"C:BladeEnc.exe", "C:"},
        {"BladeEnc.exe", "D:\\current"},
        {"C:\\Gone\\Lame.exe", "C:\\"},
        {"C:\\Tools\\Gone\\Lame.exe", "C:\\Tools\\"},
        {"Gone\\Lame.exe", "D:\\current"},
        {"\\\\server\\share\\lame.exe", "\\\\server\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(DialogFolder(c.path, "D:\\current", exists), c.folder) << c.path;
    EXPECT_EQ(FolderPart("C:\\Tools\\a.exe"), "C:\\Tools");
    // Normally the backslash before the name is dropped; with nothing but backslashes in front,
    // both stay.
    EXPECT_EQ(FolderPart("\\\\a.exe"), "\\\\");
}

TEST(EncoderLocationTest, ABareEncoderNameNotInTheCurrentFolderIsTakenFromBesideTheProgram) {
    // Relative names are looked up in the current folder, as the launch does.
    const std::set<std::string> existing = {"Here.exe", "C:\\Program\\Lame.exe", "C:\\Program\\Here.exe",
                                            "C:\\Tools\\lame.exe"};
    auto exists = [&](const std::string& file) { return existing.count(file) > 0; };
    struct Case {
        const char* text;
        const char* program;
    };
    // Only a bare name is ever redirected; a drive or folder in the text leaves it as typed.
    // Here.exe exists in both places, which is what proves the order of the two lookups.
    const Case cases[] = {
        {"Lame.exe", "C:\\Program\\Lame.exe"},    // the default, shipped beside the program
        {"Here.exe", "Here.exe"},                 // the current folder comes first
        {"Gone.exe", "Gone.exe"},                 // nowhere: the launch says it is missing
        {"C:\\Tools\\lame.exe", "C:\\Tools\\lame.exe"},  // a chosen encoder stays
        {"C:\\Gone\\Lame.exe", "C:\\Gone\\Lame.exe"},
        {"Sub\\Lame.exe", "Sub\\Lame.exe"},       // a relative folder is the user's own
        {"C:Lame.exe", "C:Lame.exe"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EncoderProgram(c.text, "C:\\Program\\", exists), c.program) << c.text;
    EXPECT_EQ(EncoderProgram("Lame.exe", "", exists), "Lame.exe");
}

TEST(EncoderLocationTest, VersionCaptionsFromTheFourBytes) {
    struct Case {
        std::string bytes;
        const char* caption;
    };
    // The number must fill all four bytes or end at a zero byte. A leading space is accepted and
    // kept in the caption, a trailing one is refused, and so are three bytes without the zero. The
    // explicit count of 4 keeps the zero in the string.
    const Case cases[] = {
        {"0.76", "v 0.76"}, {"0.80", "v 0.80"}, {" 1.2", "v  1.2"}, {"-1e5", "v -1e5"}, {std::string("0.8\0", 4), "v 0.8"},
        {"abcd", "v ?.??"}, {"0.7x", "v ?.??"}, {"1.2 ", "v ?.??"}, {std::string(4, '\0'), "v ?.??"},
        {"0.7", "v ?.??"}, {"....", "v ?.??"}, {"1e+ ", "v ?.??"},
    };
    for (const Case& c : cases) EXPECT_EQ(VersionCaption(c.bytes), c.caption) << c.bytes;
}

// A file with the marker at `markerAt` and `version` at M + 69 (or an equal
// sign there and the version at M + 93).
std::string Banner(std::size_t markerAt, const std::string& version, bool secondLine, std::size_t size = 8192) {
    std::string bytes(size, 'x');
    // Seven bytes replace seven, so the size and the offsets counted from the marker stay right.
    bytes.replace(markerAt, 7, "=======");
    if (secondLine) {
        bytes[markerAt + 69] = '=';
        bytes.replace(markerAt + 93, version.size(), version);
    } else {
        bytes.replace(markerAt + 69, version.size(), version);
    }
    return bytes;
}

// CREATE_ALWAYS empties the file left by the case before. The file is opened without sharing, so
// the handle must be closed before the reader can open it.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

TEST(EncoderLocationTest, TheVersionIsReadFromTheFirstMarkerWithinABlock) {
    TempFolder folder;
    const std::string exe = folder.path("BladeEnc.exe");
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> caption;
    };
    std::string spanning = Banner(5000, "0.80", false);
    spanning.replace(4093, 7, "=======");  // across the first two blocks: not found
    std::string onlySpanning(8192, 'x');
    onlySpanning.replace(4093, 7, "=======");
    const Case cases[] = {
        {"version at M + 69", Banner(1000, "0.76", false), "v 0.76"},
        {"equal sign there: M + 93", Banner(1000, "0.80", true), "v 0.80"},
        {"letters", Banner(1000, "abcd", false), "v ?.??"},
        {"a marker across two blocks is passed over", spanning, "v 0.80"},
        {"only a marker across two blocks", onlySpanning, std::nullopt},
        {"no marker", std::string(5000, 'x'), std::nullopt},
        {"empty file", "", std::nullopt},
        {"file ends before the version", std::string(20, 'x') + "=======" + std::string(10, 'y'), "v ?.??"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(exe, c.bytes);
        EXPECT_EQ(ReadVersionCaption(exe), c.caption) << c.what;
    }
    EXPECT_EQ(ReadVersionCaption(folder.path("missing.exe")), std::string()) << "a missing file empties the label";
}

TEST(RestoreDefaultsTest, TheCaptionCountsTheHoldDown) {
    using namespace restore_defaults;
    EXPECT_EQ(CountdownCaption(1), "Wait 2.9 seconds");
    EXPECT_EQ(CountdownCaption(20), "Wait 1.0 seconds");
    EXPECT_EQ(CountdownCaption(30), "Wait 0.0 seconds");
    EXPECT_EQ(HeldTenths(1000, 1099), 0);
    EXPECT_EQ(HeldTenths(1000, 1100), 1);
    // Eight seconds are 80 tenths; the result stops at 30, where the caption reaches 0.0.
    EXPECT_EQ(HeldTenths(1000, 9000), 30);
    // The unsigned difference is 0x200, or 512 ms, which makes five whole tenths.
    EXPECT_EQ(HeldTenths(0xFFFFFF00u, 0x00000100u), 5) << "across the wrap of the tick count";
}

}  // namespace
