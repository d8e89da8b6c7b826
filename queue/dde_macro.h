#pragma once
// The execute macros of the program's DDE channel as text: the macro that
// hands one path over, and the path read back out of a received one.

#include <optional>
#include <string>
#include <vector>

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

// The path a received macro names, or nothing when it is refused: only the
// form ["path"] names something, so lines that do not start with [" and end
// with "] (a stray command) or that hold an empty path are refused.
std::optional<std::string> PathNamedByMacro(const std::vector<std::string>& lines);
