/*
 * Keeps the rows of a batch and runs their jobs through the encoder pool, which calls back here as
 * its host. Rows enter through add or addRestored; start settles the settings and output names and
 * begins the pool, which then asks ClaimNextJob for work and reports each job through JobStarted,
 * JobChecking and JobEnded until BatchEnded closes the run. Between those calls tick collects
 * ended encoders, looks for hung ones and reads progress. The row marks, the known paths, the
 * selection count, the totals and the row the claims have reached describe the same entries, so a
 * change to one must keep the others in step. The observer is told of changes after they are made,
 * apart from the few calls where it must still see the earlier state.
 */
#include "batch/batch.h"

#include <algorithm>

#include "engine/progress.h"
#include "queue/cue_intake.h"
#include "queue/editing.h"
#include "queue/job_status.h"
#include "queue/probe_bytes.h"
#include "queue/probe_file.h"
#include "queue/source_formats.h"
#include "tags/replay_gain.h"
#include "tags/tag_files.h"
#include "utils/files.h"
#include "utils/numbers.h"
#include "utils/paths.h"
#include "utils/utf8.h"

namespace batch {

Batch::Batch(const ProgramProfile& profile, HandleWatcher& watcher, std::function<uint32_t()> clock,
             BatchObserver& observer)
    : profile_(profile), now_(clock), observer_(observer), pool_(watcher, std::move(clock)) {
    // The pool keeps a pointer to this object, so the batch must stay at its address while the
    // pool may call back.
    pool_.setHost(this);
}

// ---- the queue ---------------------------------------------------------------------

// The jobs asked for are the running ones, and these were claimed just
// before the row the claims have reached: the search starts there and goes
// back, then on.
int Batch::rowOf(const TFileData& job) const {
    const int n = count();
    // nextClaim_ may equal the row count once all rows are claimed, hence the min. With 5 rows and
    // nextClaim_ at 3 the order is 3, 2, 1, 0, then 4. An empty queue gives from = -1, both loops
    // are skipped and the result is -1.
    const int from = std::min(static_cast<int>(nextClaim_), n - 1);
    for (int row = from; row >= 0; --row)
        if (entries_[static_cast<size_t>(row)].job.get() == &job) return row;
    for (int row = from + 1; row < n; ++row)
        if (entries_[static_cast<size_t>(row)].job.get() == &job) return row;
    return -1;
}

TFileData& Batch::append(std::unique_ptr<TFileData> job) {
    // The key and the totals are read from the job before it is moved into the row. The caller has
    // already checked that the key is new.
    paths_.insert(QueueKeyOf(*job));
    count(*job, +1);
    entries_.push_back({std::move(job)});
    // The reference outlives later growth of entries_, because a row holds its job by pointer and
    // moving the row does not move the job.
    TFileData& added = *entries_.back().job;
    observer_.rowsInserted(count() - 1, 1);
    return added;
}

Batch::Added Batch::add(const std::string& path, const Mp3Group& defaults, const TagRules& tags, TFileData** record) {
    if (IsCueSheetPath(path)) return addSheet(path, defaults, tags);
    // An image that a queued sheet already covers is a duplicate, since its sound is in the queue
    // as tracks.
    if (sheetImages_.contains(path)) return Added::Duplicate;
    ProbedFile probed = ProbeFile(profile_, defaults, path, tags);
    // A sheet found inside the file itself turns the one path into a job per track; record stays
    // untouched then, as it is filled for a single file alone.
    if (probed.cueSheet)
        return addTracks(path, CueSheetJobs(profile_, defaults, path, *probed.cueSheet, CueOrigin::FlacComment, tags));
    if (probed.unopenable) return Added::Unsupported;
    // The probe comes before this test so that a known path can be answered in two ways: Duplicate
    // when it still gives a job, UnsupportedDuplicate when it does not.
    if (paths_.contains(path)) return probed.job ? Added::Duplicate : Added::UnsupportedDuplicate;
    if (!probed.job) return Added::Unsupported;
    TFileData& job = append(std::move(probed.job));
    if (record) *record = &job;
    return Added::Queued;
}

Batch::Added Batch::addSheet(const std::string& path, const Mp3Group& defaults, const TagRules& tags) {
    return addTracks(path, CueFileJobs(profile_, defaults, path, tags));
}

Batch::Added Batch::addTracks(const std::string&, CueIntake intake) {
    if (!intake.problem.empty()) {
        sheetProblem_ = intake.problem;
        return Added::SheetRefused;
    }
    // The images are noted even if each track turns out to be queued already, so that adding an
    // image by itself later is met as a duplicate.
    sheetImages_.insert(intake.images.begin(), intake.images.end());
    // Duplicate stands until one track is new. A sheet of 12 tracks with 3 already queued appends
    // the other 9 and answers Queued; a sheet with nothing new answers Duplicate. A key repeated
    // within the sheet is skipped as well, because append has noted it by then.
    Added added = Added::Duplicate;
    for (std::unique_ptr<TFileData>& job : intake.jobs) {
        if (paths_.contains(QueueKeyOf(*job))) continue;
        append(std::move(job));
        added = Added::Queued;
    }
    return added;
}

// Puts a job of a stored list back. A plain file goes through add and is probed again; a track is
// rebuilt from its stored pieces, without its sheet. Either way the stored options, tag, output
// name and album members are then laid over the fresh job.
bool Batch::addRestored(const std::string& path, const Mp3Group& defaults, const Mp3Group& stored,
                        const TagGroup& tag, const std::function<void(const Mp3Group&, Mp3Group&)>& copyOptions,
                        const std::string& decidedOutput, const std::vector<KeptAlbumMember>& albumMembers,
                        const ImageTrack& track, const std::string& rowText) {
    TFileData* job = nullptr;
    if (track.Pieces.empty()) {
        if (add(path, defaults, {}, &job) != Added::Queued || !job) return false;
    } else {
        if (paths_.contains(QueueKeyOf(path, track))) return false;
        // Each piece's file still there and still reaching the piece's end (not replaced by a shorter one).
        for (const TrackPiece& piece : track.Pieces) {
            const CueFileFacts facts = ImageFileFacts(profile_, piece.Path);
            if (facts.rate == 0 || facts.frames < piece.End) return false;
        }
        std::unique_ptr<TFileData> made = TrackJob(profile_, defaults, track, rowText);
        if (!made) return false;
        for (const TrackPiece& piece : track.Pieces) sheetImages_.insert(piece.Path);
        job = &append(std::move(made));
    }
    // append has counted the job with its fresh sizes. It leaves the totals before the edit and
    // comes back after it, because count subtracts what the job holds at that moment: a size of 5
    // MB changed to 8 MB must go as 5 and return as 8.
    count(*job, -1);
    copyOptions(stored, job->Mp3);
    if (tag.Present) job->Tag = tag;
    job->DecidedOutput = decidedOutput;
    job->KeptAlbumMembers = albumMembers;
    // The restored options may carry another bitrate, so the expected size is worked out anew from
    // it.
    job->Mp3.Size = EstimatedMp3Size(job->Wave, job->Mp3.Bitrate);
    count(*job, +1);
    return true;
}

bool Batch::isRemovable(int row) const {
    // By the state alone: a completed job keeps Started until the reset, and
    // only the jobs being prepared, encoded or checked are the engine's.
    switch (this->job(row).State) {
    case JobState::Queued:
    case JobState::Skipped:
    case JobState::Completed:
    case JobState::Failed:
        return true;
    default:
        return false;
    }
}

// One flag for each row, in row order; the member pointer lets the selected and the cut marks
// share this code.
std::vector<bool> Batch::marks(bool QueueEntry::*mark) const {
    std::vector<bool> flags(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) flags[i] = entries_[i].*mark;
    return flags;
}

// A completed job with no share of its own and 90 encoding seconds takes 90 * 1000 = 90000 ms off
// the clock.
void Batch::takeOutOfClock(const TFileData& job) {
    if (job.State != JobState::Completed) return;
    // Its part of the batch clock: its share when it ran beside other jobs,
    // else its encoding time. Other jobs hold no time there (a stopped
    // job's time has already left it).
    clock_.leaveOut(job.SharedClockMs ? *job.SharedClockMs : static_cast<uint32_t>(job.EncodeSeconds) * 1000u);
}

// Closes the gaps in place, keeping the order of the rows that stay. With A B C D and B gone, C
// moves to row 1, D to row 2, and the resize to 3 drops the emptied last row. The caller passes
// one flag per row and vouches that the pool uses none of the jobs removed.
void Batch::removeRows(const std::vector<bool>& gone) {
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!gone[i]) {
            // Rows before the first gap are already in place; the test spares them a move onto
            // themselves.
            if (kept != i) entries_[kept] = std::move(entries_[i]);
            ++kept;
            continue;
        }
        // The clock, the key and the selection count are settled while the job still exists; the
        // reset below frees it.
        takeOutOfClock(*entries_[i].job);
        paths_.erase(QueueKeyOf(*entries_[i].job));
        if (entries_[i].selected) --selectedCount_;
        entries_[i].job.reset();
    }
    entries_.resize(kept);
    // Row numbers have shifted, so the next claim looks from the top again. That costs a scan at
    // most, as it steps over rows that are not queued.
    nextClaim_ = 0;
    recount();
    observer_.rowsChanged();
    observer_.selectedJobsChanged();
}

bool Batch::removeSelected() {
    // All or nothing: one selected row that is being prepared, encoded or checked refuses the
    // whole removal.
    if (selectedCount_ == 0) return false;
    // The engine's jobs are never freed under it, whoever asks.
    for (int row = 0; row < count(); ++row)
        if (entries_[static_cast<size_t>(row)].selected && !isRemovable(row)) return false;
    removeRows(marks(&QueueEntry::selected));
    // A removed member no longer holds its album back.
    if (pool_.settings().replayGain > 1) completeEveryAlbum();
    return true;
}

void Batch::removeCompleted() {
    std::vector<bool> gone(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) gone[i] = entries_[i].job->State == JobState::Completed;
    // Completed is among the states isRemovable allows, so these rows need no further check.
    removeRows(gone);
}

// order[i] is the present row of the entry that goes to row i: {2, 0, 1} turns A B C into C A B.
// It must name each row exactly once, since a row left out would lose its job and one named twice
// would be moved from when already empty. Marks travel with their entries, so the selection count
// and the totals stay right.
void Batch::reorder(const std::vector<int>& order) {
    std::vector<QueueEntry> moved;
    moved.reserve(entries_.size());
    for (int from : order) moved.push_back(std::move(entries_[static_cast<size_t>(from)]));
    entries_ = std::move(moved);
    // A queued job may now stand before the row the claims had reached.
    nextClaim_ = 0;
    observer_.rowsChanged();
}

int Batch::moveSelection(int offset) {
    if (offset == 0 || selectedCount_ == 0) return 0;
    const RowMove move = MoveSelectedRows(marks(&QueueEntry::selected), offset);
    if (move.offset != 0) reorder(move.order);
    // The offset MoveSelectedRows settled on, which the caller should use in place of the one it
    // asked for; at 0 nothing was reordered.
    return move.offset;
}

void Batch::toggleCutOnSelection() {
    if (selectedCount_ == 0) return;
    for (QueueEntry& e : entries_)
        if (e.selected) e.cut = !e.cut;
    // Row -1 tells the observer of a change that is not tied to one row.
    observer_.rowChanged(-1);
}

void Batch::clearCutMarks() {
    if (!anyCut()) return;
    for (QueueEntry& e : entries_) e.cut = false;
    observer_.rowChanged(-1);
}

bool Batch::anyCut() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const QueueEntry& e) { return e.cut; });
}

bool Batch::anyCompleted() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const QueueEntry& e) { return e.job->State == JobState::Completed; });
}

void Batch::pasteCut(int target) {
    if (target < 0 || target >= count()) return;
    const RowOrder order = PasteCutRows(marks(&QueueEntry::cut), target);
    // The marks are cleared once the order has been worked out from them, and before reorder,
    // whose notice then covers both changes. A target outside the queue returns earlier and leaves
    // the marks standing.
    for (QueueEntry& e : entries_) e.cut = false;
    reorder(order);
}

void Batch::sort(int tag) {
    std::vector<const TFileData*> jobs;
    jobs.reserve(entries_.size());
    for (const QueueEntry& e : entries_) jobs.push_back(e.job.get());
    reorder(SortedOrder(jobs, tag));
}

// Takes each job back to Queued, the failed and skipped ones too. It does not ask the pool, so it
// belongs to a batch that is not running.
void Batch::reset() {
    for (QueueEntry& e : entries_) {
        TFileData& job = *e.job;
        job.State = JobState::Queued;
        job.ProgressStage = kFirstProgressStage;
        // -1 means no progress read yet; StatusOf shows a running job as preparing until a tick
        // sets a figure.
        job.Percent = -1;
        job.Wave.DoneBytes = 0;
        job.Started = false;
        job.Loudness = LoudnessValues{};
        job.SourceCutAt.clear();
    }
    nextClaim_ = 0;
    clock_.reset();
    awaitsReset_ = false;
    phase_ = RunPhase::Idle;
    lead_ = {};
    // With each job's DoneBytes now 0, the recount brings the done bytes of the totals to 0 as
    // well.
    recount();
    observer_.rowsChanged();
    observer_.selectedJobsChanged();
}

void Batch::clear() {
    entries_.clear();
    paths_.clear();
    // Forgetting the images along with the paths lets the same files and sheets be added again.
    sheetImages_.clear();
    selectedCount_ = 0;
    nextClaim_ = 0;
    recount();
    observer_.rowsChanged();
}

// ---- the view marks ------------------------------------------------------------------

std::vector<int> Batch::selectedRows() const {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(selectedCount_));
    // The scan ends as soon as selectedCount_ rows are found, so two selected rows near the top of
    // a long queue cost little. A count that lagged behind the marks would cut the list short.
    for (size_t i = 0; i < entries_.size() && rows.size() < static_cast<size_t>(selectedCount_); ++i)
        if (entries_[i].selected) rows.push_back(static_cast<int>(i));
    return rows;
}

int Batch::firstSelected() const {
    if (selectedCount_ == 0) return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].selected) return static_cast<int>(i);
    return -1;
}

int Batch::focusedRow() const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].focused) return static_cast<int>(i);
    return -1;
}

void Batch::setSelected(int row, bool selected) {
    if (row < 0 || row >= count()) return;
    QueueEntry& e = entries_[static_cast<size_t>(row)];
    // Returning on no change keeps selectedCount_ exact: selecting a selected row again must not
    // count it twice.
    if (e.selected == selected) return;
    e.selected = selected;
    selectedCount_ += selected ? 1 : -1;
    observer_.selectionChanged(row);
}

void Batch::setSelected(int first, int last, bool selected) {
    // The range is cut to the queue: -3 to 99 on 10 rows becomes 0 to 9. On an empty queue last is
    // -1 and nothing happens.
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (first > last) return;
    for (int row = first; row <= last; ++row) {
        QueueEntry& e = entries_[static_cast<size_t>(row)];
        if (e.selected == selected) continue;
        e.selected = selected;
        selectedCount_ += selected ? 1 : -1;
    }
    observer_.selectionChanged(first == last ? first : -1);
}

void Batch::selectAll() {
    for (QueueEntry& e : entries_) e.selected = true;
    selectedCount_ = count();
    observer_.selectionChanged(-1);
}

void Batch::selectNone() {
    for (QueueEntry& e : entries_) e.selected = false;
    selectedCount_ = 0;
    observer_.selectionChanged(-1);
}

void Batch::setFocused(int row) {
    const int before = focusedRow();
    if (before == row) return;
    // The old mark goes before the new one is set, so at most one row has the focus. A row outside
    // the queue just takes the focus away.
    if (before >= 0) entries_[static_cast<size_t>(before)].focused = false;
    if (row >= 0 && row < count()) entries_[static_cast<size_t>(row)].focused = true;
    // Two rows changed give -1, one gives its number: from 4 to 7 tells -1, from none to 7 tells
    // max(-1, 7) = 7, and from 4 to none tells 4.
    observer_.selectionChanged(before >= 0 && row >= 0 ? -1 : std::max(before, row));
}

void Batch::setCut(int row, bool cut) {
    if (row < 0 || row >= count() || entries_[static_cast<size_t>(row)].cut == cut) return;
    entries_[static_cast<size_t>(row)].cut = cut;
    observer_.rowChanged(row);
}

// ---- per-job edits -------------------------------------------------------------------

void Batch::editSelectedJobs(const std::function<void(TFileData&)>& edit) {
    for (int row : selectedRows()) {
        TFileData& job = this->job(row);
        // The job is taken out with its old sizes and counted back with the edited ones; an edit
        // outside this pair would leave the totals off by the difference.
        count(job, -1);
        edit(job);
        count(job, +1);
    }
    observer_.totalsChanged();
    observer_.selectedJobsChanged();
}

void Batch::tagChanged(int row) { observer_.rowChanged(row); }

// ---- the run -----------------------------------------------------------------------

EncoderPool::StartResult Batch::start(const BatchSettings& settings) {
    settings_ = settings;
    // The batch clock goes on from the time it showed last (0 after a reset).
    const BatchClock before = clock_;
    clock_.goOn(now_());
    lead_ = {};
    nextClaim_ = 0;
    recount();
    if (settings_.decidesOutputs()) decideOutputs();
    // Set before begin, so that whatever the pool calls back from inside it already finds a
    // running batch.
    phase_ = RunPhase::Running;
    const EncoderPool::StartResult result = pool_.begin(settings.run);
    if (result != EncoderPool::StartResult::Started) {
        clock_.startTick = before.startTick;
        phase_ = RunPhase::Idle;
    }
    return result;
}

void Batch::stop() {
    if (!pool_.active()) return;
    // Set before stopAll: should the pool report its end from within that call, the Finished of
    // BatchEnded must not be overwritten.
    phase_ = RunPhase::Stopping;
    pool_.stopAll();
}

void Batch::pause() {
    // Together with the test in resume this keeps pauses and resumes in pairs, so the clock sees
    // one end for each pause.
    if (pool_.paused()) return;
    pool_.pauseAll();
    clock_.pause(now_());
}

void Batch::resume() {
    if (!pool_.paused()) return;
    // The pause counts in neither the jobs' nor the batch's time.
    pool_.resumeAll(clock_.endPause(now_()));
}

// The order of the steps matters: ended encoders are collected first so that none is taken for
// hung, and the hung check stands before the pause test, so it is made during a pause too.
// Progress is read last, when neither has changed the running jobs.
Batch::Tick Batch::tick() {
    if (!pool_.active()) return Tick::Idle;
    // A tick that met an ended encoder shows no progress.
    if (pool_.collectEnded() || !pool_.active()) return Tick::Ended;
    const std::vector<std::string> hung = stalls_.check(pool_, now_());
    if (!hung.empty()) {
        // Their jobs go back to "Queued" before anyone is told.
        pool_.collectEnded();
        observer_.hung(hung);
        return Tick::Ended;
    }
    if (pool_.paused()) return Tick::Paused;
    // estimateForBatch is read just below, so a change made during the run counts from this tick
    // on.
    observer_.refreshLiveSettings(settings_);
    // The last argument gives a job's row as shown to people, from 1; a job no longer found gives
    // -1 + 1 = 0.
    const ProgressReading reading =
        ReadProgress(pool_, clock_, now_(), totals_, settings_.estimateForBatch,
                     [this](const TNowEncoding& slot) { return rowOf(*slot.FileData) + 1; });
    for (const RunningFigures& running : reading.running) {
        TFileData& job = *running.slot->FileData;
        if (job.Checking) continue;  // its MP3 is whole: the row shows the check
        job.State = JobState::Running;
        job.Percent = static_cast<int32_t>(RoundEven(running.figures.jobPercent));
        job.ProgressStage = running.figures.image;
        changed(job);
    }
    lead_ = reading.lead;
    return Tick::Read;
}

int Batch::failedCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const QueueEntry& e) { return e.job->State == JobState::Failed; }));
}

int Batch::cutSourceCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const QueueEntry& e) {
        return e.job->State == JobState::Completed && !e.job->SourceCutAt.empty();
    }));
}

int Batch::failedCheckCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const QueueEntry& e) {
        return e.job->State == JobState::Failed &&
               (e.job->FailureCode == kMp3DamagedCode || e.job->FailureCode == kMp3TooShortCode);
    }));
}

void Batch::recount() {
    // Starting from nothing also drops the roots whose jobs have all left the queue.
    totals_ = {};
    for (const QueueEntry& e : entries_) count(*e.job, +1);
    observer_.totalsChanged();
}

namespace {

// A path's root ("c:\\") as the totals are kept by it: ASCII letters in lower case.
std::string RootKey(const std::string& path) {
    // "C:\Music\a.wav" gives "c:\"; a path shorter than three characters is its own key.
    std::string root = path.substr(0, 3);
    for (char& c : root) c = AsciiLower(c);
    return root;
}

}  // namespace

// Adds a job to the totals (+1) or takes it out (-1). The two must see the same sizes, so callers
// take a job out before they change it. The sizes become floating point before the sign is
// applied, so -1 works for an unsigned size too.
void Batch::count(const TFileData& job, int sign) {
    totals_.bytes += sign * static_cast<long double>(job.Wave.Size);
    totals_.doneBytes += sign * static_cast<long double>(job.Wave.DoneBytes);
    totals_.mp3Bytes += sign * static_cast<long double>(job.Mp3.Size);
    long double& onRoot = totals_.mp3BytesBySourceRoot[RootKey(job.Wave.Path)];
    onRoot += sign * static_cast<long double>(job.Mp3.Size);
}

// With a target folder each MP3 is written below it: for "d:\out" the root "D:\" needs the whole
// sum and "C:\" needs 0. Without one each MP3 counts on the root of its source.
long double Batch::requiredBytesOn(const std::string& root, const std::string& targetFolder) const {
    const std::string key = RootKey(root);
    if (!targetFolder.empty()) return RootKey(targetFolder) == key ? totals_.mp3Bytes : 0;
    const auto found = totals_.mp3BytesBySourceRoot.find(key);
    return found == totals_.mp3BytesBySourceRoot.end() ? 0 : found->second;
}

void Batch::changed(const TFileData& job) {
    const int row = rowOf(job);
    if (row >= 0) observer_.rowChanged(row);
}

BatchSnapshot Batch::snapshot() const {
    BatchSnapshot shot;
    shot.phase = phase_;
    shot.paused = pool_.paused();
    shot.jobs = count();
    shot.running = pool_.runningCount();
    for (const QueueEntry& e : entries_)
        if (e.job->State == JobState::Completed || e.job->State == JobState::Skipped ||
            e.job->State == JobState::Failed)
            ++shot.processed;
    shot.totals = totals_;
    // The clock can still hold a time while idle, after a refused start for one; an idle batch
    // shows 0 all the same.
    shot.elapsedMs = phase_ == RunPhase::Idle ? 0 : clock_.elapsedMs();
    shot.lead = lead_;
    return shot;
}

std::string Batch::StatusOf(const TFileData& job) {
    // A running job reads as being checked, as preparing (Percent below 0) or as a percentage, 0
    // included. A completed one names its time if it was encoded in fact, but a cut source comes
    // first, so the user sees it.
    switch (job.State) {
    case JobState::Running:
        if (job.Checking) return kStatusChecking;
        return job.Percent < 0 ? StatusText(JobState::Preparing) : PercentCompletedText(job.Percent);
    case JobState::Completed:
        if (!job.SourceCutAt.empty()) return CompletedFromCutSourceText(job.SourceCutAt);
        return job.Encoded ? CompletedInText(SecondsToText(job.EncodeSeconds)) : StatusText(JobState::Completed);
    case JobState::Failed:
        return SourceFailureText(job.FailureCode);
    default:
        return StatusText(job.State);
    }
}

// ---- the host of the encoder pool ------------------------------------------------------

NamingRules NamingOf(const BatchSettings& settings) {
    // The settings that shape a name, gathered in one value so that ClaimNextJob can tell by a
    // single comparison whether the decided names are out of date.
    return {settings.run.targetFolder, settings.run.treeDepth, settings.outputPattern};
}

// Finds the pool its next job: the first queued row from nextClaim_ on. Settings are refreshed
// first, so each claim works with the ones in force now. A job that needs no encoder is passed
// over and the search goes on within the same call.
ClaimResult Batch::ClaimNextJob(TNowEncoding& slot, std::string& commandLine) {
    observer_.refreshSettings(settings_);
    // A pattern refused while the batch runs (still being typed, say) names
    // nothing: the jobs keep the naming the batch had.
    if (OutputPatternProblem(settings_.outputPattern)) {
        settings_.outputPattern = outputs_.decided() ? outputs_.rules().pattern : std::string();
        settings_.keepsOutputsApart = outputs_.decided();
    }
    // The pool's copy is the one used from here on, so the claim and the launch go by the same
    // settings.
    pool_.refreshLaunchSettings(settings_.run);
    const RunSettings& run = pool_.settings();
    const ClaimContext context{run, profile_, pool_, settings_.asksOverwrite, settings_.checksSpace,
                               settings_.decidesOutputs()};
    // A change of the naming during the batch reaches the jobs not claimed yet.
    if (settings_.decidesOutputs() && (!outputs_.decided() || outputs_.rules() != NamingOf(settings_)))
        decideOutputs();
    for (;;) {
        // Tested in each round, as the encoder can vanish while jobs are being passed over.
        if (!FileExists(run.encoderPath)) {
            observer_.encoderMissing();
            return ClaimResult::Refused;
        }
        // Every job before nextClaim_ has been claimed in this batch: the
        // search goes on from there (a question's answer may change that,
        // so each claim looks again from the first row it has not passed).
        size_t next = nextClaim_;
        while (next < entries_.size() && entries_[next].job->State != JobState::Queued) ++next;
        nextClaim_ = next;
        if (next == entries_.size()) return ClaimResult::NoneLeft;
        TFileData& job = *entries_[next].job;
        // Queued during the batch: it takes the next free name.
        if (context.decidedOutputs && job.DecidedOutput.empty()) outputs_.decideOne(job);
        // ClaimJob may change the job's done bytes; passedOver adds just the difference from this
        // value to the totals.
        claimDoneBytes_ = job.Wave.DoneBytes;
        // PassedOver relies on the job having left Queued, else the next round would pick it
        // again. Wait answers NoneLeft for now, though nextClaim_ still stands on this row and a
        // later claim starts with it.
        switch (ClaimJob(job, slot, context, *this, commandLine)) {
        case ClaimOutcome::Launch:
            return ClaimResult::Claimed;
        case ClaimOutcome::PassedOver:
            continue;
        case ClaimOutcome::GaveUp:
            changed(job);
            return ClaimResult::Refused;
        case ClaimOutcome::Wait:
            return ClaimResult::NoneLeft;
        }
    }
}

void Batch::preparing(TFileData& job) {
    const int row = rowOf(job);
    // A job taken up by the engine loses its cut mark, so a later paste does not carry it along.
    if (row >= 0) entries_[static_cast<size_t>(row)].cut = false;
    changed(job);
}

void Batch::passedOver(TFileData& job) {
    // With 0 done bytes at the claim and 5000000 now, the total grows by 5000000; adding the full
    // figure would count earlier bytes twice.
    totals_.doneBytes += job.Wave.DoneBytes - claimDoneBytes_;
    observer_.totalsChanged();
    changed(job);
    // An MP3 kept as it was: the batch ends as one that has run.
    if (job.State == JobState::Completed) awaitsReset_ = true;
    observer_.passedOver(job);
}

// Its row is told once the claim has queued it again (ClaimNextJob).
void Batch::gaveUp(TFileData& job, ClaimProblem problem, const std::string& detail) {
    requeued(job);
    observer_.gaveUp(job, problem, detail);
}

void Batch::LaunchFailed(TNowEncoding& slot, DWORD error) {
    TFileData& job = *slot.FileData;
    // Told while the job still shows its claim, queued again after.
    observer_.launchFailed(job, error);
    job.State = JobState::Queued;
    // Being Queued is not enough: the claims have gone past this row and would not look at it
    // again unless nextClaim_ moves back.
    requeued(job);
    changed(job);
}

void Batch::requeued(const TFileData& job) {
    const int row = rowOf(job);
    // The min moves the search back, not on: with nextClaim_ at 7, row 3 makes it 3 and row 9
    // leaves it at 7, so no queued row in between is missed.
    if (row >= 0) nextClaim_ = std::min(nextClaim_, static_cast<size_t>(row));
}

void Batch::JobStarted(TNowEncoding& slot) {
    TFileData& job = *slot.FileData;
    job.Started = true;
    job.State = JobState::Running;
    job.Percent = -1;
    observer_.jobStarted(job);
    const int row = rowOf(job);
    if (row >= 0 && entries_[static_cast<size_t>(row)].selected) observer_.selectedJobsChanged();
}

void Batch::JobChecking(TNowEncoding& slot) {
    TFileData& job = *slot.FileData;
    // From here tick leaves the row alone and StatusOf shows the check in place of a percentage.
    job.Checking = true;
    job.ProgressStage = kLastProgressStage;
    changed(job);
}

// Works out a plan from how the encoder ended, carries it out on the files and the job, then
// brings the totals, the rows and the album into line with the result.
void Batch::JobEnded(TNowEncoding& slot, EncoderOutcome outcome, int32_t exitCode) {
    TFileData& job = *slot.FileData;
    const RunSettings& run = pool_.settings();
    job.Checking = false;
    // The measurement of its check: what its ReplayGain frames say.
    std::optional<LoudnessValues> loudness;
    if (outcome == EncoderOutcome::Completed && run.replayGain > 0) loudness = ParseMeasurement(slot.CheckAnswer);
    // The gating blocks serve the album's loudness, so below album level they are dropped to save
    // memory.
    if (loudness && run.replayGain < 2) loudness->blocks.clear();
    // A job without a measurement gets empty values, so figures of an earlier run cannot pass for
    // this one's.
    job.Loudness = loudness.value_or(LoudnessValues{});
    const EndPlan plan = PlanJobEnd(EndFactsOf(outcome, job, run, profile_));

    const uint32_t endTick = now_();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, 512 ms.
    const uint32_t ms = endTick - slot.StartTick;
    // Up to its last progress tick, as the progress display showed it.
    if (plan.takeOutOfBatchClock) clock_.leaveOut(slot.NowTick - slot.StartTick);
    // Moved on after leaveOut, which needs the tick of the last progress reading; the batch clock
    // has not counted the time since then.
    slot.NowTick = endTick;
    if (plan.report != EndPlan::Report::None) {
        job.Started = false;
        observer_.jobHalting(job, plan.report, exitCode);
    }
    observer_.refreshLiveSettings(settings_);
    EndEffects effects = CarryOutJobEnd(plan, slot, run, settings_.writesId3v2 || run.replayGain > 0);
    effects.recordFinished = plan.recordFinished;
    effects.report = plan.report;
    if (settings_.copiesCover && plan.state == JobState::Completed)
        CopyFolderCover(*job.Tag.Details, job.Wave.Path,
                        FolderOf(job.DecidedOutput.empty() ? job.Mp3.Path : job.DecidedOutput));
    job.ProgressStage = plan.state == JobState::Completed ? kLastProgressStage : kFirstProgressStage;
    if (plan.state == JobState::Failed) job.FailureCode = exitCode;
    job.SourceCutAt = plan.state == JobState::Completed ? slot.SourceCutAt : std::string();
    // A job to be run again must be within reach of the next claim, also when later rows were
    // claimed already.
    if (plan.state == JobState::Queued) requeued(job);
    if (settings_.endedJobCountsWhole) {
        // The old figure leaves the total before it is replaced: a job of 100 bytes read at 60
        // adds 40 when completed and takes 60 away otherwise.
        totals_.doneBytes -= job.Wave.DoneBytes;
        job.Wave.DoneBytes = plan.state == JobState::Completed ? job.Wave.Size : 0;
        totals_.doneBytes += job.Wave.DoneBytes;
    }
    observer_.totalsChanged();
    changed(job);
    observer_.jobEnded(job, outcome, exitCode, ms, effects);
    if (plan.state != JobState::Completed) observer_.selectedJobsChanged();
    // Last, because completeAlbumOf gives up at a member still queued or running, so this job's
    // own end must be recorded first. It is called for failed jobs too, as one may be the last its
    // album waited for.
    if (run.replayGain > 1) completeAlbumOf(job);
}

std::optional<std::string> Batch::namingProblem(const BatchSettings& settings) const {
    if (std::optional<std::string> problem = OutputPatternProblem(settings.outputPattern)) return problem;
    if (settings.outputPattern.empty()) return std::nullopt;
    for (const QueueEntry& e : entries_) {
        // Jobs already claimed or ended keep the names they have, so a new pattern is tried on the
        // queued ones alone; the first problem found is the answer.
        if (e.job->State != JobState::Queued) continue;
        if (std::optional<std::string> problem = OutputCandidate(*e.job, NamingOf(settings)).roomProblem())
            return problem;
    }
    return std::nullopt;
}

void Batch::decideOutputs(const BatchSettings& settings) {
    settings_ = settings;
    if (settings_.decidesOutputs()) decideOutputs();
    outputs_.release();
}

void Batch::decideOutputs() {
    // The rows are handed over through a function, in queue order, whatever their state.
    outputs_.decideAll(entries_.size(), [this](std::size_t row) -> TFileData& { return *entries_[row].job; },
                       NamingOf(settings_));
}

void Batch::BatchEnded(BatchEnd end) {
    end_ = end;
    outputs_.release();
    // The clock stays as the last progress tick read it: a stopped batch's
    // next start goes on from the time shown (a stopped job's run already left it).
    phase_ = RunPhase::Finished;
    // A stopped batch can simply be started again, so it does not ask for a reset on this account.
    if (end == BatchEnd::Completed) awaitsReset_ = true;
    // Told last, so the observer finds the final phase and the reset flag already set.
    observer_.batchEnded(end);
}

}  // namespace batch
