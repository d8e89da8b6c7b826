#pragma once
// Where each audio track of a cue sheet begins and ends in the sheet's files,
// as a CD plays it, and the tags the sheet gives it: one entry per track, each
// a job of its own that the decoder cuts from the image. Pure: the caller
// finds the files and their facts, and hands them in. A sheet that does not
// fit its files is refused whole, nothing of it queued.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "queue/cue_sheet.h"
#include "tags/source_tags.h"

// What the caller found for one FILE of the sheet, in the sheet's order.
struct CueFileFacts {
    // The file to read: the named one, or the file of the same base name with
    // another extension the program takes where the named one is missing;
    // empty where neither is there.
    std::string path;
    int32_t rate = 0;      // Hz
    int32_t channels = 0;
    uint64_t frames = 0;   // the file's length in sample frames, as the decoder gives them
};

// Sample frames [first, end) of one file.
struct CuePiece {
    std::size_t file = 0;  // the FILE's position in the sheet (and in the facts)
    uint64_t first = 0;
    uint64_t end = 0;
};

struct CueTrack {
    int32_t number = 0;  // the sheet's; 0 for the hidden track before track 1
    int32_t line = 0;    // the TRACK line (for the hidden track, track 1's)
    // In the disc's order, at least one, none empty: two where the track
    // crosses from one file into the next.
    std::vector<CuePiece> pieces;
    // Title, artist (the track's PERFORMER, else the sheet's), album, album
    // artist, composer (SONGWRITER), genre, date, comment, disc number and
    // total (REM GENRE, DATE, COMMENT, DISCNUMBER, TOTALDISCS; a track's own
    // remark wins), track number and total (the highest audio track number).
    SourceTags tags;
    std::string isrc;
    std::string catalog;
};

// Audio before the first track's INDEX 01 of at least this many seconds is a
// track of its own, the hidden track.
constexpr uint32_t kShortestHiddenTrackSeconds = 4;

// The audio tracks of the sheet over its files (facts: one for each of
// sheet.files). A track runs from its INDEX 01 to the next audio track's
// INDEX 01, so each gap (INDEX 00 to 01) stays at the end of the track before
// it; the last runs to the end of the last file an audio track stands in.
// Audio before the first track's INDEX 01 (where the sheet's first track is
// audio) is track 0 where it lasts at least kShortestHiddenTrackSeconds,
// else the first track starts at its file's start.
// PREGAP and POSTGAP add nothing (they are silence the image lacks).
// A time is mm:ss:ff as a count of frames, at the file's own rate:
// frames * rate / 75 sample frames, rounded down. Non-audio tracks give no
// entry and do not bound the others; a file that holds only non-audio tracks
// is not read (it need not be there).
// Refused, with the line: a missing file, or one without sound (a rate or
// channel count of 0); files that differ in rate or channels; an index past
// its file's end; indexes that go back on the disc; an audio track without
// INDEX 01, or with no sound (it begins where the next one does); a sheet
// without audio tracks (line 0).
std::variant<std::vector<CueTrack>, CueError> CueTracksOf(const CueSheet& sheet, std::span<const CueFileFacts> facts);

// The queue's row text of a track: "NN - Title", or "NN" without a title.
std::string CueTrackRowText(const CueTrack& track);
