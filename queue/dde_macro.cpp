/*
 * Wraps a path as bracketed, quoted macro text and gets it back by position: the lines are joined
 * with CR LF again, then two characters in front and four behind are cut off. PathFromMacro checks
 * only the length; PathNamedByMacro also checks the characters before calling it.
 */
#include "queue/dde_macro.h"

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

std::optional<std::string> PathNamedByMacro(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    // The length test must come first, since size() - 4 would wrap around on a shorter text. An
    // empty path makes exactly six characters with its CR LF and is refused here.
    if (text.size() <= 6 || text.compare(0, 2, "[\"") != 0 || text.compare(text.size() - 4, 4, "\"]\r\n") != 0)
        return std::nullopt;
    std::string path = PathFromMacro(lines);
    if (path.empty()) return std::nullopt;
    return path;
}
