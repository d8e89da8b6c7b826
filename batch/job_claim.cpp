#include "batch/job_claim.h"

#include <windows.h>

#include "utils/files.h"
#include "utils/numbers.h"
#include "utils/paths.h"
#include "utils/utf8.h"
#include "utils/wide_calls.h"
#include "engine/encoder_names.h"
#include "engine/job_paths.h"
#include "id3/tag_file.h"
#include "utils/free_space.h"
#include "utils/byte_reader.h"
#include "queue/source_frames.h"
#include "settings/encoder_location.h"
#include "batch/output_names.h"

namespace batch {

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

// The drive part of a path ("C:"), in capitals; empty for other paths.
std::string DriveOf(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' ? UpperCase(path.substr(0, 2)) : std::string();
}

// Short of space in folder for the job, the running jobs' MP3s still to be
// written on the same drive counted as taken.
// besides: bytes the job writes there besides its MP3 (the decoder's WAV file).
bool ShortOfSpaceIn(EncoderPool& pool, const std::string& folder, const TFileData& job, int64_t besides = 0) {
    const long double free = DiskFreeSpace(folder).bytes;
    const long double left = free - BytesYetToWrite(pool, folder) - static_cast<long double>(besides);
    return IsShortOfSpace(free > 0 && left <= 0 ? 1 : left, job.Mp3.Size);
}

// The decoder lies beside the program; it serves the slot's jobs one by one.
std::string QuotedDecoderCommand() {
    std::string command = "\"";
    command += FolderOf(ModuleFileName());
    command += kDecoderName;
    command += "\" ";
    command += SourceDecoder::kServeSwitch;
    return command;
}

// The LAME that ships beside the program serves the slot's jobs one after
// another in one process; any other encoder, and one given a console of its
// own to show, is started for each job. Empty: started for the job.
std::string ServeCommandFor(const ClaimContext& context) {
    const RunSettings& run = context.run;
    if (!context.profile.shipsEncoder || !context.profile.readsStandardInput || run.encoderConsole ||
        !encoder_location::IsShippedServingEncoder(run.encoderPath, context.profile.encoderDefaultPath))
        return {};
    return "\"" + run.encoderPath + "\" " + ServingEncoder::kServeSwitch;
}

// BladeEnc below 0.76 wrote the MP3 beside the source: it goes to the MP3
// decided for it, else into the target folder itself (without the copied
// levels), replacing an older one in the same call. False when it could not
// be moved: it stays where it is.
bool MoveIntoTargetFolder(const std::string& source, const std::string& targetFolder, const std::string& decided) {
    const std::string destination = decided.empty() ? WithTrailingBackslash(targetFolder) + FileNameOf(source) : decided;
    if (UpperCase(source) == UpperCase(destination)) return true;
    return MoveFileExW(Widen(source).c_str(), Widen(destination).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

// The sample frames of a WAV or AIFF source, from its header.
std::optional<uint64_t> SourceFramesOf(const std::string& path) {
    const OwnedHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) return std::nullopt;
    return PcmFrames(FileByteReader(file.get()), size.QuadPart);
}

// What the check measures: 0 nothing, 1 the track's loudness, 2 its gating blocks too.
int MeasureOf(const RunSettings& run) { return run.replayGain < 0 ? 0 : run.replayGain > 2 ? 2 : run.replayGain; }

// The decoder's request for the check of the job's MP3 (decoder/decode_main.cpp):
// the MP3, the source and its length ("-": the decoder's own decode of it
// tells), and what to measure.
// The slot as a job of a source the encoder reads itself leaves it.
void ForgetDecoding(TNowEncoding& slot) {
    slot.DecoderCommand.clear();
    slot.DecoderSource.clear();
    slot.DecoderPieces.clear();
    slot.DecoderSixteenBits = false;
    slot.DecodedFile.clear();
}

// A decoded source's job: the slot's decoder (it stays for the batch's other
// sources: it is handed each one) writes the encoder's pipe, or the WAV file
// an encoder that reads files takes, made now so that it has a short name
// for an ANSI command line.
void PlanDecoding(const TFileData& job, TNowEncoding& slot, const ClaimContext& context, EncoderSettings& settings) {
    slot.DecoderCommand = QuotedDecoderCommand();
    slot.DecoderSource = job.Wave.Path;
    slot.DecoderPieces = job.isTrack() ? job.Track->Pieces : std::vector<TrackPiece>{};
    slot.DecoderSixteenBits = context.profile.decodesWaveToSixteenBits;
    settings.decodedInput.assign(1, '-');  // "-": standard input (a literal here draws a false -Wrestrict from GCC 12)
    if (context.profile.readsStandardInput) return;
    slot.DecodedFile = DecodedWavFor(slot.OutName);
    CreateOutputFile(slot.DecodedFile).close();
    settings.decodedInput = slot.DecodedFile;
}

std::string CheckRequestFor(const TFileData& job, const std::string& mp3, const RunSettings& run) {
    std::string length = "-\t-";
    // A track's length is its pieces', at the image's rate.
    if (job.isTrack()) length = std::to_string(job.Track->frames()) + '\t' + std::to_string(job.Wave.Rate);
    else if (!job.Wave.Decoded) {
        if (const std::optional<uint64_t> frames = SourceFramesOf(job.Wave.Path))
            length = std::to_string(*frames) + '\t' + std::to_string(job.Wave.Rate);
    }
    return "?check\t" + mp3 + '\t' + job.Wave.Path + '\t' + length + '\t' + std::to_string(MeasureOf(run));
}

}  // namespace

long double BytesYetToWrite(EncoderPool& pool, const std::string& folder) {
    long double pending = 0;
    for (const SlotSnapshot& running : pool.snapshot()) {
        if (DriveOf(running.slot->OutName) != DriveOf(folder)) continue;
        const long double written = running.outputBytes > 0 ? static_cast<long double>(running.outputBytes) : 0;
        if (running.slot->FileData->Mp3.Size > written) pending += running.slot->FileData->Mp3.Size - written;
    }
    return pending;
}

bool IsOutputOfRunningJob(EncoderPool& pool, const std::string& path) {
    for (const SlotSnapshot& running : pool.snapshot())
        if (UpperCase(running.slot->OutName) == UpperCase(path)) return true;
    return false;
}

ClaimOutcome ClaimJob(TFileData& job, TNowEncoding& slot, const ClaimContext& context, ClaimHost& host,
                      std::string& commandLine) {
    const RunSettings& run = context.run;
    const std::string& target = run.targetFolder;
    const bool besideSource = WritesBesideSource(context.profile, run);
    // The MP3 decided for the batch (batch/output_names.h); an encoder that
    // writes beside the source has its MP3 moved there once it has finished.
    if (!context.decidedOutputs) job.DecidedOutput.clear();
    const bool decided = !job.DecidedOutput.empty();
    const bool movedThere = decided && besideSource && !job.Wave.Decoded;
    // The folders are made from here: the target folder, or the source's own.
    const std::string foldersBase = decided && target.empty() ? FolderOf(job.Wave.Path) : target;
    JobOutput output = decided && !movedThere ? DecidedJobOutput(job.DecidedOutput, foldersBase)
                                              : ComputeJobOutput(NamingSourceOf(job), target, run.treeDepth);
    if (movedThere) {
        const JobOutput there = DecidedJobOutput(job.DecidedOutput, foldersBase);
        output.outputPath = there.outputPath;
        output.outputFolder = there.outputFolder;
        output.levels = there.levels;
    }
    // Another job's MP3 source is never overwritten either: the MP3 takes the other name.
    for (std::string* path : {&output.besideSource, &output.outputPath})
        if ((!decided || (movedThere && path == &output.besideSource)) && host.isQueuedSource(*path))
            *path = WithoutExtension(*path) + kOwnMp3Suffix;
    // Two encoders never write one file.
    if (IsOutputOfRunningJob(context.pool, output.besideSource) || IsOutputOfRunningJob(context.pool, output.outputPath))
        return ClaimOutcome::Wait;

    job.State = JobState::Preparing;
    host.preparing(job);
    slot.FileData = &job;
    slot.OutName = output.besideSource;
    ForgetDecoding(slot);
    // A decoded job's encoder is told its output, whatever its version.
    const bool writesBesideSource = besideSource && !job.Wave.Decoded;
    const bool decodesIntoFile = job.Wave.Decoded && !context.profile.readsStandardInput;

    // Told while the job still shows its claim, queued again after.
    auto giveUp = [&](ClaimProblem problem, const std::string& detail = {}) {
        host.gaveUp(job, problem, detail);
        job.State = JobState::Queued;
        return ClaimOutcome::GaveUp;
    };

    ClaimFacts facts;
    facts.sourceFound = FileExists(job.Wave.Path);
    facts.hasTarget = !output.outputFolder.empty();
    facts.asksOverwrite = context.asksOverwrite;
    facts.checksSpace = context.checksSpace;
    facts.outputExists = FileExists(slot.OutName) || (facts.hasTarget && FileExists(output.outputPath));
    for (ClaimStep step = NextClaimStep(facts); step.kind != ClaimStep::Kind::Launch; step = NextClaimStep(facts)) {
        switch (step.kind) {
        case ClaimStep::Kind::GiveUp:
            return giveUp(step.problem);
        case ClaimStep::Kind::MakeFolders:
            facts.foldersMade = MakeOutputFolders(foldersBase, output.levels);
            break;
        case ClaimStep::Kind::MeasureSpace:
            facts.shortOfSpace = ShortOfSpaceIn(context.pool, FolderOf(slot.OutName), job,
                                                target.empty() && decodesIntoFile ? job.Wave.Size : 0);
            // A decided MP3 that the encoder writes itself was measured there already.
            facts.shortOfSpaceInTarget = !target.empty() && (!decided || movedThere) &&
                                         ShortOfSpaceIn(context.pool, output.outputFolder, job,
                                                        decodesIntoFile ? job.Wave.Size : 0);
            break;
        case ClaimStep::Kind::Ask: {
            const bool yes =
                host.confirm(step.question, job, writesBesideSource ? output.besideSource : output.outputPath);
            if (step.question == ClaimQuestion::Overwrite) facts.overwrite = yes;
            if (step.question == ClaimQuestion::SkipForSpace) facts.skip = yes;
            if (step.question == ClaimQuestion::SkipForSpaceInTarget) facts.skipInTarget = yes;
            break;
        }
        case ClaimStep::Kind::PassOver:
            job.State = step.passedOverAs;
            job.Wave.DoneBytes = job.Wave.Size;
            host.passedOver(job);
            return ClaimOutcome::PassedOver;
        case ClaimStep::Kind::Launch:
            break;
        }
    }

    EncoderSettings settings;
    settings.encoderPath = run.encoderPath;
    settings.version = run.encoderVersion;
    settings.outputFolder = output.outputFolder;
    settings.otherParams = run.otherParams;
    settings.measuresLoudnessAfter = run.replayGain > 0;

    if (!writesBesideSource) slot.OutName = output.outputPath;
    job.Mp3.Path = slot.OutName;

    slot.OutHandle = CreateOutputFile(slot.OutName);
    if (job.Wave.Decoded) PlanDecoding(job, slot, context, settings);
    if (context.profile.readsAnsiCommandLine) {
        const std::string& source = slot.DecodedFile.empty() ? job.Wave.Path : slot.DecodedFile;
        const AnsiEncoderNames names =
            NamesForAnsiEncoder(source, slot.OutName, settings.outputFolder, SystemAnsiCodePage());
        if (!names.unwritable.empty()) {
            slot.OutHandle.close();
            DeleteFileW(Widen(slot.OutName).c_str());  // the empty file made for it
            if (!slot.DecodedFile.empty()) DeleteFileW(Widen(slot.DecodedFile).c_str());
            return giveUp(ClaimProblem::UnwritableName, names.unwritable);
        }
        settings.shortSource = names.source;
        settings.shortOutput = names.output;
        // A decided MP3 is named on the command line: the encoder would name it after its source.
        if (decided && !names.shortNames) {
            settings.shortSource = source;
            settings.shortOutput = slot.OutName;
        }
    }

    const std::optional<std::string> built = context.profile.buildCommandLine(settings, job);
    if (!built) {
        slot.OutHandle.close();
        if (!slot.DecodedFile.empty()) DeleteFileW(Widen(slot.DecodedFile).c_str());
        return giveUp(ClaimProblem::CommandLineTooLong);
    }
    commandLine = *built;
    slot.ServeCommand = ServeCommandFor(context);
    slot.Checking = false;
    slot.CheckAnswer.clear();
    slot.CheckCommand.clear();
    slot.CheckRequest.clear();
    slot.FollowRequest.clear();
    slot.CheckFailsJob = run.checksMp3;
    if (run.checksAfterEncoding()) {
        slot.CheckCommand = QuotedDecoderCommand();
        slot.CheckRequest = CheckRequestFor(job, slot.OutName, run);
        slot.FollowRequest = "?follow\t" + slot.OutName + '\t' + std::to_string(MeasureOf(run));
    }
    return ClaimOutcome::Launch;
}

bool WritesBesideSource(const ProgramProfile& profile, const RunSettings& run) {
    return profile.writesBesideSource && profile.writesBesideSource(run.encoderVersion);
}

EndFacts EndFactsOf(EncoderOutcome outcome, const TFileData& job, const RunSettings& run, const ProgramProfile& profile) {
    EndFacts facts;
    facts.outcome = outcome;
    facts.oneSlot = run.slots == 1;
    facts.deletesStopped = run.deleteStopped;
    facts.haltFailsJob = run.haltFailsJob;
    // ReplayGain values are written as a tag is, into every measured job's MP3.
    facts.tagged = job.Tag.Present || (run.replayGain > 0 && job.Loudness->measured);
    facts.movesIntoTarget = WritesBesideSource(profile, run) && !job.Wave.Decoded &&
                            (!run.targetFolder.empty() || !job.DecidedOutput.empty());
    // An encoder that reads the decoded stream never sees the source itself.
    // A track's image holds the other tracks: it is never deleted.
    facts.deletesSource = (profile.deletesSourceAfterSuccess || job.Wave.Decoded) && job.Mp3.Delete && !job.isTrack();
    return facts;
}

EndEffects CarryOutJobEnd(const EndPlan& plan, TNowEncoding& slot, const RunSettings& run, bool writesId3v2) {
    TFileData& job = *slot.FileData;
    EndEffects effects;
    job.State = plan.state;
    slot.OutHandle.close();
    // The decoder's WAV file goes, whatever the outcome.
    if (!slot.DecodedFile.empty()) DeleteFileW(Widen(slot.DecodedFile).c_str());
    if (plan.state == JobState::Completed) {
        job.EncodeSeconds = static_cast<int32_t>(RoundEven((slot.NowTick - slot.StartTick) * 0.001L));
        // With one job at a time its part of the batch clock is its encoding time.
        job.SharedClockMs =
            run.slots > 1 ? std::optional(static_cast<uint32_t>(slot.ClockShareMs + 0.5)) : std::nullopt;
        if (plan.writeTag) WriteTag(&job, writesId3v2);
        job.Encoded = true;
        if (plan.moveIntoTarget && !MoveIntoTargetFolder(slot.OutName, run.targetFolder, job.DecidedOutput)) {
            effects.moveFailed = true;
            effects.moveError = GetLastError();
        }
        if (plan.deleteSource) DeleteFileW(Widen(job.Wave.Path).c_str());
        return effects;
    }
    job.Started = false;
    if (plan.deletePartial) DeleteFileW(Widen(slot.OutName).c_str());
    return effects;
}

}  // namespace batch
