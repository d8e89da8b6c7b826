#pragma once
// The rules of a job's claim and of its end, as pure decisions: given what
// is known about the job, its files and the answers so far, what to ask and
// what to do next. The claim (batch/job_claim.cpp) carries them out through
// its host's questions and the file helpers; nothing here touches the disk.

#include <optional>

#include "engine/encoder_pool.h"
#include "queue/file_data.h"

namespace batch {

// The questions a claim may put to the user.
enum class ClaimQuestion {
    Overwrite,             // the MP3 is there already: overwrite it?
    SkipForSpace,          // probably too little free space beside the output: skip the file?
    SkipForSpaceInTarget,  // the same for the target folder
};

// Why a claim gives its job up (the job goes back to "Queued" and no further job starts).
enum class ClaimProblem {
    SourceNotFound,
    CannotCreateFolder,
    UnwritableName,      // the encoder reads an ANSI command line that cannot name a path
    CommandLineTooLong,
};

// What is known about the job being claimed. Facts that need the disk are
// filled only when the decision asks for them (see ClaimStep::Kind).
struct ClaimFacts {
    bool sourceFound = true;
    bool hasTarget = false;
    std::optional<bool> foldersMade;      // the target folder and its copied levels exist now
    bool asksOverwrite = true;            // the overwrite question is on
    bool outputExists = false;            // the MP3 beside the source, or in the target tree
    bool checksSpace = true;              // the free-space question is on
    // Measured together: short of space where the encoder writes, and in the
    // output folder of the target tree.
    std::optional<bool> shortOfSpace;
    bool shortOfSpaceInTarget = false;
    std::optional<bool> overwrite;        // the answers so far
    std::optional<bool> skip;
    std::optional<bool> skipInTarget;
};

struct ClaimStep {
    enum class Kind {
        GiveUp,       // problem: the job is given up after the problem is reported
        MakeFolders,  // make the target folders, then decide again with foldersMade
        MeasureSpace, // measure the free space, then decide again with shortOfSpace
        Ask,          // question: ask it, then decide again with its answer
        PassOver,     // passedOverAs: the job counts as processed without an encoder
        Launch,       // create the output file, build the command line, launch
    };
    Kind kind = Kind::Launch;
    ClaimProblem problem = ClaimProblem::SourceNotFound;
    ClaimQuestion question = ClaimQuestion::Overwrite;
    JobState passedOverAs = JobState::Completed;
    bool operator==(const ClaimStep&) const = default;
};

// The next step of a claim. Its order: the source, the folders, the
// overwrite question (a "no" passes the job over as completed), the space
// questions (a "yes" passes it over as skipped), the launch.
ClaimStep NextClaimStep(const ClaimFacts& facts);

// What is known about a job whose encoder has ended.
struct EndFacts {
    EncoderOutcome outcome = EncoderOutcome::Completed;
    bool oneSlot = true;          // the batch runs one encoder at a time
    bool deletesStopped = false;  // "File delete": a stopped job's partial MP3 goes
    bool tagged = false;          // the job has a tag to write
    bool movesIntoTarget = false; // the encoder wrote beside the source though a target folder is set
    bool deletesSource = false;   // the front-end deletes the source after success
    bool haltFailsJob = false;    // unattended: a halt fails the job alone (RunSettings)
};

struct EndPlan {
    JobState state = JobState::Queued;  // Completed, Failed (its source), or back to Queued
    bool writeTag = false;
    bool moveIntoTarget = false;
    bool deleteSource = false;
    bool recordFinished = false;  // the recovery's finished-jobs record gets the job
    bool deletePartial = false;   // a stopped or failed job's partial MP3 is deleted
    // One encoder at a time: the requeued job's run time leaves the batch
    // clock; with more, the clock is the batch's own time and keeps it.
    bool takeOutOfBatchClock = false;
    enum class Report { None, Halted, Failed };
    Report report = Report::None;  // told to the user; a halted or failed job's partial MP3 stays
    bool operator==(const EndPlan&) const = default;
};

EndPlan PlanJobEnd(const EndFacts& facts);

}  // namespace batch
