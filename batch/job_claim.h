#pragma once
// The claim of one job and the effects of its end, carried out by the rules
// of batch/job_rules.h with the file helpers. The questions and what is
// shown go through the host: the window asks and shows, the console answers
// from its options and prints.

#include <string>

#include "app/program_profile.h"
#include "batch/job_rules.h"
#include "engine/encoder_pool.h"

namespace batch {

class ClaimHost {
public:
    virtual ~ClaimHost() = default;
    // The job is claimed: its checks begin (its state is Preparing).
    virtual void preparing(TFileData& job) = 0;
    // Asks the user; true for yes. output: the MP3 the encoder would write.
    virtual bool confirm(ClaimQuestion question, const TFileData& job, const std::string& output) = 0;
    // The job counts as processed without an encoder (its state and done bytes are set).
    virtual void passedOver(TFileData& job) = 0;
    // A job of the queue has this source path (an MP3 source, which no
    // other job's MP3 may overwrite).
    virtual bool isQueuedSource(const std::string& path) const = 0;
    // The job is given up after this problem (it is "Queued" again); detail:
    // the path the encoder could not be given.
    virtual void gaveUp(TFileData& job, ClaimProblem problem, const std::string& detail) = 0;
};

struct ClaimContext {
    const RunSettings& run;
    const ProgramProfile& profile;
    EncoderPool& pool;     // the running jobs: their outputs and the bytes they have yet to write
    bool asksOverwrite = true;
    bool checksSpace = true;
    // The job's MP3 is its DecidedOutput (batch/output_names.h), its folders
    // made below the target folder or the source's folder; an encoder that
    // writes beside the source has it moved there at the job's end. Without,
    // a decision the job still has is dropped.
    bool decidedOutputs = false;
};

enum class ClaimOutcome {
    Launch,      // the slot holds the job (FileData, OutName, OutHandle) and commandLine is built
    PassedOver,  // the next queued job may be claimed
    GaveUp,      // no further job starts
    Wait,        // another encoder writes the job's MP3: it waits until that one has ended
};

ClaimOutcome ClaimJob(TFileData& job, TNowEncoding& slot, const ClaimContext& context, ClaimHost& host,
                      std::string& commandLine);

// The bytes the running jobs have yet to write on the drive of folder.
long double BytesYetToWrite(EncoderPool& pool, const std::string& folder);
// A running job writes this file.
bool IsOutputOfRunningJob(EncoderPool& pool, const std::string& path);

// The encoder writes its MP3 beside the source whatever the target folder
// (BladeEnc below 0.76), so a finished MP3 is moved there afterwards.
bool WritesBesideSource(const ProgramProfile& profile, const RunSettings& run);

// What is known about the job when its encoder has ended this way.
EndFacts EndFactsOf(EncoderOutcome outcome, const TFileData& job, const RunSettings& run, const ProgramProfile& profile);

// What the end of a job did besides the plan's own effects.
struct EndEffects {
    bool moveFailed = false;
    unsigned long moveError = 0;  // the system's error code of the failed move
    bool recordFinished = false;  // the plan's: the recovery's finished-jobs record gets the job
    EndPlan::Report report = EndPlan::Report::None;  // the plan's: what the user is told
};

// Carries out the file work of an ended job's plan: closes its output, writes
// its tag, moves its MP3 into the target folder, deletes its source or its
// partial MP3, and sets its state, times and flags (not its display). A
// completed job's encoding time and share of the batch clock run up to the
// slot's NowTick, which the caller sets to the end's tick.
EndEffects CarryOutJobEnd(const EndPlan& plan, TNowEncoding& slot, const RunSettings& run, bool writesId3v2);

}  // namespace batch
