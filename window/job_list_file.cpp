// The job-list file of the main window: written at the end of a save, read
// and deleted at start. The bytes are settings/job_list_bytes.cpp's.

#include "settings/job_list.h"

#include <windows.h>

#include "utils/files.h"
#include "window/main_window.h"
#include "app/startup.h"
#include "utils/utf8.h"
#include "settings/decoded_leftovers.h"
#include "settings/running_executable.h"

namespace {

// The texts are UTF-8; a file of an older version wrote them in the system's
// ANSI code page, which shows as text that is not valid UTF-8.
void ReadOlderTexts(settings::SavedJob& job) {
    job.path = Utf8OrAnsi(job.path);
    for (auto* text : {&job.tag.Title, &job.tag.Artist, &job.tag.Album, &job.tag.Comment})
        *text = Utf8OrAnsi(text->str());
    job.tag.Year = Utf8OrAnsi(job.tag.Year.str());
}

}  // namespace

std::string MainWindow::JobListPath() {
    if (JobListFile.empty()) JobListFile = JobListFileFor(settings::RunningExecutablePath());
    return JobListFile;
}

void MainWindow::SaveJobList() {
    const std::string path = JobListPath();
    std::vector<settings::SavedJob> jobs;
    if (SaveListButton->down()) jobs = UnfinishedJobs();
    // Job save off, or nothing unfinished: no file.
    if (jobs.empty()) {
        DeleteFileW(Widen(path).c_str());
        return;
    }
    WriteFileInPlace(path, settings::JobListBytes(profile_.jobListSignature, settings::ProgramOf(profile_), jobs));
}

void MainWindow::RestoreJobList() {
    const std::string path = JobListPath();
    if (!SaveListButton->down()) {
        DeleteFileW(Widen(path).c_str());
        DiscardRecovery();
        return;
    }
    // After a forced end the recovery file holds the newer queue (window/recovery_keeper.cpp).
    const std::optional<std::vector<settings::SavedJob>> recovered = RecoveredJobs();
    if (!recovered && !FileExists(path)) return;

    std::string bytes;
    const bool read = !recovered && ReadWholeFile(path, bytes);
    const settings::Program program = settings::ProgramOf(profile_);
    settings::ParsedJobList list =
        read ? settings::ParseJobList(bytes, profile_.jobListSignature, program) : settings::ParsedJobList{};
    for (settings::SavedJob& saved : list.jobs) ReadOlderTexts(saved);
    if (recovered) list.jobs = *recovered;
    if (recovered) settings::RemoveDecodedLeftovers(*recovered, GatherRunSettings().run);
    {
        // The restored rows reach the list together.
        ui::ListView::Update update(*Queue);
        const Mp3Group defaults = DefaultOptions();
        auto copyOptions = [program](const Mp3Group& stored, Mp3Group& options) {
            settings::CopyStoredOptions(stored, program, options);
        };
        for (const settings::SavedJob& saved : list.jobs) {
            // Timer ticks, DDE macros and input go on being served during a long restore.
            ui::Application::instance().processMessages();
            // A path that cannot be queued (gone, not audio, already queued) is dropped with its options and tag.
            Batch.addRestored(saved.path, defaults, saved.options, saved.tag, copyOptions, saved.output,
                              saved.albumMembers, saved.track, saved.rowText);
        }
    }
    DeleteFileW(Widen(path).c_str());
    if (Autostart->down() && Batch.count() > 0) EncodeClick();
    RecountTotals();
}
