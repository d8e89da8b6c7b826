/*
 * Turns job states, exit codes and counts into the texts that rows and batch messages show, and a
 * percentage into a row image. The functions keep no state and touch no row: SetJobState in
 * job_record.cpp passes StatusText's result to the list, while StateOfStatus there reads such
 * texts back, so their wording matters.
 */
#include "queue/job_status.h"

#include <cmath>

std::string SourceFailureText(int32_t decoderExitCode) {
    switch (decoderExitCode) {
    case 2: return "Failed: source unreadable";
    case 3: return "Failed: source damaged";
    case 4: return "Failed: source ends early";
    case kMp3DamagedCode: return "Failed: MP3 damaged";
    case kMp3TooShortCode: return "Failed: MP3 too short";
    case kEncoderEndedCode: return "Failed: encoder ended";
    default: return "Failed: decoder error " + std::to_string(decoderExitCode);
    }
}

std::string FailedJobsText(int failed) {
    if (failed == 1) return "1 job failed: its source could not be decoded.";
    return std::to_string(failed) + " jobs failed: their sources could not be decoded.";
}

std::string FailedJobsText(int failed, int failedChecks) {
    // failedChecks is a part of failed, not an addition to it: 3 and 1 give the mixed text for 3
    // jobs.
    if (failedChecks == 0) return FailedJobsText(failed);
    if (failedChecks == failed)
        return failed == 1 ? "1 job failed: its MP3 did not pass the check."
                           : std::to_string(failed) + " jobs failed: their MP3 files did not pass the check.";
    return std::to_string(failed) +
           " jobs failed: their sources could not be decoded or their MP3 files did not pass the check.";
}

std::string CompletedFromCutSourceText(const std::string& cutAt) {
    // Starting with kStatusCompleted lets IsCompleted, which compares only that prefix, accept
    // this text.
    return kStatusCompleted + " (source cut at " + cutAt + ")";
}

std::string CutSourcesText(int completedFromCut) {
    if (completedFromCut == 1) return "1 job completed from a damaged source: its MP3 holds what plays of it.";
    return std::to_string(completedFromCut) +
           " jobs completed from damaged sources: their MP3 files hold what plays of them.";
}

std::string BatchEndText(int failed, int failedChecks, int completedFromCut) {
    // With both counts zero the text stays empty; failedChecks counts only when failed is above
    // zero.
    std::string text = failed > 0 ? FailedJobsText(failed, failedChecks) : std::string();
    if (completedFromCut > 0) {
        if (!text.empty()) text += '\r';
        text.append(CutSourcesText(completedFromCut));
    }
    return text;
}

std::string PercentCompletedText(int percent) {
    return std::to_string(percent) + kStatusPercentSuffix;
}

std::string CompletedInText(const std::string& timeText) {
    return kStatusCompletedInPrefix + timeText;
}

int ProgressStageImage(long double percent) {
    // Each stage spans 25 percent: 60 gives 2.4, cut to stage 2.
    const long double stage = std::trunc(percent * 0.04L);
    if (!(stage >= kFirstProgressStage)) return kFirstProgressStage;  // also NaN
    // Both bounds are tested before the cast, since converting NaN or a value outside int's range
    // is undefined.
    if (stage >= kLastProgressStage) return kLastProgressStage;
    return static_cast<int>(stage);
}

std::string StatusText(JobState state, const std::string& detail) {
    switch (state) {
    case JobState::Queued: return kStatusQueued;
    case JobState::Preparing: return kStatusPreparing;
    case JobState::Running: return detail;
    case JobState::Completed: return detail.empty() ? kStatusCompleted : CompletedInText(detail);
    case JobState::Skipped: return kStatusSkipped;
    // StateOfStatus reads failure texts as Running, so the Failed state has to be set through
    // SetJobState.
    case JobState::Failed: return detail;
    }
    return {};
}

std::string SourceTextOf(const TFileData& job, const std::string& pathText) {
    if (!job.isTrack()) return pathText;
    return pathText + " (" + job.Wave.Name + ")";
}
