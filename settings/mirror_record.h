#pragma once
// The mirror's record: one UTF-8 text file in the target folder's root
// (quillet-mirror.txt, fendrel-mirror.txt) that says, per source, what the
// mirror last made of it, so that a run again does only what changed. The
// bytes are made and read here without any file.
//
// Layout: a first line "<program> mirror 1" (the program's name, then the
// format's version), then one line per entry, sorted by source as Windows
// compares names (ASCII letters folded to upper case, other bytes compared
// unsigned: '_' and '\\' sort after the letters), each line
// ending with "\n" (a "\r" before it is ignored). An entry's 14 fields are
// separated by tabs:
//   source  size  modified  audioIdentity  tagsHash  settingsHash  mp3
//   measured  silent  loudness  peak  albumLoudness  albumPeak  blocks
// Texts are escaped: "\\" a backslash, "\t" a tab, "\n" a line feed, "\r" a
// carriage return, "\xHH" (two hex digits) any other control byte or a byte
// that is not part of well-formed UTF-8, so the file stays UTF-8 and no text
// can break a line. size, modified and the block counts are decimal
// (unsigned 64-bit); measured and silent are 0 or 1; the four loudness
// numbers are the shortest decimal that reads back as the same double, the
// album's two empty when unknown; blocks are "BIN:COUNT" words separated by
// spaces (none: empty), bins 0 to 20000 as LoudnessValues::blocks holds them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "queue/file_data.h"

namespace settings {

// What the mirror made of one source.
struct MirrorEntry {
    std::string source;         // its path below its folder, '\\'-separated
    uint64_t size = 0;          // bytes
    uint64_t modified = 0;      // its last write time, FILETIME (100-ns units since 1601)
    std::string audioIdentity;  // hex text: the same audio gives the same identity
    std::string tagsHash;       // hex text of its tags and cover
    std::string settingsHash;   // hex text of the encoder, its version and its options (the pattern shows in mp3)
    std::string mp3;            // the MP3's path below the target folder
    // The MP3's measured loudness with its gating blocks, so that its album
    // can be measured again without decoding the members that did not change.
    LoudnessValues loudness;

    bool operator==(const MirrorEntry&) const = default;
};

struct MirrorRecord {
    std::string program;  // "quillet" or "fendrel": ASCII letters, digits, '-' and '_'
    std::vector<MirrorEntry> entries;

    bool operator==(const MirrorRecord&) const = default;
};

// The most entries a record is read with, blocks an entry is read with, and
// bytes a line may have (a longer line is damaged).
inline constexpr std::size_t kMostMirrorEntries = 10'000'000;
inline constexpr std::size_t kMostMirrorBlocks = 20'001;
inline constexpr std::size_t kLongestMirrorLine = 1 << 20;

// The file's bytes; the entries are written sorted by source (they need not
// be sorted here). Sources are expected to be distinct as Windows compares
// them: a reader keeps only the first of two that are not.
std::string MirrorRecordBytes(const MirrorRecord& record);

struct ParsedMirrorRecord {
    bool recognised = false;      // false: empty, foreign or of a later version; no entries
    MirrorRecord record;          // the entries read whole, sorted by source
    std::size_t damagedLines = 0;  // lines skipped: unreadable, too long, a repeated source, past the cap
};

// Reads a record's bytes. A line that cannot be read whole (a field missing or
// extra, a number that is not one, a bad escape, too many blocks, too long) is
// skipped and counted; the others are kept. Empty lines are ignored.
ParsedMirrorRecord ParseMirrorRecord(std::string_view bytes);

// Puts entries in the record's order: by source as Windows compares names.
void SortMirrorEntries(std::vector<MirrorEntry>& entries);

// The entry of a source (compared as Windows compares names) in entries
// sorted by SortMirrorEntries (as ParseMirrorRecord gives them), in
// O(log n); nothing when it has none.
const MirrorEntry* FindMirrorEntry(const MirrorRecord& record, std::string_view source);

}  // namespace settings
