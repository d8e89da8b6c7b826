#include "app/startup.h"

#include <windows.h>

namespace {

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::string JobListFileFor(const std::string& exePath) {
    std::string path = exePath;
    const std::size_t nameStart = path.find_last_of("\\:");
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart)) path.erase(dot);
    path += ".dat";
    if (!path.empty()) CharLowerBuffA(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

namespace {

// The argument as a full path: a relative name is taken in this process's
// current folder, so that the queue (and a saved job list, and a running
// instance with another current folder) finds the same file later.
std::string FullPath(const std::string& argument) {
    if (argument.empty()) return argument;
    const DWORD size = GetFullPathNameA(argument.c_str(), 0, nullptr, nullptr);
    if (size == 0) return argument;
    std::string full(size, '\0');
    const DWORD length = GetFullPathNameA(argument.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return argument;
    full.resize(length);
    return full;
}

}  // namespace

std::string ResolveArgumentPath(const std::string& typed) {
    const std::string argument = FullPath(typed);
    const std::size_t folderEnd = argument.find_last_of("\\:");
    const std::string folder = folderEnd == std::string::npos ? std::string() : argument.substr(0, folderEnd + 1);

    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(argument.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return argument;
    FindClose(search);
    return folder + found.cFileName;
}

StartupArguments ReadStartupArguments(const std::vector<std::string>& args, const std::string& jobListFile) {
    StartupArguments result;
    result.hadArguments = !args.empty();
    for (const std::string& argument : args) {
        if (argument == "-continue") {
            if (!FileExists(jobListFile)) {
                result.endAtOnce = true;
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
    std::vector<std::string> args = SplitCommandLine(GetCommandLineA());
    args.erase(args.begin());
    return args;
}
