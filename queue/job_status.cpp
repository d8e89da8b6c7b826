#include "queue/job_status.h"

#include <cmath>

std::string PercentCompletedText(int percent) {
    return std::to_string(percent) + kStatusPercentSuffix;
}

std::string CompletedInText(const std::string& timeText) {
    return kStatusCompletedInPrefix + timeText;
}

int ProgressStageImage(long double percent) {
    const long double stage = std::trunc(percent * 0.04L);
    if (!(stage >= kFirstProgressStage)) return kFirstProgressStage;  // also NaN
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
    }
    return {};
}

