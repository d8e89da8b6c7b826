// Job start: the first "Queued" job is checked, its folders and empty output
// file are made, and its encoder is launched.
#include <cstdlib>

#include "app/files.h"
#include "app/main_window.h"
#include "app/seams.h"
#include "engine/job_paths.h"
#include "engine/run_control.h"
#include "options/disk_space.h"
#include "options/target_folder.h"
#include "queue/job_record.h"

namespace {

// One folder, not a chain: its parent exists already.
bool MakeFolder(const std::string& folder) {
    return FolderExists(folder) || CreateDirectoryA(folder.c_str(), nullptr) || FolderExists(folder);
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
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    created.close();
    return OwnedHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

int MainWindow::StartNextJob() {
    const uint32_t kError = MB_OK | MB_ICONERROR;
    for (;;) {
        if (!FileExists(EncoderPath->text())) {
            ShowMessage(profile_.encoderName + " not found. Check its path!", "Error", kError);
            Timer->setEnabled(false);
            ResetRunDisplays();
            return -1;
        }

        ui::ListItem* row = nullptr;
        for (const auto& candidate : Queue->items())
            if (IsQueued(candidate.get())) {
                row = candidate.get();
                break;
            }
        if (!row || !Job(row)) return 1;
        TFileData& job = *Job(row);
        NowEncoding.ListItem = row;
        Queue->setCut(row, false);
        SetStatus(*Queue, row, kStatusPreparing);
        NowEncoding.FileData = &job;

        // Gives the job up after an error that has been reported.
        auto giveUp = [&] {
            Timer->setEnabled(false);
            SetStatus(*Queue, row, kStatusQueued);
            ResetRunDisplays();
            return -1;
        };

        if (!FileExists(job.Wave.Path)) {
            ShowMessage("Input file not found.\r\rHandle for this situation\ris still not completed.\r"
                        "Remove this file from queue.",
                        "Error", kError);
            return giveUp();
        }

        if (!OutputFolder->text().empty()) OutputFolder->setText(WithTrailingBackslash(OutputFolder->text()));
        const std::string target = OutputFolder->text();
        const int depth = target.empty() ? 0 : std::atoi(TreeButton->caption().c_str());
        const JobOutput output = ComputeJobOutput(job.Wave.Path, target, depth);
        NowEncoding.OutName = output.besideSource;

        if (!target.empty() && !MakeOutputFolders(target, output.levels)) {
            ShowMessage("Can't create output folder.", "Error!", kError);
            return giveUp();
        }

        // A job passed over by the user's answer counts as fully processed.
        auto passOver = [&](const std::string& status) {
            SetStatus(*Queue, row, status);
            Timer->setEnabled(false);
            ResetRunDisplays();
            job.Wave.DoneBytes = job.Wave.Size;
            RecountTotals();
        };
        const std::string sourceName = FileNameOf(job.Wave.Path);

        if (!OffOverWrite->down() &&
            (FileExists(NowEncoding.OutName) || (!target.empty() && FileExists(output.outputPath)))) {
            if (ShowMessage("File " + sourceName + " is already compressed.\rOverwrite?", "Warning!",
                            MB_YESNO | MB_ICONEXCLAMATION) == IDNO) {
                passOver(kStatusCompleted);
                Encode->setCaption("Reset");
                continue;
            }
        }

        if (!OffSpace->down()) {
            auto skip = [&](const std::string& folder, const std::string& where) {
                if (!IsShortOfSpace(DiskFreeSpace(folder).bytes, job.Mp3.Size)) return false;
                return ShowMessage("Probably there are not enough free space " + where + "file\r" + sourceName +
                                       "\rSkip this file?",
                                   "Warning!", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
            };
            if (skip(FolderOf(NowEncoding.OutName), "for encoding ") ||
                (!target.empty() && skip(output.outputFolder, "in target folder for "))) {
                passOver(kStatusSkipped);
                continue;
            }
        }

        EncoderSettings settings;
        settings.encoderPath = EncoderPath->text();
        settings.version = BEVersion ? BEVersion->caption() : std::string();
        settings.outputFolder = output.outputFolder;
        settings.otherParams = OtherParam ? OtherParam->text() : std::string();

        const bool besideSource = profile_.writesBesideSource && profile_.writesBesideSource(settings.version);
        if (!besideSource) NowEncoding.OutName = output.outputPath;
        job.Mp3.Path = NowEncoding.OutName;

        NowEncoding.OutHandle = CreateOutputFile(NowEncoding.OutName);

        const std::optional<std::string> commandLine = profile_.buildCommandLine(settings, job);
        if (!commandLine) {
            ShowMessage("The encoder was not started for " + sourceName + ": its command line would be longer than " +
                            std::to_string(kMaxCommandLine) + " characters.\rShorten the other parameters.",
                        "Error", kError);
            NowEncoding.OutHandle.close();
            return giveUp();
        }
        const DWORD flags = EncoderConsole ? CREATE_DEFAULT_ERROR_MODE : DETACHED_PROCESS;
        if (const DWORD error = NowEncoding.Process.start(*commandLine, flags)) {
            ShowMessage(profile_.launchErrorShowsCode ? "Fatal error!\rCode: " + std::to_string(error)
                                                      : std::string("Fatal error!"),
                        "Error", kError);
            NowEncoding.OutHandle.close();
            return giveUp();
        }

        job.Started = true;
        if (Queue->selected() == row) QueueChange(row, ui::ChangeState);
        NowEncoding.StartTick = SystemSeams().tickCount();
        // Until its first progress tick the job has run for no time.
        NowEncoding.NowTick = NowEncoding.StartTick;
        StopRequested = false;
        ui::Application::instance().watch(NowEncoding.Process.process(), [this] { EncoderEnded(); });
        Timer->setEnabled(true);
        Encode->setEnabled(false);
        Stop->setEnabled(true);
        Pause->setEnabled(true);
        return 0;
    }
}
