#pragma once
// Cue sheets, as CD rippers write them beside a disc image ("Album.flac" and
// "Album.cue") or into the image itself (FLAC's CUESHEET comment): the text's
// encoding, and the sheet's commands read into files, tracks and their
// indexes, with the texts and remarks that become the tracks' tags. Pure
// functions over text the caller read (at most kLargestCueSheet bytes); where
// each track begins and ends in the files is queue/cue_tracks.h's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The largest sheet read: real ones hold a few kilobytes.
constexpr std::size_t kLargestCueSheet = 1u << 20;
// The longest line read; a longer one refuses the sheet.
constexpr std::size_t kLongestCueLine = 8192;
// The most FILE commands of a sheet (a disc has at most 99 tracks).
constexpr std::size_t kMostCueFiles = 99;
// The most remarks kept in one place (the sheet's head or a track); more are ignored.
constexpr std::size_t kMostCueRemarks = 64;

// Where the sheet's bytes come from: a .cue file, whose encoding the bytes
// must tell, or a FLAC file's Vorbis comment, which is UTF-8 by that format.
enum class CueOrigin { SheetFile, FlacComment };

// Bytes in the system's ANSI code page as UTF-8; nothing where they are not
// text in it. The program passes a MultiByteToWideChar-based one, tests their own.
using AnsiToUtf8 = std::function<std::optional<std::string>(std::string_view bytes)>;

// A sheet's bytes as UTF-8 text (its byte-order mark left out). A byte-order
// mark decides (UTF-8, UTF-16 little- or big-endian); without one, UTF-16
// shows by a zero byte beside the first character, bytes that are valid
// UTF-8 are UTF-8, and any others go through ansiToUtf8. A FlacComment is
// UTF-8 whatever it holds. What cannot be a character (a lone surrogate, an
// odd last byte, a malformed UTF-8 sequence) becomes U+FFFD. Nothing for
// more than kLargestCueSheet bytes or bytes ansiToUtf8 refuses.
std::optional<std::string> DecodeCueText(std::string_view bytes, CueOrigin origin, const AnsiToUtf8& ansiToUtf8);

// A time of the sheet, mm:ss:ff, as a count of CD frames (75 a second).
using CueFrames = uint32_t;
constexpr CueFrames kCueFramesPerSecond = 75;

// "REM KEY value": the key in upper case, the value as written (without its quotes).
struct CueRemark {
    std::string key;
    std::string value;
};

// FILE "name" TYPE.
struct CueFile {
    std::string name;
    std::string type;  // "WAVE", "FLAC", "BINARY", ... as written, in upper case
    int32_t line = 0;
};

// INDEX NN mm:ss:ff: a position in the FILE it stands under.
struct CueIndex {
    int32_t number = 0;  // 0 begins the gap before the track, 1 the track itself
    std::size_t file = 0;
    CueFrames frames = 0;
    int32_t line = 0;
};

struct CueSheetTrack {
    int32_t number = 0;  // 1 to 99
    std::string type;    // "AUDIO", "MODE1/2352", ... in upper case
    bool audio = true;
    std::size_t file = 0;  // the FILE the TRACK line stands under
    int32_t line = 0;
    std::vector<CueIndex> indexes;  // in rising numbers
    std::string title;
    std::string performer;
    std::string songwriter;
    std::string isrc;
    std::string flags;  // "DCP PRE", as written
    std::optional<CueFrames> pregap;
    std::optional<CueFrames> postgap;
    std::vector<CueRemark> remarks;
};

struct CueSheet {
    // The sheet's head, before the first TRACK.
    std::string catalog;
    std::string title;
    std::string performer;
    std::string songwriter;
    std::vector<CueRemark> remarks;
    std::vector<CueFile> files;
    std::vector<CueSheetTrack> tracks;  // in rising numbers
};

// Why a sheet is refused, and its line (1-based; 0 for the sheet as a whole).
struct CueError {
    int32_t line = 0;
    std::string reason;
};

// The sheet of a UTF-8 text. Keywords in any letter case, values quoted or
// bare, blanks of spaces and tabs, lines ended by CR LF, LF or CR; blank
// lines and unknown commands are passed over. A TRACK before any FILE, an
// INDEX outside a track, a malformed time (not digits, seconds from 60 or
// frames from 75), track numbers that do not rise or lie outside 1 to 99,
// a track's indexes that do not rise, a FILE without a name, a line over
// kLongestCueLine bytes or more than kMostCueFiles files refuse the sheet.
std::variant<CueSheet, CueError> ParseCueSheet(std::string_view utf8);

// A track's or an index's number as the sheet writes it, in two digits at least: "03".
std::string CueNumberText(int32_t number);

// The value of the first remark with the key (in upper case); empty without one.
std::string RemarkValue(const std::vector<CueRemark>& remarks, std::string_view key);
