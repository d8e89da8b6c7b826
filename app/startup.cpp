/*
 * Prepares the program's start: derives the job-list file name and turns command-line text into
 * resolved paths. CommandLineArguments yields the raw arguments, which either reader passes
 * through ResolveArgumentPath one by one.
 */
#include "app/startup.h"

#include <windows.h>

#include "utils/files.h"
#include "utils/paths.h"
#include "utils/wide_calls.h"

std::string JobListFileFor(const std::string& exePath) {
    return LowerCase(ReplaceExtension(exePath, ".dat"));
}

std::string ResolveArgumentPath(const std::string& typed) {
    // A relative name is taken in this process's current folder, so that the
    // queue (and a saved job list, and a running instance with another current
    // folder) finds the same file later.
    const std::string argument = FullPath(typed).value_or(typed);
    // Kept because the search returns only a bare name, without its folder.
    const std::string folder = FolderOf(argument);

    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Widen(argument).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return argument;
    FindClose(search);
    // Only the last component takes its stored spelling: c:\music\SONG.WAV becomes
    // c:\music\Song.wav if stored so, the folder staying as typed.
    return folder + Narrow(found.cFileName);
}

StartupArguments ReadStartupArguments(const std::vector<std::string>& args, const std::string& jobListFile,
                                      const std::string& recoveryFile) {
    StartupArguments result;
    result.hadArguments = !args.empty();
    for (const std::string& argument : args) {
        if (argument == "-continue") {
            if (!FileExists(jobListFile) && (recoveryFile.empty() || !FileExists(recoveryFile))) {
                result.endAtOnce = true;
                // Paths resolved before the keyword are dropped too, while hadArguments stays
                // true.
                result.paths.clear();
                return result;
            }
            continue;
        }
        result.paths.push_back(ResolveArgumentPath(argument));
    }
    return result;
}

std::vector<std::string> ResolveSecondStartArguments(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    paths.reserve(args.size());
    for (const std::string& argument : args) paths.push_back(ResolveArgumentPath(argument));
    return paths;
}

std::vector<std::string> CommandLineArguments() {
    std::vector<std::string> args = SplitCommandLine(Narrow(GetCommandLineW()));
    // Removes the program's own path; SplitCommandLine puts that element first even for empty
    // text, so begin() is valid to erase.
    args.erase(args.begin());
    return args;
}
