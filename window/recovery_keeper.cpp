// The recovery file of the main window: the running queue kept beside the
// job-list file while "Job save" is on, so that a forced end of the program
// loses nothing (see settings/recovery.h for the two files and why they are
// enough). A snapshot follows the queue's changes from RecoveryTimer,
// coalesced by the tick clock; a finished job is recorded at once; a clean
// close removes both files.

#include <windows.h>

#include <optional>

#include "utils/files.h"
#include "window/main_window.h"
#include "utils/seams.h"
#include "utils/utf8.h"
#include "settings/recovery.h"

namespace {

// True when the first file was written later than the second.
bool WrittenLater(const std::string& first, const std::string& second) {
    WIN32_FILE_ATTRIBUTE_DATA a, b;
    if (!GetFileAttributesExW(Widen(first).c_str(), GetFileExInfoStandard, &a)) return false;
    if (!GetFileAttributesExW(Widen(second).c_str(), GetFileExInfoStandard, &b)) return true;
    return CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) > 0;
}

// The whole file, or nothing when it cannot be read.
std::string ReadBytes(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Appends the bytes and puts them on disk before returning.
bool AppendToDisk(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    return whole;
}

}  // namespace

// Nothing is written before the start has looked for a file to restore, nor after a clean close.
bool MainWindow::KeepsRecovery() const {
    return RecoveryLookedFor && !RecoveryEnded && SaveListButton && SaveListButton->down();
}

std::vector<settings::SavedJob> MainWindow::UnfinishedJobs() const {
    std::vector<settings::SavedJob> jobs;
    std::vector<std::vector<KeptAlbumMember>> albumMembers = Batch.keptAlbumMembersByRow();
    for (int row = 0; row < Batch.count(); ++row) {
        const TFileData& job = Batch.job(row);
        if (job.State != JobState::Completed)
            jobs.push_back({job.Wave.Path, job.Mp3, job.Tag, job.DecidedOutput,
                            std::move(albumMembers[static_cast<size_t>(row)]), *job.Track,
                            job.isTrack() ? job.Wave.Name : std::string()});
    }
    return jobs;
}

std::optional<std::vector<settings::SavedJob>> MainWindow::RecoveredJobs() {
    RecoveryLookedFor = true;
    const std::string jobList = JobListPath();
    const std::string recovery = settings::RecoveryFileFor(jobList);
    const settings::RestoreSource source =
        settings::ChooseRestoreSource(FileExists(jobList), FileExists(recovery), WrittenLater(recovery, jobList));
    if (source != settings::RestoreSource::Recovery) {
        // Older than the job-list file, or a finished-jobs record without its snapshot: nothing to keep.
        DeleteFileW(Widen(recovery).c_str());
        DeleteFileW(Widen(settings::FinishedRecordFor(jobList)).c_str());
        return std::nullopt;
    }
    // Both files stay until the restored queue's own snapshot replaces them:
    // a forced end during a long restore finds them again.
    RecoveryFinished = settings::ParseFinishedRecord(ReadBytes(settings::FinishedRecordFor(jobList)));
    const settings::ParsedJobList snapshot =
        settings::ParseJobList(ReadBytes(recovery), profile_.jobListSignature, settings::ProgramOf(profile_));
    return settings::FoldFinished(snapshot.jobs, RecoveryFinished);
}

void MainWindow::RecoveryQueueChanged() {
    if (!KeepsRecovery()) return;
    RecoverySchedule.changed();
    WaitForRecoveryTimer();
}

void MainWindow::RecoveryJobFinished(const TFileData& job) {
    if (!KeepsRecovery()) return;
    AppendToDisk(settings::FinishedRecordFor(JobListPath()), settings::FinishedEntryBytes(QueueKeyOf(job)));
    RecoveryFinished.push_back(QueueKeyOf(job));
    RecoverySchedule.changed();
    WaitForRecoveryTimer();
}

void MainWindow::RecoveryBatchEnded() {
    if (KeepsRecovery() && RecoverySchedule.dirty()) SaveRecovery();
}

// A snapshot is never written inside the handler of a change (an intake, a
// job's end) but from the timer, once the schedule lets it.
void MainWindow::WaitForRecoveryTimer() {
    if (!RecoveryTimer) {
        RecoveryTimer = own<ui::Timer>("RecoveryTimer", 1000, false);
        RecoveryTimer->OnTimer = [this] { RecoveryTimerTimer(); };
    }
    if (!RecoveryTimer->enabled()) RecoveryTimer->setEnabled(true);
}

void MainWindow::RecoveryTimerTimer() {
    if (!KeepsRecovery() || !RecoverySchedule.dirty()) {
        RecoveryTimer->setEnabled(false);
        return;
    }
    if (RecoverySchedule.due(SystemSeams().tickCount())) SaveRecovery();
}

void MainWindow::SaveRecovery() {
    const uint32_t start = SystemSeams().tickCount();
    const std::string jobList = JobListPath();
    const std::string recovery = settings::RecoveryFileFor(jobList);
    const std::string finished = settings::FinishedRecordFor(jobList);
    const std::vector<settings::SavedJob> snapshot = UnfinishedJobs();

    // Finished files queued anew leave the record first (see FinishedAfterSnapshot).
    std::vector<std::string> kept = settings::FinishedAfterSnapshot(RecoveryFinished, snapshot);
    if (kept.size() != RecoveryFinished.size()) {
        std::string bytes;
        for (const std::string& path : kept) bytes += settings::FinishedEntryBytes(path);
        WriteFileInPlace(finished, bytes);
        RecoveryFinished = std::move(kept);
    }
    bool inPlace = true;
    if (snapshot.empty())
        DeleteFileW(Widen(recovery).c_str());
    else
        inPlace = WriteFileInPlace(
            recovery, settings::JobListBytes(profile_.jobListSignature, settings::ProgramOf(profile_), snapshot));
    // The record goes only once the snapshot that holds its truth is in place.
    if (inPlace) {
        DeleteFileW(Widen(finished).c_str());
        RecoveryFinished.clear();
    }
    const uint32_t now = SystemSeams().tickCount();
    RecoverySchedule.saved(now, now - start);
    if (RecoveryTimer) RecoveryTimer->setEnabled(false);
}

void MainWindow::DiscardRecovery() {
    RecoveryLookedFor = true;
    const std::string jobList = JobListPath();
    DeleteFileW(Widen(settings::RecoveryFileFor(jobList)).c_str());
    DeleteFileW(Widen(settings::FinishedRecordFor(jobList)).c_str());
    RecoveryFinished.clear();
    if (RecoveryTimer) RecoveryTimer->setEnabled(false);
}

void MainWindow::EndRecovery() {
    DiscardRecovery();
    RecoveryEnded = true;
}
