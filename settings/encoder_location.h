#pragma once
// The encoder executable: the folder its open dialog starts in, and the
// BladeEnc version read out of the executable's banner.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "utils/byte_reader.h"

namespace encoder_location {

// The open dialog's filters.
inline const std::string kBladeEncFilter = "BladeEnc executable|bladeenc*.exe";
inline const std::string kLameFilter = "Lame executable|lame*.exe";

// The folder part of a path: up to its last backslash or colon, a final
// backslash dropped unless it follows a colon or another backslash
// ("C:\Tools\a.exe" gives "C:\Tools", "C:\a.exe" gives "C:\").
std::string FolderPart(const std::string& path);

// The folder the dialog starts in for the encoder path: its folder part, or
// the current folder when it has none; a folder that does not exist gives its
// parent (cut back to its last backslash, keeping it), and a relative folder
// without any backslash that does not exist gives the current folder.
std::string DialogFolder(const std::string& encoderPath, const std::string& currentFolder,
                         const std::function<bool(const std::string&)>& folderExists);

// The encoder program that the path text names. A bare file name (the
// default "Lame.exe" or "BladeEnc.exe") that is not in the current folder is
// looked for beside the running program, where the downloads put the
// encoder, and then given as that full path; any other text stays as it is.
std::string EncoderProgram(const std::string& pathText, const std::string& programFolder,
                           const std::function<bool(const std::string&)>& fileExists);
// The same for this process: the current folder, then the program's folder.
std::string LocateEncoder(const std::string& pathText);

// Whether the encoder at encoderPath is the one that ships beside the
// program (its default name there, any letter case) and was built with the
// serve mode, which runs job after job in one process: a LAME the user put
// there in its place is started once per job. The executable is read once
// for each size and time it has.
bool IsShippedServingEncoder(const std::string& encoderPath, const std::string& defaultName);

// The version banner's marker.
inline constexpr std::string_view kVersionMarker = "=======";
constexpr std::size_t kVersionBlockSize = 4096;
constexpr std::size_t kVersionOffset = 69;
constexpr std::size_t kVersionOffsetAfterLine = 93;

// Whether the text (up to its first NUL) is a number: optional leading
// blanks, an optional sign, digits with an optional decimal point and an
// optional exponent, nothing after them.
bool IsNumberText(std::string_view text);
// The caption for the four bytes at the version offset: "v " and the text
// (up to its first NUL) when it is a number, else "v ?.??". Fewer than four
// bytes (the file ended) give "v ?.??".
std::string VersionCaption(std::string_view fourBytes);

// The version caption in an executable's bytes: the caption for the four
// bytes at kVersionOffset behind the first marker (at kVersionOffsetAfterLine
// when those start with '='); nothing when no block of kVersionBlockSize
// bytes holds the marker.
std::optional<std::string> VersionCaptionIn(const ByteReader& read);

// Reads the executable's version caption: empty when the file cannot be
// opened; nothing when no block of 4096 bytes holds the marker (the caption
// is then left as it was).
std::optional<std::string> ReadVersionCaption(const std::string& executablePath);

}  // namespace encoder_location
