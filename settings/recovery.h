#pragma once
// Keeping the running queue through a forced end of the program (a crash, an
// ended process, a power cut) while "Job save" is on. Two files lie beside the
// job-list file:
//  - the recovery file: the queue's unfinished jobs in the job-list layout, a
//    whole snapshot, rewritten now and then by writing beside it and moving the
//    new file into place;
//  - the finished-jobs record: one entry appended and flushed as each job
//    completes, so that a job finished after the last snapshot does not come
//    back. The next snapshot holds the same truth, and the record starts over.
// A start that finds the recovery file restores the snapshot less the finished
// jobs. Here are the decisions, without any file; recovery_keeper.cpp does the
// files for the main window.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/job_list.h"

namespace settings {

// Beside the job-list file: "c:\tools\quillet.dat" -> "c:\tools\quillet.rec" and "...\quillet.done".
std::string RecoveryFileFor(const std::string& jobListFile);
std::string FinishedRecordFor(const std::string& jobListFile);

// One entry of the finished-jobs record: the job's key (QueueKeyOf: its path,
// for a track of a disc image its sheet and number) as a path: its length,
// the path and its length again. The second length tells a whole entry from
// one that a forced end cut short.
std::string FinishedEntryBytes(const std::string& path);
// The paths of the whole entries in order; the reading stops at the first torn one.
std::vector<std::string> ParseFinishedRecord(std::string_view bytes);

// The snapshot's jobs less every job whose key is recorded as finished.
std::vector<SavedJob> FoldFinished(std::vector<SavedJob> jobs, const std::vector<std::string>& finished);

// The entries of the finished-jobs record that stay true once a new snapshot
// is in place: a path that the snapshot holds again (a finished file queued
// anew) must leave the record before the snapshot replaces the old one, or a
// forced end in between would drop that queued job.
std::vector<std::string> FinishedAfterSnapshot(const std::vector<std::string>& finished,
                                               const std::vector<SavedJob>& snapshot);

// Which of the two files a start restores from. The job-list file is written
// by a save of the settings and the recovery files are removed right after,
// so when both are there the newer one holds the truth: the job-list file when
// a forced end came between the two steps, the recovery file when the program
// went on after a save at the end of a batch (a cancelled shutdown).
enum class RestoreSource { None, JobList, Recovery };
RestoreSource ChooseRestoreSource(bool jobListExists, bool recoveryExists, bool recoveryIsNewer);

// When the next snapshot is written. A change marks the queue dirty; the
// snapshot may be written once the last one is long enough ago, so that a
// burst of changes (a large intake, a batch of short jobs) writes a few
// snapshots, not one per change. The gap grows with the time a snapshot took,
// so that saving never takes more than 1/kCostFactor of the time.
class SaveSchedule {
public:
    static constexpr uint32_t kMinGapMs = 2000;
    static constexpr uint32_t kCostFactor = 200;

    void changed() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    // True when a snapshot is waiting and may be written at `now` (a tick count).
    bool due(uint32_t now) const;
    // A snapshot was written at `now` and took `costMs`.
    void saved(uint32_t now, uint32_t costMs);
    // The smallest time between two snapshots, given the last one's cost.
    uint32_t gap() const;

private:
    bool dirty_ = false;
    bool everSaved_ = false;
    uint32_t lastSave_ = 0;
    uint32_t lastCost_ = 0;
};

}  // namespace settings
