#pragma once
// A cue sheet queued: one job per audio track of the disc image it names
// (queue/cue_tracks.h decides where each begins and ends). The sheet is read
// and its files are found and measured here, in the program's own process:
// headers only, as every probe (the decoder cuts the tracks at the encode).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_profile.h"
#include "queue/cue_tracks.h"
#include "queue/file_data.h"
#include "tags/job_tags.h"

// The file a sheet's FILE line names: as written when it is a full path,
// else in the sheet's folder; where that is missing, the file of the same
// base name with another extension the program takes ("Album.wav" named,
// "Album.flac" there). Empty when neither is there.
std::string FindCueFile(const std::string& sheetFolder, const std::string& name);

// What a sheet's tracks need of one image file: the rate, channels and
// sample frames of the stream the decoder gives for it. Nothing (rate 0)
// when it is no source the program takes, or its header does not tell its
// length.
CueFileFacts ImageFileFacts(const ProgramProfile& profile, const std::string& path);

struct CueIntake {
    std::vector<std::unique_ptr<TFileData>> jobs;  // in the sheet's order
    std::vector<std::string> images;               // the files the tracks are cut from
    // Why the sheet is refused ("line 12: an index past the end of Album.flac");
    // empty when its tracks are queued.
    std::string problem;
};

// The sheet's tracks as jobs with the options of defaults: each the first
// piece's file probed, its figures those of the track alone, its row
// "NN - Title", its tag the sheet's (with "Source tags" on; the image's own
// tags filling what the sheet lacks, the image's cover or the folder's).
// sheetBytes: the sheet's text as read (a .cue file's bytes, or the sheet a
// FLAC image holds: origin).
CueIntake CueSheetJobs(const ProgramProfile& profile, const Mp3Group& defaults, const std::string& sheetPath,
                       const std::string& sheetBytes, CueOrigin origin, const TagRules& rules);
// The same for a .cue file on disk.
CueIntake CueFileJobs(const ProgramProfile& profile, const Mp3Group& defaults, const std::string& sheetPath,
                      const TagRules& rules);

// The job of one track of an image (as the job list keeps it): its first
// piece's file probed anew, its figures the track's; null when that file is
// no source the program takes any more.
std::unique_ptr<TFileData> TrackJob(const ProgramProfile& profile, const Mp3Group& defaults, const ImageTrack& track,
                                    const std::string& rowText);
