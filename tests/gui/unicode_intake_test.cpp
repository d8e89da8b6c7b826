// Names in several scripts through the ways into the queue: the folder walk,
// the command line, a second start, this program's DDE client, dropped files
// and a job list saved and restored (the shell verb: shell_verb_test.cpp).
// The rows show the names, the jobs keep the paths byte for byte.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "window/main_window.h"
#include "utils/seams.h"
#include "app/startup.h"
#include "utils/utf8.h"
#include "programs/quillet/quillet_profile.h"
#include "queue/dde.h"
#include "settings/job_list.h"
#include "settings/registry.h"
#include "tests/gui/intake_fixtures.h"
#include "tests/support/clean_registry.h"
#include "tests/support/started_program.h"
#include "tests/support/unicode_names.h"

using namespace intake_test;
using namespace started_program;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A folder (its own name non-ASCII) holding one WAV file per name of the table.
struct NamedFiles {
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the "b"
    // of "bung" would become part of \x9C.
    explicit NamedFiles(const char* folder = "\xC3\x9C" "bung") {  // Übung
        root = tree.folder(folder);
        for (const auto& name : unicode_names::Names()) {
            // The paths keep the order of the name table, so paths[i] belongs to Names()[i];
            // QueuedRows() and the unsorted comparisons rely on it.
            paths.push_back(root + "\\" + name.stem + ".wav");
            WriteWav(paths.back());
        }
    }
    // The rows a queue shows for them, in table order.
    Rows QueuedRows() const {
        Rows rows;
        for (const auto& name : unicode_names::Names()) rows.push_back({name.stem, "Queued"});
        return rows;
    }
    TempTree tree;
    std::string root;
    std::vector<std::string> paths;
};

// Works on its own copy, so the caller's list keeps its order. Used on both sides where a folder
// walk decides the order, since that need not be the table's.
std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> Captions(const MainWindow& window) {
    std::vector<std::string> captions;
    for (int row = 0; row < window.Queue->count(); ++row) captions.push_back(window.Queue->text(row, 0));
    return captions;
}

std::vector<std::string> Stems() {
    std::vector<std::string> stems;
    for (const auto& name : unicode_names::Names()) stems.push_back(name.stem);
    return stems;
}

std::string QuotedArguments(const std::vector<std::string>& paths) {
    std::string arguments;
    // The quotes keep a name with spaces together as one argument. The paths end in ".wav", so no
    // backslash stands before a closing quote, where it would escape it.
    for (const std::string& path : paths) arguments += "\"" + path + "\" ";
    return arguments;
}

class UnicodeIntakeTest : public ::testing::Test {
protected:
    void SetUp() override { messages.install(); }
    // Runs after a failed test too, so the replaced seams don't carry over into the tests that
    // follow, some of which don't use this fixture.
    void TearDown() override { ResetSystemSeams(); }
    MessageLog messages;
};

TEST_F(UnicodeIntakeTest, TheFolderWalkAndTheJobListKeepEveryName) {
    NamedFiles files;
    // Lies beside the named folder and not in it, so the walk over files.root doesn't meet it.
    const std::string list = files.tree.path("program.dat");
    // Written before either window is made, so that both the one that saves and the one that
    // restores find it.
    registry::WriteString(QuilletProfile().registrySection, "Savelist", "1");
    {
        // The inner scope ends this window before the second one is made: what the second shows
        // can then come only from the saved list.
        MainWindow window(QuilletProfile());
        window.JobListFile = list;
        window.FormCreate();
        // The macro names just the folder; the files' names have to come from the walk itself.
        window.ExecuteMacro({ExecuteMacroFor(files.root)});
        EXPECT_EQ(Sorted(QueuedPaths(window)), Sorted(files.paths));
        EXPECT_EQ(Sorted(Captions(window)), Sorted(Stems()));
        window.SaveJobList();
    }
    MainWindow restored(QuilletProfile());
    restored.JobListFile = list;
    restored.FormCreate();
    restored.RestoreJobList();
    EXPECT_EQ(Sorted(QueuedPaths(restored)), Sorted(files.paths));
    EXPECT_EQ(Sorted(Captions(restored)), Sorted(Stems()));
    EXPECT_EQ(messages.count, 0) << messages.text;
}

TEST_F(UnicodeIntakeTest, AJobListOfAnOlderVersionIsReadInTheSystemCodePage) {
    TempTree tree;
    const std::string cafe = tree.path("Caf\xC3\xA9.wav");  // Café.wav
    // The file exists under its real name, while the list below holds the same path in other
    // bytes. Restoring has to convert the path to arrive at this one.
    WriteWav(cafe);
    const std::string list = tree.path("program.dat");
    // An older version wrote its texts in the ANSI code page: "é" as one byte.
    const std::optional<std::string> ansiPath = ToCodePage(cafe, SystemAnsiCodePage());
    // Stops here on a code page without "é", since the next lines use the converted text. In code
    // page 1252, for example, "é" is the single byte E9, and E9 followed by "." is not valid
    // UTF-8.
    ASSERT_TRUE(ansiPath.has_value()) << "the test's code page writes an e with acute accent";
    settings::SavedJob old;
    old.path = *ansiPath;
    old.options.Bitrate = 128;
    old.tag.Present = true;
    // Used without a check of its own: its only letter outside ASCII is the "é" that the path has
    // just shown to convert.
    old.tag.Title = *ToCodePage("\xC3\xA9t\xC3\xA9", SystemAnsiCodePage());  // été
    old.tag.Genre = -1;
    WriteBytes(list, [&] {
        const std::string bytes = settings::JobListBytes(QuilletProfile().jobListSignature,
                                                         settings::Program::Quillet, {old});
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }());
    registry::WriteString(QuilletProfile().registrySection, "Savelist", "1");

    MainWindow window(QuilletProfile());
    window.JobListFile = list;
    window.FormCreate();
    window.RestoreJobList();
    // An assertion, because the lines below read row 0 and job 0, which must exist.
    ASSERT_EQ(QueuedPaths(window), std::vector<std::string>{cafe});
    EXPECT_EQ(window.Queue->text(0, 0), "Caf\xC3\xA9");
    EXPECT_EQ(window.Batch.job(0).Tag.Title.str(), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(messages.count, 0) << messages.text;
}

TEST_F(UnicodeIntakeTest, DroppedFilesAndMacrosFromAnyClientKeepTheirNames) {
    NamedFiles files;
    // The second argument is the name that DdeExecute addresses below.
    MainWindow window(QuilletProfile(), "quillet");
    window.FormCreate();
    window.DropFiles({files.paths[0], files.paths[1]});
    // Through this program's own DDE client and server, as a start-up hands its arguments over.
    std::vector<std::string> macros;
    // Starts at 2, as the first two files were dropped. Both ways together must fill the queue in
    // table order, which is why the comparisons below don't sort.
    for (std::size_t i = 2; i < files.paths.size(); ++i) macros.push_back(ExecuteMacroFor(files.paths[i]));
    ASSERT_TRUE(DdeExecute("quillet", "lamefiles", macros, false));
    // The window is on this thread, so its messages need pumping before rows appear. With ">=" a
    // surplus row ends the wait too and then fails the comparison, without using up the 30
    // seconds.
    EXPECT_TRUE(PumpUntil([&] { return window.Queue->count() >= static_cast<int>(files.paths.size()); }, 30000));
    EXPECT_EQ(QueuedPaths(window), files.paths);
    EXPECT_EQ(Captions(window), Stems());
}

TEST(DdeCommandText, ReadsTheCommandInWhicheverFormItCame) {
    const std::string path = "[\"C:\\\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0.wav\"]";  // [“C:\Сказка.wav”]
    std::wstring wide = Widen(path);
    // The added 1 takes in the terminating NUL, and each UTF-16 unit is two bytes.
    std::string utf16(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * 2);
    // The lengths are written out because a plain literal would end at its first NUL: [“C:\a.wav”]
    // is 12 characters, 13 bytes with the NUL. One letter more makes 14, an even length like
    // UTF-16 text, so evenness alone can't decide the form.
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"UTF-16 with its NUL", utf16, path},
        {"UTF-16 followed by padding", utf16 + std::string(6, '\0'), path},
        {"8-bit ASCII", std::string("[\"C:\\a.wav\"]\0", 13), "[\"C:\\a.wav\"]"},
        {"8-bit ASCII of even length", std::string("[\"C:\\ab.wav\"]\0", 14), "[\"C:\\ab.wav\"]"},
        {"8-bit UTF-8", path + std::string(1, '\0'), path},
        {"8-bit ANSI of an older client", std::string("[\"C:\\Caf\xE9.wav\"]\0", 17), "[\"C:\\Caf\xC3\xA9.wav\"]"},
        {"nothing", "", ""},
    };
    // Expects and doesn't assert, so one failing form doesn't hide the others; the label says
    // which it was.
    for (const Case& c : cases) EXPECT_EQ(DdeCommandText(c.bytes), c.text) << c.what;
}

TEST(UnicodeProgramStart, TheCommandLineQueuesEveryName) {
    NamedFiles files;
    // Every name on the command line, by its full path.
    StartedProgram quillet("quillet.exe", QuotedArguments(files.paths), files.root);
    ASSERT_TRUE(quillet.started());
    HWND window = WaitForWindow(quillet, "Quillet 0.99c");
    ASSERT_NE(window, nullptr);
    // Compared unsorted: the rows must stand in the order of the arguments, each with its status.
    EXPECT_EQ(WaitForRows(quillet, window, files.paths.size()), files.QueuedRows());
}

TEST(UnicodeProgramStart, ASecondStartHandsEveryNameToTheRunningInstance) {
    NamedFiles files;
    // Started without arguments, so any row it shows later was handed over by the second start.
    StartedProgram first("quillet.exe", "", files.root);
    ASSERT_TRUE(first.started());
    HWND window = WaitForWindow(first, "Quillet 0.99c");
    // The first instance must have its window before the second starts; otherwise the second could
    // find nobody to hand its names to.
    ASSERT_NE(window, nullptr);

    StartedProgram second("quillet.exe", QuotedArguments(files.paths), files.root);
    ASSERT_TRUE(second.started());
    // The second start's DDE broadcast also reaches this process's windows: keep them answering.
    PumpUntil([&] { return second.ended(0); }, 60000, second.handle());
    EXPECT_EQ(second.exitCode(0), 0u) << "the second start ended by itself";
    EXPECT_EQ(WaitForRows(first, window, files.paths.size()), files.QueuedRows());
    // Taking over the names must not end the first instance.
    EXPECT_FALSE(first.ended(0));
}

}  // namespace
