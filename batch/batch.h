#pragma once
// The batch: the one model of the queue that the window shows and the console
// programs run. It owns the job records in queue order and each job's state
// (the only truth: nothing is ever read back from a display), the view marks
// (selection, focus, cut), the run phase with pause, the batch clock, the
// totals, the queue operations, and the host side of the encoder pool (each
// claim and end carried out by the rules of batch/job_claim.h). Its questions,
// reports and change notices go to one BatchObserver; snapshot() gives every
// figure a display shows.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/program_profile.h"
#include "batch/batch_clock.h"
#include "batch/job_claim.h"
#include "batch/output_names.h"
#include "batch/progress_reading.h"
#include "queue/cue_intake.h"
#include "engine/encoder_pool.h"
#include "engine/stall_watch.h"
#include "tags/job_tags.h"

namespace batch {

enum class RunPhase { Idle, Running, Stopping, Finished };

// The run's settings and the answers that the options give without asking.
struct BatchSettings {
    RunSettings run;
    bool asksOverwrite = true;
    bool checksSpace = true;
    bool writesId3v2 = false;
    bool estimateForBatch = true;  // the time estimate is the batch's, else the running job's
    // The console's count: an ended job's done bytes are its whole source
    // when it completed and none otherwise. The window keeps each job's
    // estimate of its last progress tick, as its progress display shows it.
    bool endedJobCountsWhole = false;

    // ---- output names ----
    std::string outputPattern;    // "Output names": the MP3's folders and name from its tag; empty: the source's name
    bool keepsOutputsApart = false;  // two jobs never write one MP3 (always with a pattern): see batch/output_names.h
    bool copiesCover = false;     // "Copy cover": the folder image the tag takes is copied beside the MP3s
    // The outputs are decided for the whole queue.
    bool decidesOutputs() const { return keepsOutputsApart || !outputPattern.empty(); }
};

// What the settings name the MP3s by: target folder, tree depth, "Output names".
NamingRules NamingOf(const BatchSettings& settings);

// What the batch asks and tells. The questions and reports are answered by
// every host; the change notices (default: nothing) are for a display.
class BatchObserver {
public:
    virtual ~BatchObserver() = default;
    // output: the MP3 the encoder would write.
    virtual bool confirm(ClaimQuestion question, const TFileData& job, const std::string& output) = 0;
    virtual void passedOver(const TFileData& job) = 0;
    virtual void gaveUp(const TFileData& job, ClaimProblem problem, const std::string& detail) = 0;
    virtual void launchFailed(const TFileData& job, unsigned long error) = 0;
    // A job's encoder has ended and its end is carried out; ms: the job's encoding time.
    virtual void jobEnded(const TFileData& job, EncoderOutcome outcome, int32_t exitCode, uint32_t ms,
                          const EndEffects& effects) = 0;
    // The encoders of these sources had stopped working and were ended (their jobs are queued again).
    virtual void hung(const std::vector<std::string>& sources) = 0;

    // Each claim reads the settings as they are now: a change during the
    // batch (the encoder, its parameters, the target folder) reaches the next job.
    virtual void refreshSettings(BatchSettings&) {}
    // The settings read at each use instead (the estimate at each progress
    // tick, the ID3v2 tag at each job's end): only those are changed here.
    virtual void refreshLiveSettings(BatchSettings&) {}
    // The encoder program is not where the settings say: no job starts.
    virtual void encoderMissing() {}
    // A job halted or failed (report): it is told before its end is carried
    // out and it is queued again (the display back to idle when it was the
    // last, then the message).
    virtual void jobHalting(const TFileData&, EndPlan::Report report, int32_t exitCode) { (void)report, (void)exitCode; }
    virtual void jobStarted(const TFileData&) {}
    // The last running job has ended and no other starts.
    virtual void batchEnded(BatchEnd) {}

    // ---- change notices ----
    // Rows were appended at the end (the totals count them).
    virtual void rowsInserted(int first, int count) { (void)first, (void)count; }
    // Rows were removed or moved: the count and every row anew.
    virtual void rowsChanged() {}
    // One row's texts, images or cut mark (-1: of any row).
    virtual void rowChanged(int row) { (void)row; }
    // The selection or focus of a row changed (-1: of any row).
    virtual void selectionChanged(int row) { (void)row; }
    // What the selected jobs hold may have changed (their options, states, or which rows they are).
    virtual void selectedJobsChanged() {}
    // The totals (bytes, done bytes) or the jobs' required space.
    virtual void totalsChanged() {}
};

struct BatchSnapshot {
    RunPhase phase = RunPhase::Idle;
    bool paused = false;
    int jobs = 0;
    int processed = 0;       // completed, skipped or failed
    int running = 0;
    BatchTotals totals;
    uint32_t elapsedMs = 0;  // the batch clock
    // The figures of the latest progress tick: the oldest running job's, with
    // the batch's percentage and the speed of every running encoder together.
    ProgressFigures lead;
};

// One queued job with the marks a view keeps on it. The marks live here, not
// in the view, so that every move, paste and sort carries them with their job
// in one reordering, and the drag and paste rules read them beside the order.
struct QueueEntry {
    std::unique_ptr<TFileData> job;
    bool selected = false;
    bool focused = false;
    bool cut = false;
};

class Batch : private EncoderPoolHost, private ClaimHost {
public:
    Batch(const ProgramProfile& profile, HandleWatcher& watcher, std::function<uint32_t()> clock,
          BatchObserver& observer);
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // ---- the queue --------------------------------------------------------
    int count() const { return static_cast<int>(entries_.size()); }
    TFileData& job(int row) { return *entries_[static_cast<size_t>(row)].job; }
    const TFileData& job(int row) const { return *entries_[static_cast<size_t>(row)].job; }
    const QueueEntry& entry(int row) const { return entries_[static_cast<size_t>(row)]; }
    // The row of a job, or -1.
    int rowOf(const TFileData& job) const;
    bool isQueuedPath(const std::string& path) const { return paths_.contains(path); }

    // UnsupportedDuplicate: its path is queued, and the file is no longer one
    // the encoder takes (the window tells of both; the console of the duplicate).
    // SheetRefused: a cue sheet that does not fit its files (sheetProblem says why).
    enum class Added { Queued, Duplicate, Unsupported, UnsupportedDuplicate, SheetRefused };
    // Probes the file and queues it (options from defaults, its tag by the
    // rules) unless it is queued already. record: the new job, when queued.
    // A cue sheet (.cue) queues a job for each of its tracks not queued yet
    // (queue/cue_intake.h), or nothing; an image that a queued sheet's
    // tracks are cut from is not queued whole (Duplicate).
    Added add(const std::string& path, const Mp3Group& defaults, const TagRules& tags = {},
              TFileData** record = nullptr);
    // Why the last sheet refused was refused: "line 12: an index past the end of Album.flac".
    const std::string& sheetProblem() const { return sheetProblem_; }
    // Queues a job restored from the job list or the recovery file: probed
    // anew, with the stored options and tag. False when its path cannot be queued.
    // albumMembers: its album's members that completed before (batch/albums.cpp).
    // decidedOutput: the MP3 decided for it before (kept while it still
    // follows from the naming rules, see batch/output_names.h).
    // track: a track of a disc image (no pieces: path is a whole file), its
    // row "NN - Title" rowText; it comes back while every piece's file is
    // there and still reaches the piece's end.
    bool addRestored(const std::string& path, const Mp3Group& defaults, const Mp3Group& stored,
                     const TagGroup& tag, const std::function<void(const Mp3Group&, Mp3Group&)>& copyOptions,
                     const std::string& decidedOutput = {},
                     const std::vector<KeptAlbumMember>& albumMembers = {}, const ImageTrack& track = {},
                     const std::string& rowText = {});
    // Appends a record made elsewhere (tests, tools); its path must not be queued.
    TFileData& append(std::unique_ptr<TFileData> job);

    // A row can be removed when its job is queued, skipped, completed or
    // failed; the jobs being prepared, encoded or checked are the engine's.
    bool isRemovable(int row) const;
    // Removes the selected rows when every one is removable; false otherwise
    // (nothing removed). A completed job's time leaves the batch clock.
    bool removeSelected();
    // Removes every completed job, its time leaving the batch clock.
    void removeCompleted();
    // Moves the selected rows by offset places, limited to the room left at
    // the list's ends; the offset applied.
    int moveSelection(int offset);
    // Cut marks: toggles them on the selected rows, clears them all.
    void toggleCutOnSelection();
    void clearCutMarks();
    bool anyCut() const;
    bool anyCompleted() const;
    // Puts the cut rows behind the row at target and clears every cut mark.
    void pasteCut(int target);
    // One of the six sorts (SortTag, negative for descending).
    void sort(int tag);
    // Every job back to "Queued" after a batch, the clock back to 0.
    void reset();
    // Every job and its marks go (the window's close).
    void clear();

    // ---- the view marks ------------------------------------------------------
    int selectedCount() const { return selectedCount_; }
    std::vector<int> selectedRows() const;
    int firstSelected() const;  // -1: none
    int focusedRow() const;     // -1: none
    void setSelected(int row, bool selected);
    void setSelected(int first, int last, bool selected);
    void selectAll();
    void selectNone();
    void setFocused(int row);  // -1: no row
    void setCut(int row, bool cut);

    // ---- per-job edits -------------------------------------------------------
    // Changes the selected jobs (their options); the totals and the display
    // of the selection are told.
    void editSelectedJobs(const std::function<void(TFileData&)>& edit);
    // A job's tag was assigned or removed: its row's marker is told.
    void tagChanged(int row);
    // What each row's job keeps across a restart for its album's ReplayGain
    // values, where it is unfinished: the members that have completed and
    // been measured (batch/albums.cpp); none for a job without an album.
    std::vector<std::vector<KeptAlbumMember>> keptAlbumMembersByRow() const;

    // ---- the run --------------------------------------------------------------
    EncoderPool::StartResult start(const BatchSettings& settings);
    // Why the queued jobs cannot be named by these settings' "Output names",
    // in a sentence (the pattern is refused, or its folders leave a job's MP3
    // no room within the path's limit); nothing when they can. Checked
    // before a start: a refused pattern encodes nothing.
    std::optional<std::string> namingProblem(const BatchSettings& settings) const;
    // The outputs the queued jobs would take by these settings (their
    // DecidedOutput), decided as a start decides them; nothing starts.
    void decideOutputs(const BatchSettings& settings);
    // Ends every running encoder; their jobs end as stopped.
    void stop();
    // Suspends or resumes every running encoder; a pause counts in no clock.
    void pause();
    void resume();
    bool paused() const { return pool_.paused(); }
    bool active() const { return pool_.active(); }
    // The jobs' ends met since, then the progress of the running jobs from
    // their growing MP3 files and the watch for hung encoders. Once a second
    // while a batch runs.
    enum class Tick {
        Idle,    // no encoder runs
        Ended,   // jobs' ends were handled (a hung encoder's too): no progress is shown
        Paused,  // the batch is paused
        Read,    // the progress was read: snapshot().lead is new
    };
    Tick tick();
    RunPhase phase() const { return phase_; }
    // A batch has started and not ended yet (its claims' questions may still be open).
    bool running() const { return phase_ == RunPhase::Running || phase_ == RunPhase::Stopping; }
    // A batch has run (a job completed or was passed over as completed) and
    // the jobs wait for a reset before the next.
    bool awaitsReset() const { return awaitsReset_; }
    void setAwaitsReset(bool awaits) { awaitsReset_ = awaits; }
    BatchEnd end() const { return end_; }
    BatchSnapshot snapshot() const;
    const BatchTotals& totals() const { return totals_; }
    // The bytes the MP3 files need on the drive of root ("C:\\"): every job's
    // when the target folder lies on it, none when it lies elsewhere, and
    // without one the jobs whose sources lie there.
    long double requiredBytesOn(const std::string& root, const std::string& targetFolder) const;
    uint32_t elapsedMs() const { return clock_.elapsedMs(); }
    EncoderPool& pool() { return pool_; }
    const BatchSettings& settings() const { return settings_; }
    int failedCount() const;
    int failedCheckCount() const;  // of those, the MP3 files that failed their check
    int cutSourceCount() const;    // the jobs completed from damaged sources, as far as they play

    // ---- what the rows show ----------------------------------------------------
    // The job's status text, from its state.
    static std::string StatusOf(const TFileData& job);

private:
    // EncoderPoolHost
    ClaimResult ClaimNextJob(TNowEncoding& slot, std::string& commandLine) override;
    void LaunchFailed(TNowEncoding& slot, DWORD error) override;
    void JobStarted(TNowEncoding& slot) override;
    void JobChecking(TNowEncoding& slot) override;
    void JobEnded(TNowEncoding& slot, EncoderOutcome outcome, int32_t exitCode) override;
    void BatchEnded(BatchEnd end) override;
    // ClaimHost
    void preparing(TFileData& job) override;
    bool isQueuedSource(const std::string& path) const override { return paths_.contains(path); }
    bool confirm(ClaimQuestion question, const TFileData& job, const std::string& output) override {
        return observer_.confirm(question, job, output);
    }
    void passedOver(TFileData& job) override;
    void gaveUp(TFileData& job, ClaimProblem problem, const std::string& detail) override;

    // The totals from every job's bytes.
    void recount();
    // A job's bytes into the totals (sign +1) or out of them (-1).
    void count(const TFileData& job, int sign);
    void changed(const TFileData& job);
    // The job is queued again: the next claim looks from its row on.
    void requeued(const TFileData& job);
    // Puts the entries into a new order (order[i]: the old row now at i).
    void reorder(const std::vector<int>& order);
    // Removes the entries marked in gone, in one pass.
    void removeRows(const std::vector<bool>& gone);
    // A completed job's encoding time leaves the batch clock when it goes.
    void takeOutOfClock(const TFileData& job);
    std::vector<bool> marks(bool QueueEntry::*mark) const;
    // The albums of the batch (batch/albums.cpp): once no member of the
    // ended job's album is queued or running, the album's loudness goes
    // into each measured member and its MP3's tag is written anew.
    void completeAlbumOf(const TFileData& ended);
    void completeEveryAlbum();
    // The outputs of the queued jobs anew, by the settings' naming rules.
    void decideOutputs();
    // A cue sheet's tracks queued (an image's own sheet's, read by its probe).
    Added addSheet(const std::string& path, const Mp3Group& defaults, const TagRules& tags);
    Added addTracks(const std::string& sheet, CueIntake intake);

    const ProgramProfile& profile_;
    std::function<uint32_t()> now_;
    BatchObserver& observer_;
    EncoderPool pool_;
    BatchSettings settings_;
    std::vector<QueueEntry> entries_;
    std::unordered_set<std::string> paths_;  // queued paths, for the duplicate test
    std::unordered_set<std::string> sheetImages_;  // the files queued sheets' tracks are cut from
    std::string sheetProblem_;
    int selectedCount_ = 0;
    size_t nextClaim_ = 0;                   // no queued job stands before this row
    int64_t claimDoneBytes_ = 0;             // the claimed job's done bytes before its claim
    RunPhase phase_ = RunPhase::Idle;
    bool awaitsReset_ = false;
    BatchEnd end_ = BatchEnd::Completed;
    BatchClock clock_;
    BatchTotals totals_;
    ProgressFigures lead_;
    StallWatch stalls_;
    OutputNames outputs_;
};

}  // namespace batch
