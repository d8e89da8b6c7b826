// The resources built into both executables: version information that Explorer
// shows in the file's properties, the icon, and the manifest.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/program_profile.h"
#include "app/version.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"

namespace {

// What one executable is expected to carry. The profile is held as a function, so it is fetched
// only when the test calls it.
struct ProgramCase {
    const char* exe;
    const char* product;
    const char* versionText;
    WORD numbers[4];
    const ProgramProfile& (*profile)();
};

void PrintTo(const ProgramCase& program, std::ostream* out) { *out << program.exe; }

// The numbers macro is expanded inside braces to fill a WORD array, so it must yield a
// comma-separated list of at most four values, highest part first.
const ProgramCase kPrograms[] = {
    {"quillet.exe", "Quillet", QUILLET_VERSION_TEXT, {QUILLET_VERSION_NUMBERS}, QuilletProfile},
    {"fendrel.exe", "Fendrel", FENDREL_VERSION_TEXT, {FENDREL_VERSION_NUMBERS}, FendrelProfile},
};

// The executables are read as files from TEST_BIN_DIR, so both have to be built before these tests
// run.
std::string ExecutablePath(const ProgramCase& program) { return std::string(TEST_BIN_DIR) + "\\" + program.exe; }

// The executable's version block, empty when it has none.
std::vector<char> VersionBlock(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    std::vector<char> block(size);
    // A size of zero and a failed read both end in an empty vector, so callers have one condition
    // to test.
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, block.data())) block.clear();
    return block;
}

// One string of the U.S. English, code page 1252 table; "<missing>" when absent.
std::string VersionString(std::vector<char>& block, const std::string& name) {
    // The table name is two hex numbers run together: 0409 is the language and 04E4 is 1252, the
    // code page. ProductName is thus looked up as \StringFileInfo\040904E4\ProductName.
    const std::string query = "\\StringFileInfo\\040904E4\\" + name;
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return "<missing>";
    // VerQueryValueA hands out a pointer into the block, so the text is copied and nothing is
    // freed.
    return std::string(value);
}

class ProgramResourcesTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramResourcesTest, VersionInformationNamesTheProductAndTheCaptionsVersion) {
    const ProgramCase& program = GetParam();
    std::vector<char> block = VersionBlock(ExecutablePath(program));
    // This stops the test early, because the queries below need a block with data in it.
    ASSERT_FALSE(block.empty()) << "no version information in " << ExecutablePath(program);

    EXPECT_EQ(VersionString(block, "ProductName"), program.product);
    EXPECT_EQ(VersionString(block, "CompanyName"), "Kelvarin");
    EXPECT_EQ(VersionString(block, "FileVersion"), program.versionText);
    EXPECT_EQ(VersionString(block, "ProductVersion"), program.versionText);
    EXPECT_EQ(VersionString(block, "OriginalFilename"), program.exe);
    EXPECT_NE(VersionString(block, "FileDescription").find(program.product), std::string::npos);
    EXPECT_NE(VersionString(block, "LegalCopyright").find("Kelvarin"), std::string::npos);
    // The window caption shows the same version as the file's properties.
    EXPECT_EQ(program.profile().windowCaption, std::string(program.product) + " " + program.versionText);

    // The root query "\" returns the fixed binary part, which also lives inside the block and is
    // valid only as long as the block is.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), program.numbers[0]);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), program.numbers[1]);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), program.numbers[2]);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), program.numbers[3]);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
}

TEST_P(ProgramResourcesTest, IconOneComesInFourSizesAndTheManifestAsksForCommonControls6) {
    const std::string path = ExecutablePath(GetParam());
    // Loading as a data file maps the executable for reading its resources without running its
    // code or loading the libraries it imports.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << path;

    // The icon group with the lowest id is the one Explorer shows; the windows load id 1.
    HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(1), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    // The locked pointer refers to the module's own mapping: it needs no release, but it must not
    // be used after FreeLibrary.
    const auto* directory = static_cast<const WORD*>(LockResource(LoadResource(module, group)));
    ASSERT_NE(directory, nullptr);
    std::vector<int> sizes;
    // GRPICONDIR: reserved, type, count; then 14-byte entries whose first byte is the width.
    const auto* entries = reinterpret_cast<const BYTE*>(directory + 3);
    // The header is three WORDs, or 6 bytes, so entry 2 starts at byte 6 + 28. The order of the
    // entries is checked along with their widths.
    for (WORD i = 0; i < directory[2]; ++i) sizes.push_back(entries[i * 14]);
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48}));

    HRSRC manifest = FindResourceA(module, MAKEINTRESOURCEA(1), RT_MANIFEST);
    ASSERT_NE(manifest, nullptr);
    // The manifest is raw bytes without a terminating zero, so its length has to come from
    // SizeofResource.
    const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                           SizeofResource(module, manifest));
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(text.find("asInvoker"), std::string::npos);
    EXPECT_NE(text.find("<dpiAware"), std::string::npos);
    FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramResourcesTest, ::testing::ValuesIn(kPrograms));

}  // namespace
