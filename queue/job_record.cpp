#include "queue/job_record.h"

#include <cmath>
#include <memory>
#include <unordered_map>

TFileData* Job(const ui::ListItem* row) {
    return row ? static_cast<TFileData*>(row->Data) : nullptr;
}

std::string Status(const ui::ListItem* row) {
    if (!row || row->SubItems.empty()) return {};
    return row->SubItems.front();
}

void SetStatus(ui::ListView& queue, ui::ListItem* row, const std::string& status) {
    if (!row) return;
    if (TFileData* job = Job(row)) job->State = StateOfStatus(status);
    queue.setSubItem(row, 0, status);
}

JobState StateOfStatus(const std::string& status) {
    if (IsQueued(status)) return JobState::Queued;
    if (IsSkipped(status)) return JobState::Skipped;
    if (IsCompleted(status)) return JobState::Completed;
    if (status == kStatusPreparing) return JobState::Preparing;
    return JobState::Running;
}

void SetJobState(ui::ListView& queue, ui::ListItem* row, JobState state, const std::string& detail) {
    if (!row) return;
    if (TFileData* job = Job(row)) job->State = state;
    queue.setSubItem(row, 0, StatusText(state, detail));
}

void SetProgressStage(ui::ListView& queue, ui::ListItem* row, int stage) {
    if (row) queue.setImageIndex(row, stage);
}

void SetTagMarker(ui::ListView& queue, ui::ListItem* row, bool tagged) {
    if (row) queue.setStateIndex(row, tagged ? kTagMarkerImage : kNoStateImage);
}

bool IsQueued(const std::string& status) { return status == kStatusQueued; }

bool IsSkipped(const std::string& status) { return status == kStatusSkipped; }

bool IsCompleted(const std::string& status) {
    return status.compare(0, kStatusCompleted.size(), kStatusCompleted) == 0;
}

bool IsQueued(const ui::ListItem* row) {
    const TFileData* job = Job(row);
    return job ? job->State == JobState::Queued : IsQueued(Status(row));
}
bool IsSkipped(const ui::ListItem* row) {
    const TFileData* job = Job(row);
    return job ? job->State == JobState::Skipped : IsSkipped(Status(row));
}
bool IsCompleted(const ui::ListItem* row) {
    const TFileData* job = Job(row);
    return job ? job->State == JobState::Completed : IsCompleted(Status(row));
}

int QueueCompare(const ui::ListItem* a, const ui::ListItem* b) {
    const TFileData* first = Job(a);
    const TFileData* second = Job(b);
    if (!first || !second) {
        if (first == second) return 0;
        return first ? -1 : 1;
    }
    if (first->Order > second->Order) return 1;
    if (first->Order < second->Order) return -1;
    return 0;
}

namespace {

// The index of each queue with our handlers. The deletion handler owns its
// queue's index, so the index ends with the list (or when another handler
// replaces ours), and the weak link then leads nowhere.
std::unordered_map<const ui::ListView*, std::weak_ptr<QueuedPathIndex>>& PathIndexes() {
    static std::unordered_map<const ui::ListView*, std::weak_ptr<QueuedPathIndex>> indexes;
    return indexes;
}

}  // namespace

QueuedPathIndex* PathIndexOf(const ui::ListView& queue) {
    auto& indexes = PathIndexes();
    const auto found = indexes.find(&queue);
    if (found == indexes.end()) return nullptr;
    // Only the queue's deletion handler holds the index: a live weak link
    // means the index is still in step with the queue's rows.
    if (found->second.expired()) {
        indexes.erase(found);
        return nullptr;
    }
    QueuedPathIndex* paths = found->second.lock().get();
    // Rows that got their records elsewhere than from the probe show in a
    // count that does not match: the index is then made afresh from the rows.
    if (paths->size() != static_cast<std::size_t>(queue.count())) {
        paths->clear();
        for (const auto& row : queue.items())
            if (const TFileData* job = Job(row.get())) paths->insert(job->Wave.Path);
    }
    return paths;
}

void QueueDeletion(ui::ListItem* row, QueuedPathIndex* paths) {
    if (!row) return;
    auto* job = static_cast<TFileData*>(row->Data);
    if (job && paths) paths->erase(job->Wave.Path);
    delete job;
    row->Data = nullptr;
}

void AttachQueueHandlers(ui::ListView& queue) {
    auto paths = std::make_shared<QueuedPathIndex>();
    for (const auto& row : queue.items())
        if (const TFileData* job = Job(row.get())) paths->insert(job->Wave.Path);
    std::erase_if(PathIndexes(), [](const auto& entry) { return entry.second.expired(); });
    PathIndexes()[&queue] = paths;
    queue.OnCompare = QueueCompare;
    queue.OnDeletion = [paths](ui::ListItem* row) { QueueDeletion(row, paths.get()); };
}
