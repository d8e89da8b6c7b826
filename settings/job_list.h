#pragma once
// The job-list file that keeps the unfinished jobs of a closed program for its
// next start: a signature, one record per job (path, options, tag) and the
// terminator -1. The bytes are made and read here without any file; the
// main window's SaveJobList and RestoreJobList (job_list.cpp) do the file
// input and output.
// No size is stored: a restored job is probed anew, which gives its source
// size, playing time and MP3 estimate (64-bit sizes). So sources beyond 2 GB
// leave the layout as it has always been, and every version reads the others'
// files; the recovery file has the same layout.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "queue/cue_sheet.h"
#include "queue/file_data.h"
#include "settings/settings_values.h"

namespace settings {

// One saved job: its source path, the options its program stores, its tag.
struct SavedJob {
    std::string path;
    Mp3Group options;  // only the program's stored fields count (see CopyStoredOptions)
    TagGroup tag;      // the texts and genre count only when tag.Present
    std::string output = {};  // the MP3 the batch decided for it (TFileData::DecidedOutput); empty: none
    std::vector<KeptAlbumMember> albumMembers = {};  // its album's members that completed before (ReplayGain)
    // A track of a disc image (path is then its first piece's file, which an
    // older version restores whole) and its row's "NN - Title"; no pieces: a whole file.
    ImageTrack track = {};
    std::string rowText = {};
};

// The most pieces a saved track may have: one in each of a sheet's files.
constexpr int32_t kMostSavedPieces = static_cast<int32_t>(kMostCueFiles);

// The file's bytes: the signature, the records in order, the terminator.
// Texts are written with their current lengths. The tags' details (TagDetails:
// full texts, track and disc, album artist, composer, the cover's path)
// follow the terminator, where every older version stops reading: "DETAILS",
// then for each tag that has any its record's position (from 0) and its
// fields (texts counted, numbers 32-bit), then -1. Each later section is a
// marker of the same length and its entries, then -1, where a reader that
// does not know the marker stops: "OUTPUTS", for each job that has one its
// record's position and the decided MP3's path (counted); "MEMBERS", for the
// jobs whose album has members that completed before, the record's position,
// the number of members, each one's MP3 path and measurement (the decoder's
// text); "TRACKS " (a space fills the marker's length), for each track of a
// disc image its record's position, the sheet's path (counted), the track's
// number (32-bit), the row's text, the ISRC and the catalog (counted), the
// number of pieces (32-bit, at most kMostSavedPieces), and each piece's path
// (counted), first and end sample frame (64-bit each).
std::string JobListBytes(std::string_view signature, Program program, const std::vector<SavedJob>& jobs);

struct ParsedJobList {
    bool signatureMatches = false;  // false: a foreign or unreadable file; no jobs
    bool complete = false;          // the terminator was reached
    std::vector<SavedJob> jobs;     // every record read whole, in file order
};

// Reads the bytes of a job-list file. A file that ends early, or a length
// larger than the rest of the file, stops the reading there: the records read
// whole before it are kept, the broken one is dropped. A path or text length
// of 0 or less gives an empty text. Tag texts are cut to their fields. A
// file without details (an older version's) gives tags without details, and
// one without outputs jobs without them. A track entry cut short, with a
// piece that ends before it begins or more pieces than kMostSavedPieces ends
// the tracks' reading; the jobs before it keep theirs, the others read as
// whole files.
ParsedJobList ParseJobList(std::string_view bytes, std::string_view signature, Program program);

// Copies the options that the program's records hold from `saved` onto `job`.
void CopyStoredOptions(const Mp3Group& saved, Program program, Mp3Group& job);

}  // namespace settings
