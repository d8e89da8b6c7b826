#pragma once
// The command-line side of program start: the job-list file name, resolving
// file and folder arguments, the "-continue" keyword, and the execute macros
// through which the paths reach the program's own DDE server.

#include <string>
#include <vector>

// The executable's path with its extension replaced by ".dat", all in lower
// case (ANSI code page).
std::string JobListFileFor(const std::string& exePath);

// Resolves one file or folder argument, a relative one first made full in
// the current folder: its folder part (up to and including
// the last '\' or ':') followed by the long, stored-case name of the first
// directory entry that matches it (wildcards allowed). When nothing matches
// (a drive root, a folder path ending in '\', a missing name) the full path
// is handed over as it stands.
std::string ResolveArgumentPath(const std::string& argument);

struct StartupArguments {
    bool endAtOnce = false;           // "-continue" found no job-list file: end with exit code 0
    bool hadArguments = false;        // the command line had at least one argument
    std::vector<std::string> paths;   // resolved paths, in command-line order
};

// Reads the program's arguments (its own path not included). "-continue"
// (exact, case-sensitive) ends the start when neither jobListFile nor
// recoveryFile exists and is otherwise passed over; every other argument is
// resolved as a path.
StartupArguments ReadStartupArguments(const std::vector<std::string>& args, const std::string& jobListFile,
                                      const std::string& recoveryFile = {});

// The arguments of a second start, resolved for the running instance; here
// "-continue" is a path like any other.
std::vector<std::string> ResolveSecondStartArguments(const std::vector<std::string>& args);

// The execute macro that hands one path over: ["path"].
std::string ExecuteMacroFor(const std::string& path);

// The path in a received execute macro: the macro's lines, each followed by
// CR LF, less the first 2 and the last 4 characters. A text too short for
// that gives an empty path.
std::string PathFromMacro(const std::vector<std::string>& lines);
// Splits an execute command's text into lines the way a memo does: at CR LF,
// CR or LF; the text ends at its first NUL character; a line break at the end
// starts no further line.
std::vector<std::string> SplitMacroLines(const std::string& text);

// The same for the macro as one text, split by SplitMacroLines.
std::string PathFromMacro(const std::string& macroText);

// Splits a command line into arguments by the rules of the C runtime:
// blanks and tabs separate, double quotes group, 2n backslashes before a
// quote give n backslashes and a quote that groups, 2n+1 give n backslashes
// and a literal quote, "" inside quotes gives a literal quote; the first
// argument (the program) ends at the next quote or blank.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The arguments of this process after its own path, from GetCommandLineA.
std::vector<std::string> CommandLineArguments();
