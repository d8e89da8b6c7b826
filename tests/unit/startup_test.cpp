// The command-line side of program start: job-list file name, resolving
// arguments, "-continue", the execute macros and splitting the command line.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tests/support/temp_folder.h"

namespace {

// The unsigned char parameter keeps bytes above 127 from reaching toupper as negative values, for
// which its behaviour is undefined.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(toupper(c)); });
    return text;
}

using Strings = std::vector<std::string>;

// The process's current folder, without a final backslash.
std::string CurrentFolder() {
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::string text = folder;
    // Only a drive root comes back with a final backslash. Dropping it lets callers append
    // "\\name" everywhere without doubling the separator.
    if (!text.empty() && text.back() == '\\') text.pop_back();
    return text;
}

}  // namespace

struct JobListCase {
    const char* exePath;
    const char* jobList;
};

class JobListFileName : public testing::TestWithParam<JobListCase> {};

TEST_P(JobListFileName, ExtensionBecomesDatAndPathLowerCase) {
    EXPECT_EQ(JobListFileFor(GetParam().exePath), GetParam().jobList);
}

// Only what follows the last dot of the name is replaced, so "quillet.old.exe" keeps ".old". A dot
// in a folder name is no extension: "C:\My.Tools\fendrel" simply gains ".dat". The last case has a
// drive but no backslash.
INSTANTIATE_TEST_SUITE_P(
    Paths, JobListFileName,
    testing::Values(JobListCase{"C:\\Program Files\\Kelvarin\\QUILLET.EXE", "c:\\program files\\kelvarin\\quillet.dat"},
                    JobListCase{"D:\\Tools\\Fendrel.exe", "d:\\tools\\fendrel.dat"},
                    JobListCase{"C:\\My.Tools\\fendrel", "c:\\my.tools\\fendrel.dat"},
                    JobListCase{"C:\\Tools\\quillet.old.exe", "c:\\tools\\quillet.old.dat"},
                    JobListCase{"C:quillet.exe", "c:quillet.dat"}));

TEST(ResolveArgument, WrongCaseAndShortNameGiveStoredLongName) {
    TempFolder temp;
    const std::string stored = temp.touch("Song With A Long Name.wav");

    // The folder part stays as typed; only the name is taken from the entry.
    const std::string typedFolder = Upper(temp.path()) + "\\";
    EXPECT_EQ(ResolveArgumentPath(typedFolder + "song with a long NAME.WAV"), typedFolder + "Song With A Long Name.wav");

    // The short name comes from the system because its form cannot be predicted. On a volume that
    // keeps no short names the call returns the long one, and the ASSERT_NE below stops the test
    // rather than let it pass without testing anything.
    char shortPath[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameA(stored.c_str(), shortPath, MAX_PATH), 0u);
    const std::string shortName = std::string(shortPath).substr(std::string(shortPath).find_last_of('\\') + 1);
    ASSERT_NE(shortName, "Song With A Long Name.wav");
    // Just the name is taken from shortPath. Its folder part may be shortened too, and since
    // folders pass through as typed, the result would then differ from stored.
    EXPECT_EQ(ResolveArgumentPath(temp.path() + "\\" + shortName), stored);
}

TEST(ResolveArgument, WildcardStandsForItsFirstMatch) {
    TempFolder temp;
    temp.touch("notes.txt");
    const std::string only = temp.touch("Only.wav");
    EXPECT_EQ(ResolveArgumentPath(temp.path() + "\\*.wav"), only);

    // With two matches the file system decides which entry is found first, so either is accepted.
    const std::string second = temp.touch("Second.wav");
    const std::string resolved = ResolveArgumentPath(temp.path() + "\\*.wav");
    EXPECT_TRUE(resolved == only || resolved == second) << resolved;
}

TEST(ResolveArgument, FolderWithoutTrailingBackslashIsItself) {
    TempFolder temp;
    const std::string album = temp.folder("Album");
    EXPECT_EQ(ResolveArgumentPath(album), album);
    EXPECT_EQ(ResolveArgumentPath(temp.path() + "\\ALBUM"), album);
}

TEST(ResolveArgument, RelativeNameBecomesAFullPathInTheCurrentFolder) {
    TempFolder temp;
    const std::string stored = temp.touch("Take Five.wav");
    char former[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, former);
    // The current folder belongs to the whole process. It is put back before the EXPECT, so later
    // tests that use CurrentFolder are not affected.
    ASSERT_TRUE(SetCurrentDirectoryA(temp.path().c_str()));
    const std::string resolved = ResolveArgumentPath("take five.WAV");
    SetCurrentDirectoryA(former);
    EXPECT_EQ(resolved, stored);
}

TEST(ResolveArgument, UnmatchedArgumentsPassUnchanged) {
    TempFolder temp;
    // The first two end in a backslash and so have no name to look up, the next two match no
    // entry, and the last is empty. Each comes back exactly as given, not as an error or an empty
    // string.
    for (const std::string& argument :
         {std::string("C:\\"), temp.path() + "\\", temp.file("missing.wav"), temp.file("*.none"), std::string("")})
        EXPECT_EQ(ResolveArgumentPath(argument), argument);
}

// hadArguments tells this start apart from "-continue" alone, which also leaves paths empty but
// sets the flag.
TEST(StartupArgumentsTest, NoArgumentsMeansNothingToHandOver) {
    const StartupArguments result = ReadStartupArguments({}, "C:\\nowhere\\quillet.dat");
    EXPECT_FALSE(result.endAtOnce);
    EXPECT_FALSE(result.hadArguments);
    EXPECT_TRUE(result.paths.empty());
}

struct ContinueCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    Strings args;  // "@a" and "@b" stand for two existing files
    bool jobListExists;
    bool endAtOnce;
    // Expected paths use two more markers: "@A" is the first file with its folder in capitals and
    // its name as stored, "@cwd" is "-CONTINUE" joined to the current folder.
    Strings paths;
};

class ContinueKeyword : public testing::TestWithParam<ContinueCase> {};

TEST_P(ContinueKeyword, EndsOnlyWithoutJobListFile) {
    const ContinueCase& c = GetParam();
    TempFolder temp;
    const std::string a = temp.touch("First.wav");
    const std::string b = temp.touch("Second.wav");
    // Both branches give the same path; touch also creates the file, which is the condition under
    // test.
    const std::string jobList = c.jobListExists ? temp.touch("quillet.dat") : temp.file("quillet.dat");
    // With upper set, "@a" is typed wholly in capitals. The matching expectation is "@A", because
    // resolving restores the stored name but leaves the folder as typed.
    auto expand = [&](const Strings& texts, bool upper) {
        Strings out;
        for (const std::string& text : texts)
            out.push_back(text == "@a" ? (upper ? Upper(temp.path()) + "\\FIRST.WAV" : a)
                          : text == "@b" ? b
                          : text == "@A" ? Upper(temp.path()) + "\\First.wav"
                          : text == "@cwd" ? CurrentFolder() + "\\-CONTINUE"
                                         : text);
        return out;
    };

    const StartupArguments result = ReadStartupArguments(expand(c.args, true), jobList);
    EXPECT_EQ(result.endAtOnce, c.endAtOnce);
    EXPECT_TRUE(result.hadArguments);
    EXPECT_EQ(result.paths, expand(c.paths, false));
}

// Without a job list the keyword ends the start wherever it stands, and paths given beside it are
// dropped. With one, the keyword itself is left out and the other paths keep their order. The
// comparison is case-sensitive, so "-CONTINUE" is resolved as a relative file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContinueKeyword,
    testing::Values(ContinueCase{"AloneWithJobList", {"-continue"}, true, false, {}},
                    ContinueCase{"AloneWithoutJobList", {"-continue"}, false, true, {}},
                    ContinueCase{"AfterPathWithoutJobList", {"@a", "-continue"}, false, true, {}},
                    ContinueCase{"BeforePathWithoutJobList", {"-continue", "@a"}, false, true, {}},
                    ContinueCase{"BetweenPathsWithJobList", {"@a", "-continue", "@b"}, true, false, {"@A", "@b"}},
                    ContinueCase{"CapitalsAreAPath", {"-CONTINUE"}, false, false, {"@cwd"}},
                    ContinueCase{"TwoPathsInOrder", {"@b", "@a"}, false, false, {"@b", "@A"}},
                    ContinueCase{"DriveRootUnchanged", {"C:\\"}, false, false, {"C:\\"}},
                    ContinueCase{"RootAfterFileNotJoined", {"@b", "C:\\"}, false, false, {"@b", "C:\\"}}),
    [](const testing::TestParamInfo<ContinueCase>& info) { return std::string(info.param.name); });

TEST(StartupArgumentsTest, JobListFolderDoesNotCountAsFile) {
    TempFolder temp;
    const std::string folder = temp.folder("quillet.dat");
    EXPECT_TRUE(ReadStartupArguments({"-continue"}, folder).endAtOnce);
}

// Here the keyword has no special meaning: it becomes a full path in the current folder, even
// though no job list is involved.
TEST(SecondStart, ContinueIsResolvedLikeAnyPath) {
    TempFolder temp;
    const std::string file = temp.touch("Track.wav");
    EXPECT_EQ(ResolveSecondStartArguments({"-continue", temp.file("TRACK.WAV")}),
              (Strings{CurrentFolder() + "\\-continue", file}));
    EXPECT_TRUE(ResolveSecondStartArguments({}).empty());
}

TEST(ExecuteMacro, PathBetweenBracketsAndQuotes) {
    EXPECT_EQ(ExecuteMacroFor("C:\\music\\a b.wav"), "[\"C:\\music\\a b.wav\"]");
    EXPECT_EQ(ExecuteMacroFor(""), "[\"\"]");
}

struct MacroCase {
    // A std::string rather than a const char*, since one case carries a zero character followed by
    // more text.
    std::string macro;
    std::string path;
};

class MacroPath : public testing::TestWithParam<MacroCase> {};

// Each line gets a line break before the cut, so the four characters behind are the quote, the
// bracket and "\r\n". For ["a"] that makes 7 characters, less 6 leaves "a". [] makes only 4, too
// few to cut, and gives an empty path.
TEST_P(MacroPath, CutsTwoInFrontAndFourBehindTheJoinedLines) {
    EXPECT_EQ(PathFromMacro(GetParam().macro), GetParam().path);
}

// A line break already at the end adds no further line, a lone "\n" inside comes back as "\r\n",
// and a zero character ends the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, MacroPath,
    testing::Values(MacroCase{"[\"C:\\music\\song.wav\"]", "C:\\music\\song.wav"},
                    MacroCase{"[\"C:\\music\\song.wav\"]\r\n", "C:\\music\\song.wav"},
                    MacroCase{"[\"C:\\music\\a\nb.wav\"]", "C:\\music\\a\r\nb.wav"},
                    MacroCase{"[\"C:\\x\"]" + std::string(1, '\0') + "tail", "C:\\x"},
                    MacroCase{"[\"\"]", ""}, MacroCase{"[]", ""}, MacroCase{"", ""}, MacroCase{"x", ""},
                    MacroCase{"[\"a\"]", "a"}));

TEST(MacroPathLines, EachLineFollowedByLineBreak) {
    EXPECT_EQ(PathFromMacro(Strings{"[\"C:\\a.wav\"]"}), "C:\\a.wav");
    EXPECT_EQ(PathFromMacro(Strings{"[\"C:\\a", "b.wav\"]"}), "C:\\a\r\nb.wav");
    EXPECT_EQ(PathFromMacro(Strings{}), "");
    EXPECT_EQ(PathFromMacro(ExecuteMacroFor("D:\\x y\\z.aiff")), "D:\\x y\\z.aiff");
}

struct SplitCase {
    const char* commandLine;
    // Includes the program name as the first element.
    Strings args;
};

class CommandLineSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, FollowsRuntimeRules) { EXPECT_EQ(SplitCommandLine(GetParam().commandLine), GetParam().args); }

// Backslashes are literal unless a quote follows. Before a quote each pair gives one backslash,
// and an odd one left over makes the quote literal: three and a quote give \" in the argument. A
// doubled quote inside quotes gives one quote, and an empty pair still counts as an argument.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineSplit,
    testing::Values(SplitCase{"quillet.exe", {"quillet.exe"}},
                    SplitCase{"quillet.exe a b", {"quillet.exe", "a", "b"}},
                    SplitCase{"\"C:\\Program Files\\quillet.exe\" \"C:\\my music\\a.wav\" -continue",
                              {"C:\\Program Files\\quillet.exe", "C:\\my music\\a.wav", "-continue"}},
                    SplitCase{"p  \t a\t b  ", {"p", "a", "b"}},
                    SplitCase{"p C:\\music\\", {"p", "C:\\music\\"}},
                    SplitCase{"p a\\\\b", {"p", "a\\\\b"}},
                    SplitCase{"p \"C:\\\\\"", {"p", "C:\\"}},
                    SplitCase{"p a\\\"b", {"p", "a\"b"}},
                    SplitCase{"p a\\\\\\\"b", {"p", "a\\\"b"}},
                    SplitCase{"p \"a\"\"b\"", {"p", "a\"b"}},
                    SplitCase{"p \"\"", {"p", ""}},
                    SplitCase{"p x\"a b\"y", {"p", "xa by"}},
                    SplitCase{"\"C:\\a b\\p.exe\"x y", {"C:\\a b\\p.exex", "y"}}));

// Each argument written by QuotedArgument comes back whole, whatever it holds.
TEST(CommandLineQuoting, EveryArgumentSurvivesTheSplit) {
    // "p" comes first because it takes the place of the program name.
    const Strings args = {"p",      "plain",     "",          "two words", "tab\there", "a\"b",       "\"",
                          "C:\\x\\", "C:\\a b\\", "a\\\"b", "\\\\", "-",         "*12",       "--serve"};
    std::string line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += ' ';
        line += QuotedArgument(arg);
    }
    EXPECT_EQ(SplitCommandLine(line), args) << line;
    EXPECT_EQ(QuotedArgument("plain"), "plain");
    // The final backslash is doubled, otherwise it would turn the closing quote into a literal one
    // and the argument would run on.
    EXPECT_EQ(QuotedArgument("C:\\a b\\"), "\"C:\\a b\\\\\"");
}

TEST(CommandLineSplitProcess, ArgumentsLeaveOutTheProgram) {
    const Strings all = SplitCommandLine(GetCommandLineA());
    const Strings args = CommandLineArguments();
    // Must stop the test on failure: std::equal below reads args.size() elements of all after the
    // first, without a bound of its own.
    ASSERT_EQ(args.size() + 1, all.size());
    EXPECT_TRUE(std::equal(args.begin(), args.end(), all.begin() + 1));
}
