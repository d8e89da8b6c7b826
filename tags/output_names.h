#pragma once
// The MP3 names made from a job's tag by the "Output names" pattern, such as
// "%albumartist%\%album%\[%disc%-]%track% - %title%": a path below the target
// folder (or the source's folder) that Windows accepts whatever the tag texts
// hold. Pure text work; the batch decides with it (batch/output_names.h).
//
// The pattern: the fields of the file-name tag pattern (tags/job_tags.h) and
// %filename% (the source's name without its extension); "\" or "/" separates
// folders; a part in "[" "]" is left out when a field inside it has no value;
// every other character stands for itself.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "queue/file_data.h"

// The longest name of one folder or file, and of a whole path, in UTF-16
// units (MAX_PATH less its ending NUL).
constexpr std::size_t kMaxNameUnits = 255;
constexpr std::size_t kMaxPathUnits = 259;
// The most folders a pattern makes: with one-character names they leave a
// target folder of 180 units room within kMaxPathUnits, with a number up to " (9999)".
constexpr int kMaxPatternFolders = 32;

// The texts a pattern's fields take; empty: no value.
struct NameValues {
    std::string title;
    std::string artist;
    std::string album;
    std::string albumArtist;
    std::string year;
    std::string track;  // "03"; three digits when the track total is 100 or more
    std::string disc;   // empty when the disc total is 1
    std::string genre;
    std::string composer;
    std::string comment;
    std::string fileName;  // the source's name without its extension
};

// The values of a job's tag (none without one) at full length where the
// source gave them (see TagDetails).
NameValues NameValuesOf(const TagGroup& tag, const std::string& fileName);

// The values of an example job ("Artist", "Album", track "01", ...), for the
// preview when no job is at hand; its source is kExampleSource.
NameValues ExampleNameValues();
inline constexpr const char* kExampleSource = "C:\\Music\\Artist\\Album\\01 - Title.flac";

// Why the pattern cannot be used, in a sentence; nothing when it can. Refused:
// an unknown %field%, a "[" without its "]" or inside another, a "]" alone,
// a character that Windows refuses in names (: * ? " < > | and control
// characters), and more than kMaxPatternFolders folders.
std::optional<std::string> OutputPatternProblem(std::string_view pattern);

// The folders and the name (before ".mp3") that the pattern gives, each a
// name Windows accepts: no leading spaces, no trailing dots or spaces, "_"
// for an empty one, "_" after a reserved device name, at most kMaxNameUnits.
// A refused pattern gives the source's name alone.
struct OutputName {
    std::vector<std::string> folders;
    std::string name;
    bool operator==(const OutputName&) const = default;
};
OutputName ExpandOutputPattern(std::string_view pattern, const NameValues& values);

// base (ending with "\") + the folders + the name, " (number)" from 2 on,
// and ".mp3": at most kMaxPathUnits in all, reached by shortening the name,
// then the folders from the last (never inside a surrogate pair). A base too
// long for even one-character names gives the shortest path it can.
std::string OutputPathFor(const std::string& base, const OutputName& name, int number = 1);

// A text's length in UTF-16 units.
std::size_t Utf16Units(std::string_view utf8);
