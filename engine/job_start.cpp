// Job start: the pool's claim of the next job. The first "Queued" job is
// checked, its questions are asked, its folders and empty output file are
// made and its command line is built; the pool then launches it.
#include "app/files.h"
#include "app/main_window.h"
#include "app/seams.h"
#include "app/utf8.h"
#include "app/wide_calls.h"
#include "engine/encoder_names.h"
#include "engine/job_paths.h"
#include "options/disk_space.h"
#include "options/target_folder.h"
#include "queue/job_record.h"

namespace {

// One folder, not a chain: its parent exists already.
bool MakeFolder(const std::string& folder) {
    return FolderExists(folder) || CreateDirectoryW(Widen(folder).c_str(), nullptr) || FolderExists(folder);
}

// The target folder and the copied levels, one inside the other.
bool MakeOutputFolders(const std::string& target, const std::string& levels) {
    if (!MakeFolder(target)) return false;
    std::string folder = target;
    for (const std::string& level : SplitLevels(levels)) {
        folder += level;
        if (!MakeFolder(folder)) return false;
    }
    return true;
}

// Creates the file empty (cutting an existing one) and opens it for reading
// its size while the encoder writes it.
OwnedHandle CreateOutputFile(const std::string& path) {
    OwnedHandle created(
        CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    created.close();
    return OwnedHandle(CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::string Upper(const std::string& text) { return UpperCase(text); }

// The drive part of a path ("C:"), in capitals; empty for other paths.
std::string DriveOf(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' ? Upper(path.substr(0, 2)) : std::string();
}

}  // namespace

long double MainWindow::BytesYetToWrite(const std::string& folder) {
    long double pending = 0;
    for (const SlotSnapshot& running : Pool.snapshot()) {
        if (DriveOf(running.slot->OutName) != DriveOf(folder)) continue;
        const long double written = running.outputBytes > 0 ? static_cast<long double>(running.outputBytes) : 0;
        if (running.slot->FileData->Mp3.Size > written) pending += running.slot->FileData->Mp3.Size - written;
    }
    return pending;
}

bool MainWindow::IsOutputOfRunningJob(const std::string& path) {
    for (const SlotSnapshot& running : Pool.snapshot())
        if (Upper(running.slot->OutName) == Upper(path)) return true;
    return false;
}

ClaimResult MainWindow::ClaimNextJob(TNowEncoding& slot, std::string& commandLine) {
    const uint32_t kError = MB_OK | MB_ICONERROR;
    // Each launch reads the settings as they are now: a change during the
    // batch (the console switch, the encoder, its parameters) reaches the next job.
    Pool.refreshLaunchSettings(GatherRunSettings());
    const RunSettings& run = Pool.settings();
    for (;;) {
        if (!FileExists(run.encoderPath)) {
            ShowMessage(profile_.encoderName + " not found. Check its path!", "Error", kError);
            return ClaimResult::Refused;
        }

        ui::ListItem* row = nullptr;
        for (const auto& candidate : Queue->items())
            if (IsQueued(candidate.get())) {
                row = candidate.get();
                break;
            }
        if (!row || !Job(row)) return ClaimResult::NoneLeft;
        TFileData& job = *Job(row);

        const std::string target = run.targetFolder;
        const JobOutput output = ComputeJobOutput(job.Wave.Path, target, run.treeDepth);
        const bool besideSource = profile_.writesBesideSource && profile_.writesBesideSource(run.encoderVersion);
        // Two encoders never write one file: the job waits until the other has ended.
        if (IsOutputOfRunningJob(output.besideSource) || IsOutputOfRunningJob(output.outputPath))
            return ClaimResult::NoneLeft;

        slot.ListItem = row;
        Queue->setCut(row, false);
        SetJobState(*Queue, row, JobState::Preparing);
        slot.FileData = &job;

        // Gives the job up after an error that has been reported.
        auto giveUp = [&] {
            SetJobState(*Queue, row, JobState::Queued);
            return ClaimResult::Refused;
        };

        if (!FileExists(job.Wave.Path)) {
            ShowMessage("Input file not found.\r\rHandle for this situation\ris still not completed.\r"
                        "Remove this file from queue.",
                        "Error", kError);
            return giveUp();
        }

        slot.OutName = output.besideSource;

        if (!target.empty() && !MakeOutputFolders(target, output.levels)) {
            ShowMessage("Can't create output folder.", "Error!", kError);
            return giveUp();
        }

        // A job passed over by the user's answer counts as fully processed.
        auto passOver = [&](JobState state) {
            SetJobState(*Queue, row, state);
            if (!Pool.active()) {
                Timer->setEnabled(false);
                ResetRunDisplays();
            }
            job.Wave.DoneBytes = job.Wave.Size;
            RecountTotals();
        };
        const std::string sourceName = FileNameOf(job.Wave.Path);

        if (!OffOverWrite->down() &&
            (FileExists(slot.OutName) || (!target.empty() && FileExists(output.outputPath)))) {
            if (ShowMessage("File " + sourceName + " is already compressed.\rOverwrite?", "Warning!",
                            MB_YESNO | MB_ICONEXCLAMATION) == IDNO) {
                passOver(JobState::Completed);
                Encode->setCaption("Reset");
                continue;
            }
        }

        if (!OffSpace->down()) {
            // The running jobs' MP3s still to be written on the same drive count as taken.
            auto skip = [&](const std::string& folder, const std::string& where) {
                const long double free = DiskFreeSpace(folder).bytes;
                const long double left = free - BytesYetToWrite(folder);
                if (!IsShortOfSpace(free > 0 && left <= 0 ? 1 : left, job.Mp3.Size)) return false;
                return ShowMessage("Probably there are not enough free space " + where + "file\r" + sourceName +
                                       "\rSkip this file?",
                                   "Warning!", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
            };
            if (skip(FolderOf(slot.OutName), "for encoding ") ||
                (!target.empty() && skip(output.outputFolder, "in target folder for "))) {
                passOver(JobState::Skipped);
                continue;
            }
        }

        EncoderSettings settings;
        settings.encoderPath = run.encoderPath;
        settings.version = run.encoderVersion;
        settings.outputFolder = output.outputFolder;
        settings.otherParams = run.otherParams;

        if (!besideSource) slot.OutName = output.outputPath;
        job.Mp3.Path = slot.OutName;

        slot.OutHandle = CreateOutputFile(slot.OutName);
        if (profile_.readsAnsiCommandLine) {
            const AnsiEncoderNames names =
                NamesForAnsiEncoder(job.Wave.Path, slot.OutName, settings.outputFolder, SystemAnsiCodePage());
            if (!names.unwritable.empty()) {
                ShowMessage(UnwritableNameMessage(profile_.encoderName, names.unwritable), "Error", kError);
                slot.OutHandle.close();
                DeleteFileW(Widen(slot.OutName).c_str());  // the empty file made for it
                return giveUp();
            }
            settings.shortSource = names.source;
            settings.shortOutput = names.output;
        }

        const std::optional<std::string> built = profile_.buildCommandLine(settings, job);
        if (!built) {
            ShowMessage("The encoder was not started for " + sourceName + ": its command line would be longer than " +
                            std::to_string(kMaxCommandLine) + " characters.\rShorten the other parameters.",
                        "Error", kError);
            slot.OutHandle.close();
            return giveUp();
        }
        commandLine = *built;
        return ClaimResult::Claimed;
    }
}

void MainWindow::LaunchFailed(TNowEncoding& slot, DWORD error) {
    ShowMessage(profile_.launchErrorShowsCode ? "Fatal error!\rCode: " + std::to_string(error)
                                              : std::string("Fatal error!"),
                "Error", MB_OK | MB_ICONERROR);
    SetJobState(*Queue, slot.ListItem, JobState::Queued);
}
