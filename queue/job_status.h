#pragma once
// The status texts and progress images of a job, derived from its state.

#include <cstdint>
#include <string>

#include "queue/file_data.h"

// Status texts of a job, shown in its row and derived from its state.
inline const std::string kStatusQueued = "Queued";
inline const std::string kStatusPreparing = "Preparing...";
inline const std::string kStatusCompleted = "Completed";
inline const std::string kStatusSkipped = "Skipped";
// A job whose encoder has ended and whose MP3 is being checked.
inline const std::string kStatusChecking = "Checking...";
// Followed by the encoding time when the encoder ended with success.
inline const std::string kStatusCompletedInPrefix = "Completed in ";
// Follows the whole percentage while the encoder runs ("37% completed").
inline const std::string kStatusPercentSuffix = "% completed";

// The decoder's codes of an MP3 that failed its check.
constexpr int32_t kMp3DamagedCode = 6;
constexpr int32_t kMp3TooShortCode = 7;
// A failed job's code when the slot's staying encoder ended in the middle of
// it without answering (it broke, or was ended from outside): no decoder's code.
constexpr int32_t kEncoderEndedCode = 100;

// A failed job's status: why its source could not be decoded, from the
// decoder's exit code ("Failed: source damaged"), or why its MP3 failed its
// check ("Failed: MP3 damaged", "Failed: MP3 too short").
std::string SourceFailureText(int32_t decoderExitCode);

// The source as messages name it: pathText (its path, or its file name),
// and for a track of a disc image the track's row after it: "Album.flac (03 - Title)".
std::string SourceTextOf(const TFileData& job, const std::string& pathText);

// The batch's end with failed jobs: "1 job failed: its source could not be
// decoded." / "3 jobs failed: their sources could not be decoded."
std::string FailedJobsText(int failed);
// The same when failedChecks of them are MP3 files that failed their check.
std::string FailedJobsText(int failed, int failedChecks);

// A job completed from a damaged lossy source, encoded as far as it plays
// ("Damaged sources"): "Completed (source cut at 1:59)".
std::string CompletedFromCutSourceText(const std::string& cutAt);
// The batch's end with such jobs: "1 job completed from a damaged source:
// its MP3 holds what plays of it." / "2 jobs completed from damaged
// sources: their MP3 files hold what plays of them."
std::string CutSourcesText(int completedFromCut);

// The end of a batch with failed jobs or jobs completed from damaged
// sources: the FailedJobsText line, then the CutSourcesText line, each only
// where there are such jobs (a carriage return between them).
std::string BatchEndText(int failed, int failedChecks, int completedFromCut);

// "37% completed" for 37.
std::string PercentCompletedText(int percent);
// "Completed in " followed by the given time text.
std::string CompletedInText(const std::string& timeText);

// Row images: the small image is the progress stage 0..4, the state image
// is the tag marker or none.
constexpr int kFirstProgressStage = 0;
constexpr int kLastProgressStage = 4;
constexpr int kTagMarkerImage = 5;
constexpr int kNoStateImage = -1;

// The progress stage for a percentage done: the whole number part of
// percent x 0.04, kept within 0..4.
int ProgressStageImage(long double percent);

// The status text of a state. detail: the percent text of a running job, the
// time text of a completed one ("Completed in " + detail; plain "Completed"
// when empty), the SourceFailureText of a failed one.
std::string StatusText(JobState state, const std::string& detail = {});
