/*
 * Turns the facts known about a job into the next step of its claim, and into one plan once its
 * encoder has ended. NextClaimStep remembers nothing between calls: it goes through its checks
 * from the top each time, and an optional fact that is still unset makes it return the step that
 * obtains it. The caller has to fill that fact in before calling again, or the same step comes
 * back.
 */
#include "batch/job_rules.h"

namespace batch {

ClaimStep NextClaimStep(const ClaimFacts& facts) {
    using Kind = ClaimStep::Kind;
    if (!facts.sourceFound) return {.kind = Kind::GiveUp, .problem = ClaimProblem::SourceNotFound};
    if (facts.hasTarget) {
        if (!facts.foldersMade) return {.kind = Kind::MakeFolders};
        if (!*facts.foldersMade) return {.kind = Kind::GiveUp, .problem = ClaimProblem::CannotCreateFolder};
    }
    if (facts.asksOverwrite && facts.outputExists) {
        if (!facts.overwrite) return {.kind = Kind::Ask, .question = ClaimQuestion::Overwrite};
        if (!*facts.overwrite) return {.kind = Kind::PassOver, .passedOverAs = JobState::Completed};
    }
    if (facts.checksSpace) {
        if (!facts.shortOfSpace) return {.kind = Kind::MeasureSpace};
        if (*facts.shortOfSpace) {
            if (!facts.skip) return {.kind = Kind::Ask, .question = ClaimQuestion::SkipForSpace};
            if (*facts.skip) return {.kind = Kind::PassOver, .passedOverAs = JobState::Skipped};
        }
        // shortOfSpaceInTarget is a plain bool, false also while unmeasured, so it is read only
        // once shortOfSpace has a value. A "no" to the first space question leads here too, so one
        // job can be asked twice.
        if (facts.hasTarget && facts.shortOfSpaceInTarget) {
            if (!facts.skipInTarget) return {.kind = Kind::Ask, .question = ClaimQuestion::SkipForSpaceInTarget};
            if (*facts.skipInTarget) return {.kind = Kind::PassOver, .passedOverAs = JobState::Skipped};
        }
    }
    return {.kind = Kind::Launch};
}

EndPlan PlanJobEnd(const EndFacts& facts) {
    EndPlan plan;
    switch (facts.outcome) {
    case EncoderOutcome::Completed:
        plan.state = JobState::Completed;
        plan.writeTag = facts.tagged;
        plan.moveIntoTarget = facts.movesIntoTarget;
        plan.deleteSource = facts.deletesSource;
        plan.recordFinished = true;
        return plan;
    case EncoderOutcome::Stopped:
        plan.deletePartial = facts.deletesStopped;
        break;
    case EncoderOutcome::Halted:
        if (facts.haltFailsJob) {
            // As a source that cannot be decoded: the job fails alone, its partial MP3 goes.
            plan.state = JobState::Failed;
            plan.deletePartial = true;
            plan.takeOutOfBatchClock = facts.oneSlot;
            return plan;
        }
        plan.report = EndPlan::Report::Halted;
        break;
    case EncoderOutcome::Failed:
        plan.report = EndPlan::Report::Failed;
        break;
    case EncoderOutcome::SourceFailed:
        // The job fails alone: its partial MP3 goes, and the batch goes on.
        plan.state = JobState::Failed;
        plan.deletePartial = true;
        plan.takeOutOfBatchClock = facts.oneSlot;
        return plan;
    }
    // Reached by Stopped, by Failed and by a Halted that does not fail the job alone; of these
    // only Stopped can delete the partial MP3.
    plan.state = JobState::Queued;
    plan.takeOutOfBatchClock = facts.oneSlot;
    return plan;
}

}  // namespace batch
