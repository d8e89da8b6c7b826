#pragma once
// The batch without a window: the job records in queue order, the run phase,
// the batch clock and the totals, and the host side of the encoder pool
// (each claim and end carried out by the rules of batch/job_claim.h). Its
// questions and reports go to a BatchObserver; snapshot() gives every figure
// a display shows.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/program_profile.h"
#include "batch/batch_clock.h"
#include "batch/job_claim.h"
#include "batch/progress_reading.h"
#include "engine/encoder_pool.h"
#include "engine/stall_watch.h"
#include "tags/job_tags.h"

namespace batch {

enum class RunPhase { Idle, Running, Stopping, Finished };

// What the batch asks and tells while it runs.
class BatchObserver {
public:
    virtual ~BatchObserver() = default;
    // output: the MP3 the encoder would write.
    virtual bool confirm(ClaimQuestion question, const TFileData& job, const std::string& output) = 0;
    virtual void passedOver(const TFileData& job) = 0;
    virtual void gaveUp(const TFileData& job, ClaimProblem problem, const std::string& detail) = 0;
    virtual void launchFailed(const TFileData& job, unsigned long error) = 0;
    // A job's encoder has ended; ms: the job's encoding time.
    virtual void jobEnded(const TFileData& job, EncoderOutcome outcome, int32_t exitCode, uint32_t ms,
                          const EndEffects& effects) = 0;
    // The encoder of this source had stopped working and was ended (its job then ends as stopped).
    virtual void hung(const std::string& source) = 0;
};

struct BatchSnapshot {
    RunPhase phase = RunPhase::Idle;
    int jobs = 0;
    int processed = 0;       // completed or skipped
    int running = 0;
    BatchTotals totals;
    uint32_t elapsedMs = 0;  // the batch clock
    // The figures of the latest progress tick: the oldest running job's, with
    // the batch's percentage and the speed of every running encoder together.
    ProgressFigures lead;
};

class Batch : private EncoderPoolHost, private ClaimHost {
public:
    Batch(const ProgramProfile& profile, HandleWatcher& watcher, std::function<uint32_t()> clock,
          BatchObserver& observer);

    enum class Added { Queued, Duplicate, Unsupported };
    // Probes the file and queues it (options from defaults, its tag by the
    // rules) unless it is queued already.
    Added add(const std::string& path, const Mp3Group& defaults, const TagRules& tags = {});
    const std::vector<std::unique_ptr<TFileData>>& jobs() const { return jobs_; }

    // The run's settings and the answers that the options give without asking.
    struct Settings {
        RunSettings run;
        bool asksOverwrite = true;
        bool checksSpace = true;
        bool writesId3v2 = false;
        bool estimateForBatch = true;  // the time estimate is the batch's, else the running job's
    };
    EncoderPool::StartResult start(const Settings& settings);
    // Ends every running encoder; their jobs end as stopped.
    void stop();
    // The progress of the running jobs, from their growing MP3 files, and
    // the watch for hung encoders.
    void tick();
    RunPhase phase() const { return phase_; }
    BatchEnd end() const { return end_; }
    BatchSnapshot snapshot() const;
    EncoderPool& pool() { return pool_; }

private:
    // EncoderPoolHost
    ClaimResult ClaimNextJob(TNowEncoding& slot, std::string& commandLine) override;
    void LaunchFailed(TNowEncoding& slot, DWORD error) override;
    void JobStarted(TNowEncoding& slot) override;
    void JobEnded(TNowEncoding& slot, EncoderOutcome outcome, int32_t exitCode) override;
    void BatchEnded(BatchEnd end) override;
    // The totals from every job's bytes.
    void recount();
    // ClaimHost
    void preparing(TFileData&) override {}
    bool isQueuedSource(const std::string& path) const override { return paths_.count(path) > 0; }
    bool confirm(ClaimQuestion question, const TFileData& job, const std::string& output) override {
        return observer_.confirm(question, job, output);
    }
    void passedOver(TFileData& job) override {
        recount();
        observer_.passedOver(job);
    }
    void gaveUp(TFileData& job, ClaimProblem problem, const std::string& detail) override {
        observer_.gaveUp(job, problem, detail);
    }

    const ProgramProfile& profile_;
    std::function<uint32_t()> now_;
    BatchObserver& observer_;
    EncoderPool pool_;
    Settings settings_;
    std::vector<std::unique_ptr<TFileData>> jobs_;
    std::unordered_set<std::string> paths_;  // queued paths, for the duplicate test
    RunPhase phase_ = RunPhase::Idle;
    BatchEnd end_ = BatchEnd::Completed;
    BatchClock clock_;
    BatchTotals totals_;
    ProgressFigures lead_;
    StallWatch stalls_;
};

}  // namespace batch
