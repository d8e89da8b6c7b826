/*
 * Builds and reads the finished-jobs record and decides what a start restores and when a snapshot
 * is written. FinishedEntryBytes frames each job key and ParseFinishedRecord unframes it;
 * FoldFinished then takes those keys out of the snapshot's jobs. FinishedAfterSnapshot works the
 * other way, taking queued keys out of the record. SaveSchedule alone holds state, and its caller
 * passes in the ticks.
 */
#include "settings/recovery.h"

#include <algorithm>
#include <set>

#include "utils/paths.h"

namespace settings {

namespace {

void PutInteger(std::string& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads four bytes, low byte first, as PutInteger writes them; the caller must make sure they are
// there. The uint8_t cast keeps bytes from 0x80 up from sign-extending.
uint32_t GetInteger(std::string_view bytes, std::size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

}  // namespace

std::string RecoveryFileFor(const std::string& jobListFile) { return ReplaceExtension(jobListFile, ".rec"); }

std::string FinishedRecordFor(const std::string& jobListFile) { return ReplaceExtension(jobListFile, ".done"); }

std::string FinishedEntryBytes(const std::string& path) {
    std::string bytes;
    PutInteger(bytes, static_cast<uint32_t>(path.size()));
    bytes += path;
    PutInteger(bytes, static_cast<uint32_t>(path.size()));
    return bytes;
}

std::vector<std::string> ParseFinishedRecord(std::string_view bytes) {
    std::vector<std::string> paths;
    std::size_t at = 0;
    // Eight bytes are the two lengths of an entry with an empty path; `at` never passes the end,
    // so the subtraction cannot wrap.
    while (bytes.size() - at >= 8) {
        const uint32_t length = GetInteger(bytes, at);
        // Checked before the second length is read, so a torn or garbled length cannot lead past
        // the end. A 5-byte path takes 13 bytes.
        if (length > bytes.size() - at - 8) break;
        if (GetInteger(bytes, at + 4 + length) != length) break;
        paths.emplace_back(bytes.substr(at + 4, length));
        at += 8 + length;
    }
    return paths;
}

std::vector<SavedJob> FoldFinished(std::vector<SavedJob> jobs, const std::vector<std::string>& finished) {
    const std::set<std::string> done(finished.begin(), finished.end());
    std::erase_if(jobs, [&](const SavedJob& job) { return done.contains(QueueKeyOf(job.path, job.track)); });
    return jobs;
}

std::vector<std::string> FinishedAfterSnapshot(const std::vector<std::string>& finished,
                                               const std::vector<SavedJob>& snapshot) {
    std::set<std::string> queued;
    for (const SavedJob& job : snapshot) queued.insert(QueueKeyOf(job.path, job.track));
    std::vector<std::string> kept;
    for (const std::string& path : finished)
        if (!queued.contains(path)) kept.push_back(path);
    return kept;
}

RestoreSource ChooseRestoreSource(bool jobListExists, bool recoveryExists, bool recoveryIsNewer) {
    if (recoveryExists && (!jobListExists || recoveryIsNewer)) return RestoreSource::Recovery;
    return jobListExists ? RestoreSource::JobList : RestoreSource::None;
}

bool SaveSchedule::due(uint32_t now) const {
    // Tick counts wrap after 49.7 days: only the difference counts.
    return dirty_ && (!everSaved_ || now - lastSave_ >= gap());
}

void SaveSchedule::saved(uint32_t now, uint32_t costMs) {
    dirty_ = false;
    everSaved_ = true;
    lastSave_ = now;
    lastCost_ = costMs;
}

uint32_t SaveSchedule::gap() const {
    const uint64_t byCost = static_cast<uint64_t>(lastCost_) * kCostFactor;
    // A 50 ms snapshot gives 10000 ms; one of 5 ms gives 1000, raised to 2000. The upper bound,
    // ten minutes, is reached at a cost of 3000 ms.
    return static_cast<uint32_t>(std::clamp<uint64_t>(byCost, kMinGapMs, 600000));
}

}  // namespace settings
