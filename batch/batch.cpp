#include "batch/batch.h"

#include <algorithm>

#include "utils/files.h"
#include "engine/progress.h"
#include "queue/probe_file.h"

namespace batch {

Batch::Batch(const ProgramProfile& profile, HandleWatcher& watcher, std::function<uint32_t()> clock,
             BatchObserver& observer)
    : profile_(profile), now_(clock), observer_(observer), pool_(watcher, std::move(clock)) {
    pool_.setHost(this);
}

Batch::Added Batch::add(const std::string& path, const Mp3Group& defaults, const TagRules& tags) {
    if (paths_.contains(path)) return Added::Duplicate;
    std::unique_ptr<TFileData> job = ProbeFile(profile_, defaults, path, tags).job;
    if (!job) return Added::Unsupported;
    job->Order = static_cast<int32_t>(jobs_.size());
    paths_.insert(path);
    jobs_.push_back(std::move(job));
    return Added::Queued;
}

EncoderPool::StartResult Batch::start(const Settings& settings) {
    settings_ = settings;
    clock_.reset();
    clock_.goOn(now_());
    lead_ = {};
    recount();
    phase_ = RunPhase::Running;
    const EncoderPool::StartResult result = pool_.begin(settings.run);
    if (result != EncoderPool::StartResult::Started) phase_ = RunPhase::Idle;
    return result;
}

void Batch::stop() {
    if (!pool_.active()) return;
    phase_ = RunPhase::Stopping;
    pool_.stopAll();
}

void Batch::tick() {
    const uint32_t now = now_();
    const std::vector<std::string> hung = stalls_.check(pool_, now);
    if (!hung.empty()) {
        for (const std::string& source : hung) observer_.hung(source);
        pool_.collectEnded();
        return;
    }
    if (pool_.paused() || !pool_.active()) return;
    lead_ = ReadProgress(pool_, clock_, now, totals_, settings_.estimateForBatch, [this](const TNowEncoding& slot) {
                const auto at = std::find_if(jobs_.begin(), jobs_.end(),
                                             [&](const auto& job) { return job.get() == slot.FileData; });
                return static_cast<int>(at - jobs_.begin()) + 1;
            }).lead;
}

void Batch::recount() {
    totals_ = {};
    for (const auto& job : jobs_) {
        totals_.bytes += job->Wave.Size;
        totals_.doneBytes += job->Wave.DoneBytes;
    }
}

BatchSnapshot Batch::snapshot() const {
    BatchSnapshot shot;
    shot.phase = phase_;
    shot.jobs = static_cast<int>(jobs_.size());
    shot.running = pool_.runningCount();
    for (const auto& job : jobs_)
        if (job->State == JobState::Completed || job->State == JobState::Skipped || job->State == JobState::Failed)
            ++shot.processed;
    shot.totals = totals_;
    shot.elapsedMs = phase_ == RunPhase::Idle ? 0 : clock_.elapsedMs();
    shot.lead = lead_;
    return shot;
}

ClaimResult Batch::ClaimNextJob(TNowEncoding& slot, std::string& commandLine) {
    const ClaimContext context{settings_.run, profile_, pool_, settings_.asksOverwrite, settings_.checksSpace};
    for (;;) {
        if (!FileExists(settings_.run.encoderPath)) return ClaimResult::Refused;
        const auto next = std::find_if(jobs_.begin(), jobs_.end(),
                                       [](const auto& job) { return job->State == JobState::Queued; });
        if (next == jobs_.end()) return ClaimResult::NoneLeft;
        switch (ClaimJob(**next, slot, context, *this, commandLine)) {
        case ClaimOutcome::Launch:
            return ClaimResult::Claimed;
        case ClaimOutcome::PassedOver:
            continue;
        case ClaimOutcome::GaveUp:
            return ClaimResult::Refused;
        case ClaimOutcome::Wait:
            return ClaimResult::NoneLeft;
        }
    }
}

void Batch::LaunchFailed(TNowEncoding& slot, DWORD error) {
    slot.FileData->State = JobState::Queued;
    observer_.launchFailed(*slot.FileData, error);
}

void Batch::JobStarted(TNowEncoding& slot) {
    slot.FileData->Started = true;
    slot.FileData->State = JobState::Running;
}

void Batch::JobEnded(TNowEncoding& slot, EncoderOutcome outcome, int32_t exitCode) {
    TFileData& job = *slot.FileData;
    const RunSettings& run = pool_.settings();
    const EndPlan plan = PlanJobEnd(EndFactsOf(outcome, job, run, profile_));

    const uint32_t endTick = now_();
    const uint32_t ms = endTick - slot.StartTick;
    // Up to its last progress tick, as the window shows it.
    if (plan.takeOutOfBatchClock) clock_.leaveOut(slot.NowTick - slot.StartTick);
    slot.NowTick = endTick;
    const EndEffects effects = CarryOutJobEnd(plan, slot, run, settings_.writesId3v2);
    if (plan.state == JobState::Completed) job.Wave.DoneBytes = job.Wave.Size;
    else job.Wave.DoneBytes = 0;
    recount();
    observer_.jobEnded(job, outcome, exitCode, ms, effects);
}

void Batch::BatchEnded(BatchEnd end) {
    end_ = end;
    clock_.read(now_());
    phase_ = RunPhase::Finished;
}

}  // namespace batch
