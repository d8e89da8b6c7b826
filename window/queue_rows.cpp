/*
 * Answers the list's requests directly from the batch's jobs and keeps no copy, so each call
 * reflects the job as it stands then.
 */
#include "window/queue_rows.h"

#include "queue/job_status.h"

std::string QueueRows::rowText(int row, int column) const {
    const TFileData& job = batch_.job(row);
    switch (column) {
    case 0: return job.Wave.Name;
    case 1: return batch::Batch::StatusOf(job);
    default: return {};
    }
}

int QueueRows::rowImage(int row) const { return batch_.job(row).ProgressStage; }

int QueueRows::rowStateImage(int row) const {
    return batch_.job(row).Tag.Present ? kTagMarkerImage : kNoStateImage;
}
