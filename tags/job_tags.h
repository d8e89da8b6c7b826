#pragma once
// How a queued job gets its tag: from the tags its source carries, or from
// its path by a name pattern such as "%artist%\%album%\%track% - %title%".
// Pure functions; tags/tag_files.h reads the files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "queue/file_data.h"
#include "tags/source_tags.h"

// What intake takes a job's tag from. Nothing by default: a restored job, for
// one, keeps the tag it was saved with.
struct TagRules {
    bool fromSources = false;  // "Source tags"
    bool fromNames = false;    // "Tags from file names"
    std::string namePattern;
    // "Split images by their cue sheet": a FLAC, WavPack or Monkey's Audio
    // image that holds a cue sheet is queued as its tracks.
    bool splitsImages = false;

    bool any() const { return fromSources || fromNames; }
};

constexpr const char* kDefaultNamePattern = "%artist%\\%album%\\%track% - %title%";

// The tags of a source by its first bytes: a RIFF/WAVE file, an AIFF file, an
// Ogg stream, an ASF file, an MP4 file, a WavPack, Monkey's Audio, TTA or
// Musepack stream (also after an ID3v2 tag), else a FLAC stream or an MP3 file. An INFO text that is not
// UTF-8 is read in the ANSI code page by decode.
std::optional<SourceTags> ReadAnySourceTags(const ByteReader& read, int64_t size, unsigned ansiCodePage,
                                            const CodePageDecoder& decode);

// The job's tag for the given tags, as the tag editor's Assign would give it:
// present, the ID3v1 fields cut to their lengths (the title the file name
// when none is given, the year the date's first four digits in a row), the
// genre's position (-1 for one the list lacks), and the details at full
// length, with the cover's path (TagDetails::CoverPath) as the caller found it.
TagGroup TagGroupOf(const SourceTags& tags, const std::string& fileName, const std::string& coverPath = {});

// The tags a name pattern gives a path. The pattern's parts between "\" (or
// "/") match the path's last folders and its name without extension, one
// part each; a part is literal text (letter case aside) and fields: %title%,
// %artist%, %album%, %year%, %track%, %disc%, %genre%, %comment%,
// %albumartist%, %composer%; any other %name% matches text and is ignored.
// A field takes one character or more, as few as the rest allows; %year%,
// %track% and %disc% take digits only. Nothing unless the whole pattern
// matches: a name that matches partly, or a pattern deeper than the path,
// gives no tags. So does a pathological pair that would take over a million
// steps to match (hundreds of fields against a name of thousands of
// characters).
std::optional<SourceTags> TagsFromName(std::string_view pattern, std::string_view path);

// One of the fields above, by its name between the "%" signs (letter case aside).
bool IsNamePatternField(std::string_view name);

// A path the pattern matches, its fields filled with example values
// ("C:\Music\Artist\Album\01 - Title.wav"): the preview's example when no job
// is at hand.
std::string ExamplePathFor(std::string_view pattern);

// The fields a set of tags holds, in one line: "Artist: A, Album: B, Track: 1, Title: C".
std::string TagsSummary(const SourceTags& tags);

// The preview of a pattern on a path: "Tag: " and the summary of what it
// gives, or "Tag: none, the pattern does not match this name".
std::string NamePatternPreview(std::string_view pattern, std::string_view path);
