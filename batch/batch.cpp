#include "batch/batch.h"

#include <algorithm>

#include "app/files.h"
#include "app/numbers.h"
#include "engine/progress.h"
#include "queue/probe_file.h"

namespace batch {

Batch::Batch(const ProgramProfile& profile, HandleWatcher& watcher, std::function<uint32_t()> clock,
             BatchObserver& observer)
    : profile_(profile), clock_(clock), observer_(observer), pool_(watcher, std::move(clock)) {
    pool_.setHost(this);
}

Batch::Added Batch::add(const std::string& path, const Mp3Group& defaults) {
    std::unique_ptr<TFileData> job = ProbeFile(profile_, defaults, path).job;
    if (std::find(paths_.begin(), paths_.end(), path) != paths_.end()) return Added::Duplicate;
    if (!job) return Added::Unsupported;
    job->Order = static_cast<int32_t>(jobs_.size());
    paths_.push_back(path);
    jobs_.push_back(std::move(job));
    return Added::Queued;
}

EncoderPool::StartResult Batch::start(const Settings& settings) {
    settings_ = settings;
    startTick_ = clock_();
    nowTick_ = startTick_;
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
    nowTick_ = clock_();
    speed_ = 0;
    for (const SlotSnapshot& shot : pool_.snapshot()) {
        TFileData& job = *shot.slot->FileData;
        shot.slot->NowTick = nowTick_;
        const long double mp3Bytes = shot.outputBytes > 0 ? static_cast<long double>(shot.outputBytes) : 0;
        job.Wave.DoneBytes =
            DoneBytesFromMp3Size(mp3Bytes, job.Mp3.Bitrate, job.Wave.Channels, job.Wave.Bits, job.Wave.Rate);
        const uint32_t ms = nowTick_ - shot.slot->StartTick;
        if (ms > 0 && job.Wave.Size > 0)
            speed_ += job.Wave.Seconds * (static_cast<long double>(job.Wave.DoneBytes) / job.Wave.Size) / (ms / 1000.0L);
    }
}

BatchSnapshot Batch::snapshot() const {
    BatchSnapshot shot;
    shot.phase = phase_;
    shot.jobs = static_cast<int>(jobs_.size());
    shot.running = const_cast<EncoderPool&>(pool_).runningCount();
    for (const auto& job : jobs_) {
        shot.bytes += job->Wave.Size;
        shot.doneBytes += job->Wave.DoneBytes;
        if (job->State == JobState::Completed || job->State == JobState::Skipped) ++shot.processed;
    }
    shot.elapsedMs = phase_ == RunPhase::Idle ? 0 : nowTick_ - startTick_;
    shot.percent = shot.bytes > 0 ? shot.doneBytes * 100 / shot.bytes : 0;
    shot.speed = speed_;
    shot.remainingSeconds = RemainingSeconds(shot.elapsedMs, shot.percent);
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
    EndFacts facts;
    facts.outcome = outcome;
    facts.oneSlot = run.slots == 1;
    facts.deletesStopped = run.deleteStopped;
    facts.tagged = job.Tag.Present;
    facts.movesIntoTarget =
        profile_.writesBesideSource && profile_.writesBesideSource(run.encoderVersion) && !run.targetFolder.empty();
    facts.deletesSource = profile_.deletesSourceAfterSuccess && job.Mp3.Delete;
    const EndPlan plan = PlanJobEnd(facts);

    slot.NowTick = clock_();
    const uint32_t ms = slot.NowTick - slot.StartTick;
    const auto seconds = static_cast<int32_t>(RoundEven(ms * 0.001L));
    const std::optional<uint32_t> share =
        run.slots > 1 ? std::optional(static_cast<uint32_t>(slot.ClockShareMs + 0.5)) : std::nullopt;
    const EndEffects effects = CarryOutJobEnd(plan, slot, run, settings_.writesId3v2, seconds, share);
    if (plan.state == JobState::Completed) job.Wave.DoneBytes = job.Wave.Size;
    else job.Wave.DoneBytes = 0;
    observer_.jobEnded(job, outcome, exitCode, ms, effects);
}

void Batch::BatchEnded(BatchEnd end) {
    end_ = end;
    nowTick_ = clock_();
    phase_ = RunPhase::Finished;
}

}  // namespace batch
