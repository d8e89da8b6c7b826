#include "app/startup.h"

#include <windows.h>

#include "app/files.h"
#include "app/paths.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string JobListFileFor(const std::string& exePath) {
    std::string path = ReplaceExtension(exePath, ".dat");
    if (!path.empty()) CharLowerBuffA(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

std::string ResolveArgumentPath(const std::string& typed) {
    // A relative name is taken in this process's current folder, so that the
    // queue (and a saved job list, and a running instance with another current
    // folder) finds the same file later.
    const std::string argument = FullPath(typed).value_or(typed);
    const std::string folder = FolderOf(argument);

    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(argument.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return argument;
    FindClose(search);
    return folder + found.cFileName;
}

StartupArguments ReadStartupArguments(const std::vector<std::string>& args, const std::string& jobListFile,
                                      const std::string& recoveryFile) {
    StartupArguments result;
    result.hadArguments = !args.empty();
    for (const std::string& argument : args) {
        if (argument == "-continue") {
            if (!FileExists(jobListFile) && (recoveryFile.empty() || !FileExists(recoveryFile))) {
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

std::string ExecuteMacroFor(const std::string& path) { return "[\"" + path + "\"]"; }

std::string PathFromMacro(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    if (text.size() <= 6) return {};
    return text.substr(2, text.size() - 6);
}

std::vector<std::string> SplitMacroLines(const std::string& text) {
    std::vector<std::string> lines;
    const std::size_t nul = text.find('\0');
    const std::size_t end = nul == std::string::npos ? text.size() : nul;
    std::size_t at = 0;
    while (at < end) {
        std::size_t stop = at;
        while (stop < end && text[stop] != '\r' && text[stop] != '\n') ++stop;
        lines.push_back(text.substr(at, stop - at));
        at = stop;
        if (at < end && text[at] == '\r') ++at;
        if (at < end && text[at] == '\n') ++at;
    }
    return lines;
}

std::string PathFromMacro(const std::string& macroText) { return PathFromMacro(SplitMacroLines(macroText)); }

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::size_t at = 0;
    const std::size_t end = commandLine.size();

    // The program's own path: no backslash rules, quotes only group.
    std::string program;
    bool quoted = false;
    while (at < end && (quoted || !IsBlank(commandLine[at]))) {
        if (commandLine[at] == '"') quoted = !quoted;
        else program += commandLine[at];
        ++at;
    }
    args.push_back(program);

    for (;;) {
        while (at < end && IsBlank(commandLine[at])) ++at;
        if (at >= end) break;
        std::string argument;
        quoted = false;
        while (at < end && (quoted || !IsBlank(commandLine[at]))) {
            std::size_t backslashes = 0;
            while (at < end && commandLine[at] == '\\') {
                ++backslashes;
                ++at;
            }
            if (at < end && commandLine[at] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                } else if (quoted && at + 1 < end && commandLine[at + 1] == '"') {
                    argument += '"';
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                argument.append(backslashes, '\\');
                if (at < end && (quoted || !IsBlank(commandLine[at]))) argument += commandLine[at++];
            }
        }
        args.push_back(argument);
    }
    return args;
}

std::vector<std::string> CommandLineArguments() {
    std::vector<std::string> args = SplitCommandLine(GetCommandLineA());
    args.erase(args.begin());
    return args;
}
