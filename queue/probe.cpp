/*
 * Probes a file, refuses it when it gives no job or its path is already queued, and otherwise
 * appends a row that takes over the new record. The queue is not touched until both tests have
 * passed.
 */
#include "queue/probe.h"

#include <algorithm>

#include "queue/job_record.h"
#include "queue/probe_file.h"

int ProbeAndEnqueue(ui::ListView& queue, const ProgramProfile& profile, const Mp3Group& defaults,
                    const std::string& path, TFileData*& record, const TagRules& tags) {
    ProbedFile probed = ProbeFile(profile, defaults, path, tags);
    if (probed.unopenable) return kProbeUnsupported;
    int result = probed.job ? 0 : kProbeUnsupported;

    // Fetched before the row is added: a row still without its path in the index would make the
    // counts differ and force a rebuild.
    QueuedPathIndex* queued = PathIndexOf(queue);
    const bool duplicate = queued ? queued->contains(path)
                                  : std::any_of(queue.items().begin(), queue.items().end(), [&path](const auto& row) {
                                        const TFileData* job = Job(row.get());
                                        return job && job->Wave.Path == path;
                                    });
    // The bits combine, so an unsupported file that is also queued returns 3.
    if (duplicate) result |= kProbeDuplicate;
    if (result != 0) return result;

    ui::ListItem* row = queue.add();
    TFileData* data = probed.job.release();
    data->Item = row;
    data->Order = row->Index;
    row->Data = data;
    if (queued) queued->insert(data->Wave.Path);
    queue.setCaption(row, data->Wave.Name);
    SetJobState(queue, row, JobState::Queued);
    SetTagMarker(queue, row, data->Tag.Present);
    SetProgressStage(queue, row, kFirstProgressStage);
    // Sorting waits until the record is linked, since QueueCompare puts rows without one last.
    queue.sort();

    record = data;
    return 0;
}
