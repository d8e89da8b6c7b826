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
// The room for a name's number, " (9999)", that the folders of a batch's
// MP3s keep beside a one-character name (see FitOutputFolders).
constexpr std::size_t kNumberUnits = 7;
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

// The folders of the MP3s that share them (one album, say), fitted so that
// base + the folders + the group's longest name (longestNameUnits, before
// ".mp3") stays within kMaxPathUnits: the folders are cut first, from the
// last, each down to one character before the one above it is cut, and only
// as far as that name needs; give it 1 + kNumberUnits at the least where
// the names may get numbers. Every member then gets the same folders.
std::vector<std::string> FitOutputFolders(const std::string& base, const std::vector<std::string>& folders,
                                          std::size_t longestNameUnits);

// folder (base + fitted folders, ending with "\") + the name, " (number)"
// from 2 on, and ".mp3": the name is cut, keeping its start, to what the
// path leaves it (never inside a surrogate pair); the folder never changes.
std::string OutputPathIn(const std::string& folder, const std::string& name, int number = 1);

// The path of one MP3 on its own: its folders fitted for its name alone, or
// for one character and its number where that is longer (FitOutputFolders),
// then OutputPathIn. A base too long for even
// one-character names gives the shortest path it can (see OutputRoomProblem).
std::string OutputPathFor(const std::string& base, const OutputName& name, int number = 1);

// Why the pattern's parts cannot fit below base at all, in a sentence:
// even with every folder and the name cut to one character (and room for
// its number) the path would pass kMaxPathUnits. Nothing when they fit.
std::optional<std::string> OutputRoomProblem(const std::string& base, const OutputName& name);

// A text's length in UTF-16 units.
std::size_t Utf16Units(std::string_view utf8);

// A text made fit for a file name: its separators and the characters Windows
// refuses replaced by look-alikes or removed, as a pattern's fields are.
std::string FitForName(std::string_view text);
