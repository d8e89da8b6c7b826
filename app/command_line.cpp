/*
 * Turns a command line into arguments and one argument back into command-line text. The splitter
 * makes one pass with a single index, reading the program path first under simpler rules, then the
 * rest. The quoting mirrors the splitter's backslash counting, so a change to one must be matched
 * in the other.
 */
#include "app/command_line.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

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
    // Pushed even when empty, so the result has at least one element.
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
                // The blank test is repeated because the backslashes may have run up to the
                // separator, which must not join the argument.
                if (at < end && (quoted || !IsBlank(commandLine[at]))) argument += commandLine[at++];
            }
        }
        args.push_back(argument);
    }
    return args;
}

std::string QuotedArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows, so a folder ending in one backslash gets two, which split back
    // into one.
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}
