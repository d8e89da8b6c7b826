#pragma once
// The ID3 version 1 tag: the last 128 bytes of an MP3 file. Tags are only ever
// written and cut off again; their contents are never read back from a file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "queue/file_data.h"

constexpr int kGenreCount = 148;
constexpr std::size_t kTagSize = 128;

// The genre names by genre number: 0 "Blues" to 147 "Synthpop".
const std::array<const char*, kGenreCount>& GenreNamesByNumber();

// The genre box's order: every name once, sorted without regard to letter case
// (ASCII letters folded, then byte order), the same on every system. A job's
// `Tag.Genre` is a position in this list.
const std::vector<std::string>& SortedGenreNames();

// The genre byte stored for a position in the sorted list: the genre's number,
// or 255 when the position names no genre (-1, or past the list).
uint8_t GenreByte(int32_t sortedPosition);

// The whole tag for a job's tag texts and genre: "TAG", title, artist, album
// (30 bytes each), year (4), comment (30), genre byte. Texts are padded with NULs.
std::array<uint8_t, kTagSize> TagBytes(const TagGroup& tag);

struct SourcePicture;

// The ID3 version 2.3 tag for the same texts, in UTF-16 so that any script
// survives: title (TIT2), artist (TPE1), album (TALB), year (TYER), comment
// (COMM, language "eng") and genre (TCON, "(number)"); empty texts and no
// genre leave their frame out. The tag's details add the full texts where
// they still stand (see TagDetails), the source's genre text, track (TRCK)
// and disc (TPOS) as "3" or "3/12", album artist (TPE2), composer (TCOM) and
// the cover (APIC) when one is given. userTexts: TXXX frames (description,
// text), both ISO-8859-1 (the ReplayGain values, a disc's catalog). isrc: a
// disc image's track's ISRC (TSRC), empty: none.
std::string Id3v2Bytes(const TagGroup& tag, const SourcePicture* cover = nullptr,
                       const std::vector<std::pair<std::string, std::string>>& userTexts = {},
                       const std::string& isrc = {});

// The length of the ID3 version 2 tag at the start of the bytes (0 without one).
std::size_t Id3v2Length(std::string_view bytes);

// An ID3 version 2.3 tag of ours (no unsynchronisation, no extended header)
// with its TXXX frames of the given descriptions replaced by the given ones
// (at its end); empty when the bytes are no such tag.
std::string WithUserTexts(std::string_view tag, const std::vector<std::pair<std::string, std::string>>& userTexts);

// Puts the TXXX frames into the ID3 version 2.3 tag of the MP3 file, the
// frames of the same descriptions replaced (an album's ReplayGain values for
// a member no longer queued). Does nothing to a file without such a tag.
void WriteUserTexts(const std::string& path, const std::vector<std::pair<std::string, std::string>>& userTexts);

// Cuts a tag off the end of the job's MP3 file (`Mp3.Path`), if it has one,
// and with withId3v2 the ID3 version 2 tag at its start too.
// Does nothing for a missing record, an empty path or a file that cannot be opened.
void RemoveTag(const TFileData* job, bool withId3v2 = false);

// Replaces the tag at the end of the job's MP3 file with the job's tag, so a
// file never carries two; with withId3v2 also the ID3 version 2.3 tag at its
// start, with the job's ReplayGain values when its check measured them (a
// measured job without a tag gets the version 2.3 tag alone), and for a
// track of a disc image its ISRC (TSRC) and its disc's catalog (TXXX
// "CATALOGNUMBER") where the sheet gives them. Does nothing
// when the file cannot be opened.
void WriteTag(const TFileData* job, bool withId3v2 = false);
