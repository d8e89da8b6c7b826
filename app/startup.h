#pragma once
// The command-line side of program start: the job-list file name, resolving
// file and folder arguments, the "-continue" keyword, and the execute macros
// through which the paths reach the program's own DDE server.

#include <string>
#include <vector>

#include "app/command_line.h"
#include "queue/dde_macro.h"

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

// The arguments of this process after its own path, from GetCommandLineA.
std::vector<std::string> CommandLineArguments();
