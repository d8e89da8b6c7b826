#include "queue/job_record.h"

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

TFileData* Job(const ui::ListItem* row) {
    return row ? static_cast<TFileData*>(row->Data) : nullptr;
}

std::string Status(const ui::ListItem* row) {
    if (!row || row->SubItems.empty()) return {};
    return row->SubItems.front();
}

void SetStatus(ui::ListView& queue, ui::ListItem* row, const std::string& status) {
    if (row) queue.setSubItem(row, 0, status);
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

bool IsQueued(const ui::ListItem* row) { return IsQueued(Status(row)); }
bool IsSkipped(const ui::ListItem* row) { return IsSkipped(Status(row)); }
bool IsCompleted(const ui::ListItem* row) { return IsCompleted(Status(row)); }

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

void QueueDeletion(ui::ListItem* row) {
    if (!row) return;
    delete static_cast<TFileData*>(row->Data);
    row->Data = nullptr;
}

void AttachQueueHandlers(ui::ListView& queue) {
    queue.OnCompare = QueueCompare;
    queue.OnDeletion = QueueDeletion;
}
