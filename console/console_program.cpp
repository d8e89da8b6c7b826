#include "console/console_program.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "utils/files.h"
#include "utils/numbers.h"
#include "utils/paths.h"
#include "utils/wide_calls.h"
#include "utils/utf8.h"
#include "batch/batch.h"
#include "console/arguments.h"
#include "engine/progress.h"
#include "engine/run_control.h"
#include "engine/waiting_watcher.h"
#include "batch/folder_intake.h"
#include "queue/job_status.h"
#include "settings/encoder_location.h"
#include "settings/registry.h"
#include "settings/settings_values.h"
#include "tags/output_names.h"

namespace {

// ---- output: wide on a console, UTF-8 when redirected -----------------------------

class Output {
public:
    explicit Output(DWORD which) : handle_(GetStdHandle(which)) {
        DWORD mode = 0;
        console_ = handle_ && handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &mode);
    }
    bool console() const { return console_; }
    void write(const std::string& text) {
        if (!handle_ || handle_ == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        if (console_) {
            const std::wstring wide = Widen(text);
            WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
    }

private:
    HANDLE handle_;
    bool console_ = false;
};

// ---- Ctrl+C -----------------------------------------------------------------------

HANDLE StopEvent() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// Set once the batch has ended and its jobs are handled.
HANDLE EndedEvent() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// Runs on a thread of its own. A closed console ends the process when this
// returns, so that case waits (the system allows some seconds) for the
// stopped jobs to be handled.
BOOL WINAPI OnControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    SetEvent(StopEvent());
    if (type == CTRL_CLOSE_EVENT) WaitForSingleObject(EndedEvent(), 4000);
    return TRUE;
}

// A section that reads the saved settings and never writes them.
class ReadOnlySection : public registry::Section {
public:
    using Section::Section;
    void write(const std::string&, const std::string&) override {}
    void remove(const std::string&) override {}
};

// ---- what the batch asks and tells ------------------------------------------------

class ConsoleObserver : public batch::BatchObserver {
public:
    ConsoleObserver(const ProgramProfile& profile, Output& out, Output& err, bool overwrite)
        : profile_(profile), out_(out), err_(err), overwrite_(overwrite) {}

    bool confirm(batch::ClaimQuestion question, const TFileData&, const std::string& output) override {
        // Nobody is asked: the MP3 the encoder would write, when it is there
        // already, is kept unless --overwrite (one elsewhere, such as beside
        // the source when the output goes into a target folder, is no
        // reason to keep the job back); a file the drive has probably no
        // room for is skipped.
        if (question == batch::ClaimQuestion::Overwrite) return overwrite_ || !FileExists(output);
        return true;
    }
    void passedOver(const TFileData& job) override {
        line(job.State == JobState::Skipped ? "Skipped (probably not enough free space)"
                                            : "Kept (its MP3 is there already)",
             job, {});
    }
    void gaveUp(const TFileData& job, batch::ClaimProblem problem, const std::string& detail) override {
        switch (problem) {
        case batch::ClaimProblem::SourceNotFound: line("Failed: input file not found", job, {}); break;
        case batch::ClaimProblem::CannotCreateFolder: line("Failed: can't create output folder", job, {}); break;
        case batch::ClaimProblem::UnwritableName:
            line("Failed: " + profile_.encoderName + " cannot be given the name " + detail, job, {});
            break;
        case batch::ClaimProblem::CommandLineTooLong:
            line("Failed: the command line would be longer than " + std::to_string(kMaxCommandLine) + " characters",
                 job, {});
            break;
        }
    }
    void launchFailed(const TFileData& job, unsigned long error) override {
        line("Failed: the encoder could not be started (error " + std::to_string(error) + ")", job, {});
    }
    void jobEnded(const TFileData& job, EncoderOutcome outcome, int32_t exitCode, uint32_t ms,
                  const batch::EndEffects& effects) override {
        char took[32];
        std::snprintf(took, sizeof took, "%.1f s", ms / 1000.0);
        const std::string seconds = took;  // the job's encoding time
        switch (outcome) {
        case EncoderOutcome::Completed: {
            // The playing time from the source's bytes (its probed seconds are rounded to eights).
            const long double bytesPerSecond = static_cast<long double>(job.Wave.Rate) * job.Wave.Channels * job.Wave.Bits / 8;
            const long double playing = bytesPerSecond > 0 ? job.Wave.Size / bytesPerSecond : 0;
            const long double speed = ms > 0 ? playing / (ms / 1000.0L) : 0;
            line(job.SourceCutAt.empty() ? "Completed" : CompletedFromCutSourceText(job.SourceCutAt), job,
                 "  " + seconds + "  " + SpeedText(speed));
            if (effects.moveFailed) {
                moveFailed_ = true;
                err_.write("The MP3 file " + job.Mp3.Path + " could not be moved into the target folder.\n");
            }
            break;
        }
        case EncoderOutcome::Stopped: line("Stopped", job, "  " + seconds); break;
        case EncoderOutcome::Halted:
            // The batch goes on without it (RunSettings::haltFailsJob).
            line("Failed: " + profile_.encoderName + " halted", job, "  " + seconds);
            break;
        case EncoderOutcome::Failed:
            line("Failed: exit code " + std::to_string(exitCode), job, "  " + seconds);
            break;
        case EncoderOutcome::SourceFailed:
            line(SourceFailureText(exitCode), job, "  " + seconds);
            break;
        }
    }

    void hung(const std::vector<std::string>& sources) override {
        clearProgress();
        for (const std::string& source : sources)
            out_.write(profile_.encoderName + " stopped working on " + source +
                       ": its output file had not grown for two minutes and it used no processor time. It was ended.\n");
    }

    // The whole batch's progress: in place on a console, every tenth as a plain line otherwise.
    void progress(const batch::BatchSnapshot& shot) {
        const ProgressFigures& lead = shot.lead;
        if (lead.percentText.empty()) return;
        char counts[32];
        std::snprintf(counts, sizeof counts, "[%d/%d] ", shot.processed, shot.jobs);
        std::string text = counts;
        text += lead.percentText + "  " + lead.elapsed + "  " + lead.speedText + "  " + lead.estimate + " left";
        if (out_.console()) {
            clearProgress();
            out_.write(text);
            progressShown_ = text.size();
        } else if (lead.barPosition / 10 != lastTenth_) {
            lastTenth_ = lead.barPosition / 10;
            out_.write(text + "\n");
        }
    }
    void clearProgress() {
        if (!progressShown_) return;
        std::string blank(progressShown_ + 2, ' ');
        blank.front() = '\r';
        blank.back() = '\r';
        out_.write(blank);
        progressShown_ = 0;
    }

    // A finished MP3 could not be moved into the target folder.
    bool moveFailed() const { return moveFailed_; }

private:
    void line(const std::string& result, const TFileData& job, const std::string& figures) {
        clearProgress();
        out_.write(result + "  " + SourceTextOf(job, job.Wave.Path) + figures + "\n");
    }

    const ProgramProfile& profile_;
    Output& out_;
    Output& err_;
    bool overwrite_;
    bool moveFailed_ = false;
    std::size_t progressShown_ = 0;
    int lastTenth_ = -1;
};

// The options a newly queued job takes from the saved settings.
Mp3Group DefaultOptionsOf(const settings::SettingsValues& values, const ProgramProfile& profile) {
    Mp3Group options;
    options.Bitrate = values.bitrate;
    options.Stereo = settings::IndexWithin(values.stereo, profile.stereoNames.size(), settings::kDefaultStereo);
    options.Priority = profile.hasPriorityOption ? values.priority : 0;
    options.VBR = profile.hasVbrOption ? values.vbr : 0;
    options.InfoTag = profile.hasVbrOption && values.infoTag;
    options.Private = values.privateBit;
    options.Psycho = values.psycho;
    options.Quality = values.quality;
    options.Cutoff = values.cutoff;
    options.Block = values.block;
    options.Copyright = values.copyright;
    options.Copy = values.copy;
    options.CRC = values.crc;
    options.Delete = values.deleteSource;
    return options;
}

std::vector<std::string> Arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return args;
}

// The saved settings, then the options of this run over them.
settings::SettingsValues ValuesOfRun(const ConsoleArguments& args, const ProgramProfile& profile) {
    ReadOnlySection section(profile.registrySection);
    settings::SettingsValues values = settings::DefaultValues(profile, {});
    settings::LoadValues(section, settings::ProgramOf(profile), settings::DefaultValues(profile, {}),
                         profile.stereoNames.size(), profile.priorityNames.size(), values);
    if (args.bitrate) values.bitrate = *args.bitrate;
    if (args.stereo) values.stereo = *args.stereo;
    // A target folder given here may be relative to the current folder; the saved one is full already.
    if (args.target) values.output = args.target->empty() ? std::string() : FullPath(*args.target).value_or(*args.target);
    if (args.depth) values.tree = *args.depth;
    if (args.parallelJobs) values.parallel = *args.parallelJobs;
    if (args.params) values.other = *args.params;
    if (args.names) values.outputPattern = *args.names;
    if (args.id3v2) values.id3v2 = true;
    if (args.noSplit) values.splitCue = false;
    if (args.vbr) values.vbr = *args.vbr + 1;  // 0 is "Off"
    return values;
}

// The batch's settings: the values with the console's own answers.
batch::BatchSettings BatchSettingsOf(const settings::SettingsValues& values, const ConsoleArguments& args,
                                     const ProgramProfile& profile) {
    batch::BatchSettings run;
    run.run.encoderPath = encoder_location::LocateEncoder(values.encoderPath);
    if (profile.showsEncoderVersion)
        run.run.encoderVersion = encoder_location::ReadVersionCaption(run.run.encoderPath).value_or("");
    run.run.otherParams = profile.takesFreeParameters ? values.other : std::string();
    run.run.targetFolder = values.output.empty() ? std::string() : WithTrailingBackslash(values.output);
    run.run.treeDepth = run.run.targetFolder.empty() ? 0 : values.tree;
    run.run.deleteStopped = values.deleteBad;
    run.run.encoderConsole = false;
    run.run.exitCodeOneIsHalt = profile.exitCodeOneIsHalt;
    run.run.slots = SlotsFor(values.parallel);
    run.asksOverwrite = !values.offOverwrite;
    run.checksSpace = !values.offSpace;
    run.writesId3v2 = values.id3v2;
    run.estimateForBatch = values.estimateForBatch;
    run.endedJobCountsWhole = true;
    run.run.haltFailsJob = true;
    // The check of each MP3 and its loudness.
    run.run.checksMp3 =
        args.verify || settings::ChecksEachMp3(values.verify, values.verifyChosen, profile, values.encoderPath);
    run.run.replayGain = args.replayGain.value_or(values.replayGain);
    run.run.salvagesDamaged = values.salvageDamaged || args.salvage;
    // Two jobs of the run never write one MP3.
    run.outputPattern = values.outputPattern;
    run.keepsOutputsApart = true;
    run.copiesCover = values.copyCover;
    return run;
}

// Queues the named files and the sound files of the named folders (each MP3
// a job writes by naming left out, with a line that says so); false, with
// nothing queued, when a name leads nowhere (a bad argument).
bool QueueInputs(batch::Batch& batch, const ConsoleArguments& args, const Mp3Group& defaults, const TagRules& tagRules,
                 const batch::NamingRules& naming, Output& err, const std::string& programName) {
    // A file met twice by the folder walk (its short name matches "*.aif"
    // too) is queued once without a word; one named twice is told.
    bool named = false;
    auto take = [&](const std::string& path) {
        switch (batch.add(path, defaults, tagRules)) {
        case batch::Batch::Added::Queued: break;
        case batch::Batch::Added::Duplicate:
        case batch::Batch::Added::UnsupportedDuplicate:
            if (named) err.write("Already queued: " + path + "\n");
            break;
        case batch::Batch::Added::Unsupported:
            err.write("Not included (not a sound file the encoder takes): " + path + "\n");
            break;
        case batch::Batch::Added::SheetRefused:
            err.write("Not included (a cue sheet that cannot be used, " + batch.sheetProblem() + "): " + path + "\n");
            break;
        }
    };
    // The walk leaves out the MP3 a job of this batch writes: it is no source.
    auto tellLeftOut = [&](const std::string& mp3, const std::string& source) {
        err.write("Not included (the MP3 that " + source + " is encoded to): " + mp3 + "\n");
    };
    // A name that leads nowhere is a bad argument: nothing is encoded.
    std::vector<std::string> paths;
    for (const std::string& input : args.inputs) {
        paths.push_back(FullPath(input).value_or(input));
        if (!FolderExists(paths.back()) && !FileExists(paths.back())) {
            err.write(programName + ": not found: " + input + "\n");
            return false;
        }
    }
    for (const std::string& path : paths) {
        named = !FolderExists(path);
        if (named) take(path);
        else batch::WalkFolderInto(batch, WithTrailingBackslash(path), naming, take, tellLeftOut);
    }
    return true;
}

// Runs the started batch to its end; Ctrl+C (or a closed console) stops it.
void RunToEnd(batch::Batch& batch, WaitingWatcher& watcher, ConsoleObserver& observer) {
    // The encoders' ends are handled as they come; the progress (and the
    // hung-encoder watch) ticks once a second, as the window's timer does.
    constexpr DWORD kTickMs = 1000;
    bool stopAsked = false;
    DWORD nextTick = GetTickCount() + kTickMs;
    while (batch.phase() != batch::RunPhase::Finished) {
        const auto untilTick = static_cast<int32_t>(nextTick - GetTickCount());
        if (watcher.wait(untilTick > 0 ? static_cast<DWORD>(untilTick) : 0, StopEvent()) == WaitingWatcher::Woken::Extra) {
            ResetEvent(StopEvent());
            if (!stopAsked) batch.stop();
            stopAsked = true;
            continue;
        }
        if (static_cast<int32_t>(GetTickCount() - nextTick) < 0) continue;
        nextTick = GetTickCount() + kTickMs;
        batch.tick();
        if (batch.phase() != batch::RunPhase::Finished) observer.progress(batch.snapshot());
    }
}

}  // namespace

int RunConsoleProgram(const ProgramProfile& profile) {
    Output out(STD_OUTPUT_HANDLE);
    Output err(STD_ERROR_HANDLE);
    const std::string programName = WithoutExtension(FileNameOf(ModuleFileName()));
    const ConsoleArguments args = ParseConsoleArguments(Arguments(), profile);
    if (args.help) {
        out.write(ConsoleUsage(profile, programName));
        return args.error.empty() ? kConsoleAllCompleted : kConsoleNothingDone;
    }
    if (!args.error.empty()) {
        err.write(programName + ": " + args.error + "\nTry " + programName + " --help.\n");
        return kConsoleNothingDone;
    }

    const settings::SettingsValues values = ValuesOfRun(args, profile);
    if (const std::optional<std::string> problem = OutputPatternProblem(values.outputPattern)) {
        err.write(programName + ": the saved \"Output names\" cannot be used. " + *problem + "\nSet others in " +
                  profile.appTitle + "'s \"Tags\" dialog, or give them with --names.\n");
        return kConsoleNothingDone;
    }

    const batch::BatchSettings run = BatchSettingsOf(values, args, profile);

    if (!FileExists(run.run.encoderPath) && !args.dryRun) {
        err.write(programName + ": " + profile.encoderName + " not found: " + run.run.encoderPath +
                  "\nSet its path in " + profile.appTitle + "'s settings.\n");
        return kConsoleNothingDone;
    }

    ConsoleObserver observer(profile, out, err, args.overwrite);
    WaitingWatcher watcher;
    batch::Batch batch(profile, watcher, [] { return static_cast<uint32_t>(GetTickCount()); }, observer);
    const Mp3Group defaults = DefaultOptionsOf(values, profile);
    const TagRules tagRules = settings::TagRulesOf(values);
    if (!QueueInputs(batch, args, defaults, tagRules, batch::NamingOf(run), err, programName)) return kConsoleNothingDone;
    if (batch.count() == 0) {
        err.write(programName + ": nothing to do.\n");
        return kConsoleNothingDone;
    }

    // A pattern whose folders leave some job's MP3 no room encodes nothing.
    if (const std::optional<std::string> problem = batch.namingProblem(run)) {
        err.write(programName + ": the \"Output names\" cannot be used. " + *problem + "\n");
        return kConsoleNothingDone;
    }

    if (args.dryRun) {
        batch.decideOutputs(run);
        for (int row = 0; row < batch.count(); ++row) {
            const TFileData& job = batch.job(row);
            const bool there = FileExists(job.DecidedOutput);
            out.write(job.Wave.Path + "  ->  " + job.DecidedOutput +
                      (!there ? "" : args.overwrite ? "  (there already: replaced)" : "  (there already: kept)") + "\n");
        }
        return kConsoleAllCompleted;
    }

    SetConsoleCtrlHandler(OnControl, TRUE);
    // Every job completed (or was kept or skipped): a failed, halted, stopped
    // or unstarted job is "Queued" again.
    auto exitCode = [&] {
        observer.clearProgress();
        bool allCompleted = true;
        for (int row = 0; row < batch.count(); ++row)
            allCompleted = allCompleted && (batch.job(row).State == JobState::Completed ||
                                            batch.job(row).State == JobState::Skipped);
        return allCompleted && !observer.moveFailed() ? kConsoleAllCompleted : kConsoleJobNotCompleted;
    };
    if (batch.start(run) != EncoderPool::StartResult::Started) return exitCode();
    RunToEnd(batch, watcher, observer);
    SetEvent(EndedEvent());
    return exitCode();
}
