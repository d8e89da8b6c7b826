#pragma once
// The link between a job record and its row of the queue list: status texts,
// row images, the sort key comparison and the freeing of the record when its
// row is deleted.

#include <string>
#include <unordered_set>

#include "queue/file_data.h"
#include "ui/list_view.h"

#include "queue/job_status.h"

// The record under a row; null for no row or a row without a record.
TFileData* Job(const ui::ListItem* row);

// The row's status text (its first sub-item); empty when it has none.
std::string Status(const ui::ListItem* row);
// Replaces the row's status text; the row's job takes the state the text stands for.
void SetStatus(ui::ListView& queue, ui::ListItem* row, const std::string& status);
// The state a status text stands for ("37% completed" is Running).
JobState StateOfStatus(const std::string& status);
// Sets the row's job state and shows its status text.
void SetJobState(ui::ListView& queue, ui::ListItem* row, JobState state, const std::string& detail = {});
// Sets the row's progress stage image.
void SetProgressStage(ui::ListView& queue, ui::ListItem* row, int stage);
// Shows or hides the tag marker of the row.
void SetTagMarker(ui::ListView& queue, ui::ListItem* row, bool tagged);

// The three status tests, all case-sensitive.
bool IsQueued(const std::string& status);
bool IsSkipped(const std::string& status);
// "Completed" and the "Completed in " texts, not the "% completed" ones.
bool IsCompleted(const std::string& status);
// A row's tests read its job's state; a row without a record, its text.
bool IsQueued(const ui::ListItem* row);
bool IsSkipped(const ui::ListItem* row);
bool IsCompleted(const ui::ListItem* row);

// Compare handler of the queue: +1 when a's Order is greater than b's,
// -1 when smaller, 0 when equal. Rows without a record sort last.
int QueueCompare(const ui::ListItem* a, const ui::ListItem* b);
// The paths of a queue's jobs, for the probe's duplicate test: a new job's
// path is added by ProbeAndEnqueue, a freed job's path dropped by the queue's
// deletion handler, so every way of removing rows keeps it right.
using QueuedPathIndex = std::unordered_set<std::string>;
// The index of a queue that has the handlers of AttachQueueHandlers, in step
// with its rows; null for any other list (whose jobs are then searched row by
// row).
QueuedPathIndex* PathIndexOf(const ui::ListView& queue);

// Deletion handler of the queue: drops the job's path from paths (when
// given), frees the row's record and unlinks it, so the record is freed
// exactly once.
void QueueDeletion(ui::ListItem* row, QueuedPathIndex* paths = nullptr);
// Installs QueueCompare and QueueDeletion on the queue list, with the index
// of its queued paths (which lives as long as these handlers).
void AttachQueueHandlers(ui::ListView& queue);
