// The batch without any window: the claim and end rules as decisions (a
// table of fact sets and the steps they lead to), and the model's claims and
// ends with the test encoder, checked as states and files.

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <map>
#include <vector>

#include "batch/batch.h"
#include "batch/job_rules.h"
#include "engine/waiting_watcher.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "tests/support/audio_files.h"
#include "tests/support/temp_folder.h"

namespace {

using batch::ClaimFacts;
using batch::ClaimQuestion;
using batch::ClaimStep;
using Kind = batch::ClaimStep::Kind;

// ---- the claim rules -----------------------------------------------------------------

// What the disk and the user say while a claim is decided.
struct World {
    bool foldersCanBeMade = true;
    bool shortHere = false;
    bool shortInTarget = false;
    // Indexed by the numeric value of ClaimQuestion, so a new question needs a wider array. A
    // question that a case does not answer counts as no.
    std::array<bool, 3> answers{};  // by question
};

// The steps a claim takes until it launches, passes over or gives up.
std::vector<ClaimStep> Steps(ClaimFacts facts, const World& world) {
    std::vector<ClaimStep> steps;
    // NextClaimStep is asked again after each step with the facts that step added, as a real claim
    // would do. The limit of ten turns a rule that keeps returning the same step into a failed
    // test instead of an endless loop.
    for (int guard = 0; guard < 10; ++guard) {
        const ClaimStep step = batch::NextClaimStep(facts);
        steps.push_back(step);
        switch (step.kind) {
        // The outcome goes back into the facts whether it is good or bad, and the next call
        // decides from it: a failure leads to GiveUp, a success to measuring the space.
        case Kind::MakeFolders: facts.foldersMade = world.foldersCanBeMade; break;
        case Kind::MeasureSpace:
            facts.shortOfSpace = world.shortHere;
            facts.shortOfSpaceInTarget = world.shortInTarget;
            break;
        case Kind::Ask: {
            const bool yes = world.answers[static_cast<size_t>(step.question)];
            // An answer is stored in the fact that belongs to its question. Without it the rules
            // would see the question as still open and ask it again.
            if (step.question == ClaimQuestion::Overwrite) facts.overwrite = yes;
            if (step.question == ClaimQuestion::SkipForSpace) facts.skip = yes;
            if (step.question == ClaimQuestion::SkipForSpaceInTarget) facts.skipInTarget = yes;
            break;
        }
        // Launch, PassOver and GiveUp end the claim. The step is already in the list, so the
        // expected lists include it.
        default: return steps;
        }
    }
    ADD_FAILURE() << "the claim never ended";
    return steps;
}

// These helpers name only the fields that matter and leave the others at their defaults. The
// comparison takes in whole steps, so a rule that filled in a stray field would fail its case.
ClaimStep Ask(ClaimQuestion question) { return {.kind = Kind::Ask, .question = question}; }
ClaimStep PassOver(JobState state) { return {.kind = Kind::PassOver, .passedOverAs = state}; }
ClaimStep GiveUp(batch::ClaimProblem problem) { return {.kind = Kind::GiveUp, .problem = problem}; }
const ClaimStep kMakeFolders{.kind = Kind::MakeFolders};
const ClaimStep kMeasure{.kind = Kind::MeasureSpace};
const ClaimStep kLaunch{.kind = Kind::Launch};

TEST(ClaimRules, EachCaseTakesItsSteps) {
    // The defaults stand for the ordinary claim: the source is there, no output exists, no target
    // is set, and both the overwrite question and the space check are on. The facts below change
    // one thing at a time from there.
    ClaimFacts plain;
    ClaimFacts exists = plain;
    exists.outputExists = true;
    ClaimFacts existsNotAsked = exists;
    existsNotAsked.asksOverwrite = false;
    ClaimFacts target = plain;
    target.hasTarget = true;
    // Built on the target facts on purpose: the expected steps hold no MakeFolders, so a missing
    // source must be noticed before any folder is created.
    ClaimFacts noSource = target;
    noSource.sourceFound = false;
    ClaimFacts noSpaceCheck = plain;
    noSpaceCheck.checksSpace = false;
    World shortHere;
    shortHere.shortHere = true;
    World shortInTarget;
    shortInTarget.shortInTarget = true;
    World noFolders;
    noFolders.foldersCanBeMade = false;
    // Takes the world by value and returns the changed copy, so shortHere and shortInTarget can
    // serve several cases with different answers.
    auto answered = [](World world, ClaimQuestion question, bool yes) {
        world.answers[static_cast<size_t>(question)] = yes;
        return world;
    };

    const struct {
        const char* name;
        ClaimFacts facts;
        World world;
        // The order within each list matters: the overwrite question comes before measuring, so a
        // refusal costs no measurement, and the folders come before the measuring. A refused
        // overwrite ends as Completed, while a job left out for lack of space ends as Skipped.
        std::vector<ClaimStep> steps;
    } cases[] = {
        {"nothing in the way", plain, {}, {kMeasure, kLaunch}},
        {"overwrite asked and refused", exists, answered({}, ClaimQuestion::Overwrite, false),
         {Ask(ClaimQuestion::Overwrite), PassOver(JobState::Completed)}},
        {"overwrite asked and allowed", exists, answered({}, ClaimQuestion::Overwrite, true),
         {Ask(ClaimQuestion::Overwrite), kMeasure, kLaunch}},
        {"overwrite question off", existsNotAsked, {}, {kMeasure, kLaunch}},
        {"no free space, skipped", plain, answered(shortHere, ClaimQuestion::SkipForSpace, true),
         {kMeasure, Ask(ClaimQuestion::SkipForSpace), PassOver(JobState::Skipped)}},
        {"no free space, encoded all the same", plain, answered(shortHere, ClaimQuestion::SkipForSpace, false),
         {kMeasure, Ask(ClaimQuestion::SkipForSpace), kLaunch}},
        {"short only in the target tree", target, answered(shortInTarget, ClaimQuestion::SkipForSpaceInTarget, true),
         {kMakeFolders, kMeasure, Ask(ClaimQuestion::SkipForSpaceInTarget), PassOver(JobState::Skipped)}},
        {"the target tree is ignored without a target", plain, shortInTarget, {kMeasure, kLaunch}},
        {"output in the target tree", target, {}, {kMakeFolders, kMeasure, kLaunch}},
        {"the target folder cannot be made", target, noFolders,
         {kMakeFolders, GiveUp(batch::ClaimProblem::CannotCreateFolder)}},
        {"the source is gone", noSource, {}, {GiveUp(batch::ClaimProblem::SourceNotFound)}},
        {"space question off", noSpaceCheck, shortHere, {kLaunch}},
    };
    for (const auto& c : cases) EXPECT_EQ(Steps(c.facts, c.world), c.steps) << c.name;
}

TEST(EndRules, EachOutcomeHasItsPlan) {
    using batch::EndFacts;
    using batch::EndPlan;
    using Report = EndPlan::Report;
    auto facts = [](EncoderOutcome outcome, bool oneSlot, bool deletesStopped) {
        EndFacts f;
        f.outcome = outcome;
        f.oneSlot = oneSlot;
        f.deletesStopped = deletesStopped;
        // The tag, the move and the deletion of the source are wished for in all cases. Where the
        // plan leaves them out, it is the outcome that held them back and not a missing wish.
        f.tagged = true;
        f.movesIntoTarget = true;
        f.deletesSource = true;
        return f;
    };
    auto plan = [](JobState state, bool done, bool deletePartial, bool clock, Report report) {
        EndPlan p;
        p.state = state;
        // Writing the tag, moving, deleting the source and recording the finish go together: all
        // four happen for a completed job and none for the other outcomes in the table.
        p.writeTag = p.moveIntoTarget = p.deleteSource = p.recordFinished = done;
        p.deletePartial = deletePartial;
        p.takeOutOfBatchClock = clock;
        p.report = report;
        return p;
    };
    // Deletion of the partial MP3 needs both a stop and the setting: the halted and failed rows
    // have the setting on and still keep the file. The time leaves the batch clock for a stopped
    // or halted job only when there was one slot.
    const struct {
        const char* name;
        EndFacts facts;
        EndPlan plan;
    } cases[] = {
        {"completed", facts(EncoderOutcome::Completed, true, true),
         plan(JobState::Completed, true, false, false, Report::None)},
        {"stopped, File delete on", facts(EncoderOutcome::Stopped, true, true),
         plan(JobState::Queued, false, true, true, Report::None)},
        {"stopped, File delete off, two slots", facts(EncoderOutcome::Stopped, false, false),
         plan(JobState::Queued, false, false, false, Report::None)},
        {"halted: the partial MP3 stays", facts(EncoderOutcome::Halted, true, true),
         plan(JobState::Queued, false, false, true, Report::Halted)},
        {"failed", facts(EncoderOutcome::Failed, false, true),
         plan(JobState::Queued, false, false, false, Report::Failed)},
    };
    for (const auto& c : cases) EXPECT_EQ(batch::PlanJobEnd(c.facts), c.plan) << c.name;
}

TEST(EndRules, UnattendedAHaltFailsItsJobAloneAndItsPartialMp3Goes) {
    batch::EndFacts facts;
    facts.outcome = EncoderOutcome::Halted;
    facts.oneSlot = true;
    facts.tagged = true;
    // With this set the partial MP3 goes although deletesStopped was never switched on, and the
    // plan carries no report, so nothing holds up the rest of the batch.
    facts.haltFailsJob = true;
    batch::EndPlan plan;
    plan.state = JobState::Failed;
    plan.deletePartial = true;
    plan.takeOutOfBatchClock = true;
    EXPECT_EQ(batch::PlanJobEnd(facts), plan);
    facts.haltFailsJob = false;
    EXPECT_EQ(batch::PlanJobEnd(facts).report, batch::EndPlan::Report::Halted) << "the window keeps its halt";
}

// ---- the model with the test encoder -------------------------------------------------

const std::string kTestEncoder = TEST_BIN_DIR "\\test_encoder.exe";

// Stands in for the window: it answers the batch's questions from a prepared map and writes down
// what it is told as short lines, so that a test can compare the whole course of a run at once.
class Recorder : public batch::BatchObserver {
public:
    bool confirm(ClaimQuestion question, const TFileData&, const std::string&) override {
        asked.push_back(question);
        // A question without a prepared answer is taken as yes. The count comes first because
        // operator[] alone would insert a false entry and turn the default into no.
        return answers.count(question) ? answers[question] : true;
    }
    void passedOver(const TFileData& job) override { events.push_back("passed over " + job.Wave.Name); }
    void gaveUp(const TFileData& job, batch::ClaimProblem, const std::string&) override {
        events.push_back("gave up " + job.Wave.Name);
    }
    void launchFailed(const TFileData& job, unsigned long) override { events.push_back("not started " + job.Wave.Name); }
    void jobEnded(const TFileData& job, EncoderOutcome outcome, int32_t, uint32_t, const batch::EndEffects&) override {
        // Indexed by the value of EncoderOutcome, so the order must stay Completed, Stopped,
        // Halted, Failed as in the enum.
        const char* names[] = {"completed ", "stopped ", "halted ", "failed "};
        events.push_back(names[static_cast<int>(outcome)] + job.Wave.Name);
    }
    void hung(const std::vector<std::string>& sources) override {
        for (const std::string& source : sources) events.push_back("hung " + source);
    }

    std::map<ClaimQuestion, bool> answers;
    std::vector<ClaimQuestion> asked;
    std::vector<std::string> events;
};

class BatchModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The variables belong to the whole process and pass to the encoders it starts, so one
        // left over from another test would change this run. A null value removes the variable.
        for (const char* name : {"TEST_ENCODER_EXIT", "TEST_ENCODER_EXIT_IF", "TEST_ENCODER_HANG", "TEST_ENCODER_STEPS",
                                 "TEST_ENCODER_WAIT_FOR"})
            SetEnvironmentVariableA(name, nullptr);
        SetEnvironmentVariableA("TEST_ENCODER_STEP_MS", "0");
    }
    void TearDown() override {
        for (const char* name : {"TEST_ENCODER_EXIT", "TEST_ENCODER_EXIT_IF", "TEST_ENCODER_HANG", "TEST_ENCODER_STEP_MS",
                                 "TEST_ENCODER_WAIT_FOR"})
            SetEnvironmentVariableA(name, nullptr);
    }

    std::string Wav(const std::string& relative, double seconds = 0.5) {
        const std::string path = temp.path(relative);
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // that returns a string.
        EXPECT_TRUE(audio_files::WriteWav(path, seconds)) << path;
        return path;
    }
    batch::BatchSettings Settings(int slots = 1) {
        batch::BatchSettings settings;
        settings.run.encoderPath = kTestEncoder;
        settings.run.exitCodeOneIsHalt = true;
        settings.run.slots = slots;
        // The check is off so that the free space on the test machine cannot raise a question or
        // pass a job over.
        settings.checksSpace = false;
        return settings;
    }
    // Pumps the encoders' ends until the batch has finished.
    bool RunToEnd(batch::Batch& model) {
        while (model.phase() != batch::RunPhase::Finished)
            if (watcher.wait(30000) != WaitingWatcher::Woken::Watched) return false;
        return true;
    }
    JobState StateOf(batch::Batch& model, int index) { return model.job(index).State; }

    TempFolder temp{"model"};
    WaitingWatcher watcher;
    Recorder recorder;
    // The batch's clock, read through the lambda below. It stands still until a test moves it,
    // which makes the measured times exact.
    uint32_t tick = 5000;
    // Declared last so that the folder, watcher, recorder and clock exist before it and are
    // destroyed after it.
    batch::Batch model{QuilletEncoderProfile(), watcher, [this] { return tick; }, recorder};
};

bool Exists(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(BatchModel, QueuesInOrderRefusesDuplicatesAndWhatIsNoSound) {
    EXPECT_EQ(model.add(Wav("a.wav"), {}), batch::Batch::Added::Queued);
    EXPECT_EQ(model.add(Wav("b.wav"), {}), batch::Batch::Added::Queued);
    // The file was written once and is offered again by the same path, so it is the path in the
    // queue that makes it a duplicate.
    EXPECT_EQ(model.add(temp.path("a.wav"), {}), batch::Batch::Added::Duplicate);
    EXPECT_EQ(model.add(temp.touch("empty.wav"), {}), batch::Batch::Added::Unsupported);
    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(model.job(1).Wave.Name, "b");
    EXPECT_EQ(model.rowOf(model.job(1)), 1);
    EXPECT_EQ(model.snapshot().phase, batch::RunPhase::Idle);
}

TEST_F(BatchModel, OverwriteRefusedKeepsTheMp3AndPassesTheJobOver) {
    model.add(Wav("kept.wav"), {});
    model.add(Wav("new.wav"), {});
    // The MP3 appears after the job was queued, so the claim itself has to find it on the disk.
    // Its three bytes are what the size check below recognises, and the handle must be closed
    // before the start because it shares the file with nobody.
    HANDLE mp3 = CreateFileW(Widen(temp.path("kept.mp3")).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(mp3, "old", 3, &written, nullptr);
    CloseHandle(mp3);
    recorder.answers[ClaimQuestion::Overwrite] = false;
    ASSERT_EQ(model.start(Settings()), EncoderPool::StartResult::Started);
    ASSERT_TRUE(RunToEnd(model));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"passed over kept", "completed new"}));
    EXPECT_EQ(StateOf(model, 0), JobState::Completed);
    EXPECT_EQ(model.job(0).Wave.DoneBytes, model.job(0).Wave.Size) << "counts as processed";
    WIN32_FILE_ATTRIBUTE_DATA info;
    ASSERT_TRUE(GetFileAttributesExW(Widen(temp.path("kept.mp3")).c_str(), GetFileExInfoStandard, &info));
    EXPECT_EQ(info.nFileSizeLow, 3u) << "the old MP3 is untouched";
    EXPECT_EQ(model.end(), BatchEnd::Completed);
    // Both jobs count, the one passed over as well as the one encoded.
    EXPECT_EQ(model.snapshot().processed, 2);
}

TEST_F(BatchModel, OutputGoesIntoTheTargetTree) {
    temp.folder("music\\album");
    model.add(Wav("music\\album\\song.wav"), {});
    batch::BatchSettings settings = Settings();
    settings.run.targetFolder = temp.path("out") + "\\";
    // A depth of 1 keeps one folder above the file: "album" is carried over to the target and
    // "music" is not. Neither "out" nor "out\album" is created by the test, so the run has to make
    // them.
    settings.run.treeDepth = 1;
    ASSERT_EQ(model.start(settings), EncoderPool::StartResult::Started);
    ASSERT_TRUE(RunToEnd(model));
    EXPECT_TRUE(Exists(temp.path("out\\album\\song.mp3")));
    EXPECT_FALSE(Exists(temp.path("music\\album\\song.mp3")));
    EXPECT_EQ(model.job(0).Mp3.Path, temp.path("out\\album\\song.mp3"));
}

TEST_F(BatchModel, AHaltKeepsThePartialMp3AndTheJobQueuedAndStartsNoFurtherJob) {
    model.add(Wav("halts.wav"), {});
    model.add(Wav("after.wav"), {});
    // Settings has exitCodeOneIsHalt on, so the exit code 1 is taken as a halt and not as a
    // failure of the job.
    SetEnvironmentVariableA("TEST_ENCODER_EXIT", "1");
    SetEnvironmentVariableA("TEST_ENCODER_EXIT_IF", "halts");
    ASSERT_EQ(model.start(Settings()), EncoderPool::StartResult::Started);
    ASSERT_TRUE(RunToEnd(model));
    // With one slot the second job could only start after the first had ended, so a single event
    // shows that the halt kept it from being claimed.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"halted halts"}));
    EXPECT_EQ(StateOf(model, 0), JobState::Queued);
    EXPECT_FALSE(model.job(0).Started);
    EXPECT_EQ(StateOf(model, 1), JobState::Queued);
    EXPECT_TRUE(Exists(temp.path("halts.mp3"))) << "the partial MP3 stays";
    EXPECT_EQ(model.end(), BatchEnd::Halted);
}

TEST_F(BatchModel, AStopRequeuesTheJobAndDeletesItsPartialMp3WithFileDelete) {
    for (const bool deletes : {true, false}) {
        // Both passes get their own folder, recorder and batch, so the MP3 and the events of the
        // first cannot answer for the second.
        TempFolder folder{"stop"};
        Recorder told;
        batch::Batch stopped{QuilletEncoderProfile(), watcher, [this] { return tick; }, told};
        const std::string wav = folder.path("long.wav");
        ASSERT_TRUE(audio_files::WriteWav(wav, 0.5));
        stopped.add(wav, {});
        // The encoder must not finish by itself, or the job could end as completed before the stop
        // reaches it.
        SetEnvironmentVariableA("TEST_ENCODER_HANG", "1");
        batch::BatchSettings settings = Settings();
        settings.run.deleteStopped = deletes;
        ASSERT_EQ(stopped.start(settings), EncoderPool::StartResult::Started);
        stopped.stop();
        // The stop is a request: the batch stays in Stopping until the encoder's end has been
        // pumped, and only then is the job put back and its MP3 dealt with.
        EXPECT_EQ(stopped.phase(), batch::RunPhase::Stopping);
        ASSERT_TRUE(RunToEnd(stopped));
        EXPECT_EQ(told.events, (std::vector<std::string>{"stopped long"}));
        EXPECT_EQ(stopped.job(0).State, JobState::Queued);
        EXPECT_EQ(Exists(folder.path("long.mp3")), !deletes) << "File delete " << deletes;
        EXPECT_EQ(stopped.end(), BatchEnd::Stopped);
    }
}

TEST_F(BatchModel, AFailedLaunchGivesTheJobBack) {
    model.add(Wav("one.wav"), {});
    batch::BatchSettings settings = Settings();
    // The file exists but is no program, so the launch itself fails and not a check for a missing
    // encoder.
    settings.run.encoderPath = temp.touch("not-a-program.exe");
    EXPECT_EQ(model.start(settings), EncoderPool::StartResult::Refused);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"not started one"}));
    EXPECT_EQ(StateOf(model, 0), JobState::Queued);
    // The only job could not be launched, so the batch must be back at Idle, with no end left to
    // wait for.
    EXPECT_EQ(model.phase(), batch::RunPhase::Idle);
}

TEST_F(BatchModel, EndsOutOfOrderWithTwoSlotsAreEachTheirOwnJobs) {
    model.add(Wav("slow.wav"), {});
    model.add(Wav("quick.wav"), {});
    model.add(Wav("third.wav"), {});
    // Every run but the quick one waits for the release file.
    const std::string release = temp.path("release");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    SetEnvironmentVariableA("TEST_ENCODER_EXIT_IF", "quick");
    ASSERT_EQ(model.start(Settings(2)), EncoderPool::StartResult::Started);
    // One wait brings one end, and with "slow" held back it can only be that of "quick", which was
    // queued second. Its freed slot can then take "third", which waits for the release file as
    // well.
    ASSERT_EQ(watcher.wait(30000), WaitingWatcher::Woken::Watched);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"completed quick"}));
    temp.touch("release");
    ASSERT_TRUE(RunToEnd(model));
    // Once released, the other two may end in either order, so only the first event is checked by
    // its place.
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0], "completed quick");
    for (int index = 0; index < 3; ++index) EXPECT_EQ(StateOf(model, index), JobState::Completed) << index;
    EXPECT_TRUE(Exists(temp.path("slow.mp3")) && Exists(temp.path("quick.mp3")) && Exists(temp.path("third.mp3")));
    EXPECT_EQ(model.end(), BatchEnd::Completed);
}

}  // namespace

// ---- the queue operations ----------------------------------------------------------------

// Five jobs "A".."E" with sizes that set the sorts apart: the names sort one
// way, the paths (on two drives) another, the MP3 sizes a third.
void QueueFive(batch::Batch& queue) {
    const struct {
        const char* name;
        const char* path;
        int64_t mp3;
    } jobs[] = {{"A", "D:\\x\\A.wav", 300}, {"B", "C:\\y\\B.wav", 100}, {"C", "C:\\b\\C.wav", 500},
                {"D", "D:\\a\\D.wav", 200}, {"E", "C:\\a\\E.wav", 400}};
    for (const auto& made : jobs) {
        // Appended as ready-made jobs because add reads the file and refuses what is no sound, and
        // these paths lead to no files. The queue takes over the ownership.
        auto job = std::make_unique<TFileData>();
        job->Wave.Name = made.name;
        job->Wave.Path = made.path;
        // The sound sizes are a fixed multiple of the MP3 sizes, so a total that still counted a
        // removed job would differ from the sum over those left.
        job->Wave.Size = 1000 * made.mp3;
        job->Mp3.Size = made.mp3;
        queue.append(std::move(job));
    }
}

std::string Order(const batch::Batch& queue) {
    std::string names;
    for (int row = 0; row < queue.count(); ++row) names += queue.job(row).Wave.Name;
    return names;
}

// The pointer to member chooses between the selected and the cut mark, so one function reads both.
// The names come out in row order, which means "BD" also says that B stands above D.
std::string Marked(const batch::Batch& queue, bool batch::QueueEntry::*mark) {
    std::string names;
    for (int row = 0; row < queue.count(); ++row)
        if (queue.entry(row).*mark) names += queue.job(row).Wave.Name;
    return names;
}

void Mark(batch::Batch& queue, const std::string& selected, const std::string& cut) {
    for (int row = 0; row < queue.count(); ++row) {
        const std::string& name = queue.job(row).Wave.Name;
        // The search looks for the name anywhere in the list, which works because the names are
        // single letters. Rows that are not named lose their mark, so a call replaces the earlier
        // marks entirely.
        queue.setSelected(row, selected.find(name) != std::string::npos);
        queue.setCut(row, cut.find(name) != std::string::npos);
    }
}

TEST_F(BatchModel, QueueOperationsReorderTheJobsWithTheirMarks) {
    enum class Op { Move, Paste, Sort, ToggleCut, ClearCut, RemoveSelected, RemoveCompleted };
    struct Case {
        const char* what;
        const char* selected;
        const char* cut;
        const char* completed;
        Op op;
        // Its meaning depends on the operation: the offset in rows for Move, the row to paste
        // behind for Paste, and the column for Sort, where a minus means descending. The others
        // ignore it.
        int argument;
        const char* order;          // the jobs after the operation
        const char* selectedAfter;  // the selection moves with its jobs
        const char* cutAfter;
        int result = 0;             // moveSelection's offset applied; removeSelected's 1 (done) or 0
    };
    // A moved job trades places with the one in the row it lands on and does not push the rows
    // between along. C moved by 5 has room for 2 and swaps with E, which gives ABEDC and not
    // ABDEC. A paste row counts before the cut jobs are taken out: row 3 is D, so A and B land
    // behind D.
    const Case cases[] = {
        {"one row down by one", "C", "", "", Op::Move, 1, "ABDCE", "C", "", 1},
        {"a block up by one passes its neighbour", "BC", "", "", Op::Move, -1, "BCADE", "BC", "", -1},
        {"a block up by three at once", "DE", "", "", Op::Move, -3, "DECAB", "DE", "", -3},
        {"first row up: nothing", "AC", "", "", Op::Move, -1, "ABCDE", "AC", "", 0},
        {"last row down: nothing", "CE", "", "", Op::Move, 1, "ABCDE", "CE", "", 0},
        {"past the top: limited to the room left", "DE", "", "", Op::Move, -7, "DECAB", "DE", "", -3},
        {"past the bottom: limited to the room left", "C", "", "", Op::Move, 5, "ABEDC", "C", "", 2},
        {"scattered rows down by one", "AC", "", "", Op::Move, 1, "BADCE", "AC", "", 1},
        {"cut marks move with their jobs too", "C", "CE", "", Op::Move, -2, "CBADE", "C", "CE", -2},
        {"paste behind a later row", "", "AB", "", Op::Paste, 3, "CDABE", "", ""},
        {"paste behind the last row", "", "BD", "", Op::Paste, 4, "ACEBD", "", ""},
        {"paste keeps the selection where it goes", "B", "B", "", Op::Paste, 0, "ABCDE", "B", ""},
        {"cut rows behind an earlier row", "", "DE", "", Op::Paste, 0, "ADEBC", "", ""},
        {"ascending by name", "B", "", "", Op::Sort, 1, "ABCDE", "B", ""},
        {"descending by name", "B", "", "", Op::Sort, -1, "EDCBA", "B", ""},
        {"ascending by full path", "", "", "", Op::Sort, 2, "ECBDA", "", ""},
        {"descending by full path", "", "", "", Op::Sort, -2, "ADBCE", "", ""},
        {"ascending by required space", "", "A", "", Op::Sort, 3, "BDAEC", "", "A"},
        {"descending by required space", "", "", "", Op::Sort, -3, "CEADB", "", ""},
        {"cut toggles on the selection", "BD", "D", "", Op::ToggleCut, 0, "ABCDE", "BD", "B"},
        {"escape clears every cut mark", "", "ACE", "", Op::ClearCut, 0, "ABCDE", "", ""},
        {"remove the selected jobs", "BD", "D", "", Op::RemoveSelected, 0, "ACE", "", "", 1},
        {"remove takes completed jobs too", "AB", "", "A", Op::RemoveSelected, 0, "CDE", "", "", 1},
        {"remove nothing without a selection", "", "", "", Op::RemoveSelected, 0, "ABCDE", "", "", 0},
        {"remove completed keeps the others in order", "C", "", "BD", Op::RemoveCompleted, 0, "ACE", "C", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        batch::Batch queue{QuilletEncoderProfile(), watcher, [this] { return tick; }, recorder};
        QueueFive(queue);
        // The completed jobs are set by their state directly, since no encoder runs here. It must
        // happen before the operation, because RemoveCompleted goes by the state.
        for (int row = 0; row < queue.count(); ++row)
            if (std::string(c.completed).find(queue.job(row).Wave.Name) != std::string::npos)
                queue.job(row).State = JobState::Completed;
        Mark(queue, c.selected, c.cut);
        // Stays 0 for the operations that return nothing, which is also the default result in the
        // table.
        int result = 0;
        switch (c.op) {
        case Op::Move: result = queue.moveSelection(c.argument); break;
        case Op::Paste: queue.pasteCut(c.argument); break;
        case Op::Sort: queue.sort(c.argument); break;
        case Op::ToggleCut: queue.toggleCutOnSelection(); break;
        case Op::ClearCut: queue.clearCutMarks(); break;
        case Op::RemoveSelected: result = queue.removeSelected() ? 1 : 0; break;
        case Op::RemoveCompleted: queue.removeCompleted(); break;
        }
        EXPECT_EQ(Order(queue), c.order);
        EXPECT_EQ(Marked(queue, &batch::QueueEntry::selected), c.selectedAfter);
        EXPECT_EQ(Marked(queue, &batch::QueueEntry::cut), c.cutAfter);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(queue.selectedCount(), static_cast<int>(std::string(c.selectedAfter).size()));
        // The totals follow the jobs that are left.
        long double bytes = 0;
        // Adds the sizes up afresh, so that a total kept along with the operations is compared
        // with the jobs that are really there.
        for (int row = 0; row < queue.count(); ++row) bytes += queue.job(row).Wave.Size;
        EXPECT_EQ(queue.totals().bytes, bytes);
        const std::map<char, std::string> paths = {{'A', "D:\\x\\A.wav"}, {'B', "C:\\y\\B.wav"}, {'C', "C:\\b\\C.wav"},
                                                   {'D', "D:\\a\\D.wav"}, {'E', "C:\\a\\E.wav"}};
        for (const auto& [name, path] : paths) {
            // A removed job's path must be forgotten too, or the same file could not be queued
            // again. A job that only moved keeps its path.
            const bool left = std::string(c.order).find(name) != std::string::npos;
            EXPECT_EQ(queue.isQueuedPath(path), left) << name;
        }
    }
}

TEST_F(BatchModel, ARunningJobIsNeverRemoved) {
    QueueFive(model);
    model.job(1).Started = true;
    model.job(1).State = JobState::Running;
    Mark(model, "AB", "");
    EXPECT_FALSE(model.isRemovable(1));
    // One running job among the selected blocks the whole removal: A is queued and could go, yet
    // it stays as well, and the order below is unchanged.
    EXPECT_FALSE(model.removeSelected()) << "one of the selected jobs runs";
    EXPECT_EQ(Order(model), "ABCDE");
    const JobState removable[] = {JobState::Queued, JobState::Skipped, JobState::Completed, JobState::Failed};
    const JobState kept[] = {JobState::Preparing, JobState::Running};
    // The Started flag of this job is never set, so the answers here come from the state alone.
    // Preparing counts as busy just like Running.
    for (JobState state : removable) {
        model.job(0).State = state;
        EXPECT_TRUE(model.isRemovable(0)) << static_cast<int>(state);
    }
    for (JobState state : kept) {
        model.job(0).State = state;
        EXPECT_FALSE(model.isRemovable(0)) << static_cast<int>(state);
    }
}

TEST_F(BatchModel, TheRequiredSpaceIsCountedByDriveAndTarget) {
    QueueFive(model);
    // The drive is given in lower case while the paths have a capital C, so the comparison must
    // ignore case. Without a target the MP3 sizes count on the drive of the sound file.
    EXPECT_EQ(model.requiredBytesOn("c:\\", ""), 100 + 500 + 400) << "B, C and E lie on C:";
    EXPECT_EQ(model.requiredBytesOn("D:\\", ""), 300 + 200);
    EXPECT_EQ(model.requiredBytesOn("E:\\", ""), 0);
    // With a target the source drives no longer matter: all five sizes, 300, 100, 500, 200 and
    // 400, fall on the target's drive, and C: in the next check needs nothing.
    EXPECT_EQ(model.requiredBytesOn("E:\\", "e:\\mp3\\"), 1500) << "every job writes into the target";
    EXPECT_EQ(model.requiredBytesOn("C:\\", "E:\\mp3\\"), 0);
    Mark(model, "BC", "");
    // B goes from 100 to 200 and C from 500 to 1000. The change is made through the queue so that
    // the total of the MP3 sizes can follow, which the check of 2100 below confirms.
    model.editSelectedJobs([](TFileData& job) { job.Mp3.Size *= 2; });
    EXPECT_EQ(model.requiredBytesOn("C:\\", ""), 200 + 1000 + 400);
    EXPECT_EQ(model.totals().mp3Bytes, 300 + 200 + 1000 + 200 + 400);
    model.removeSelected();
    // B and C are gone with their doubled sizes, which leaves E alone on C:.
    EXPECT_EQ(model.requiredBytesOn("C:\\", ""), 400);
    EXPECT_EQ(model.totals().mp3Bytes, 300 + 200 + 400);
}

TEST_F(BatchModel, RemovedCompletedJobsTakeTheirTimeOutOfTheBatchClock) {
    model.add(Wav("first.wav"), {});
    model.add(Wav("second.wav"), {});
    model.add(Wav("third.wav"), {});
    // The first job runs until the progress tick 90 s later has read the
    // clock; it took those 90 s, the others none.
    const std::string release = temp.path("release");
    // Holds the first encoder until the release file exists. The file stays there afterwards, so
    // the second and third run through without waiting.
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    ASSERT_EQ(model.start(Settings()), EncoderPool::StartResult::Started);
    tick += 90000;
    // The clock must be read while the first job still runs. Were the file released before this,
    // the 90 seconds would be counted only when the encoder's end is handled.
    EXPECT_EQ(model.tick(), batch::Batch::Tick::Read);
    temp.touch("release");
    ASSERT_TRUE(RunToEnd(model));
    EXPECT_EQ(model.elapsedMs(), 90000u);
    EXPECT_EQ(model.job(0).EncodeSeconds, 90);
    EXPECT_TRUE(model.awaitsReset());
    // The second and third stay; the first's 90 s leave the clock.
    model.job(1).State = JobState::Queued;
    model.job(2).State = JobState::Skipped;
    model.removeCompleted();
    EXPECT_EQ(Order(model), "secondthird");
    // The clock held 90000 ms, all of it from the first job, so taking out its 90 seconds leaves
    // nothing.
    EXPECT_EQ(model.elapsedMs(), 0u);
    EXPECT_EQ(model.totals().bytes, model.job(0).Wave.Size + model.job(1).Wave.Size);
}

TEST_F(BatchModel, ResetPutsEveryJobBackToQueuedAndTheClockToZero) {
    model.add(Wav("first.wav"), {});
    model.add(Wav("second.wav"), {});
    ASSERT_EQ(model.start(Settings()), EncoderPool::StartResult::Started);
    // The encoder may already be done by now, but its end is handled only in the wait that
    // follows, so the first job is measured at exactly 4 seconds.
    tick += 4000;
    ASSERT_TRUE(RunToEnd(model));
    ASSERT_EQ(model.job(0).State, JobState::Completed);
    EXPECT_EQ(batch::Batch::StatusOf(model.job(0)), "Completed in 00:00:04");
    EXPECT_EQ(model.job(0).ProgressStage, 4);
    model.reset();
    for (int row = 0; row < model.count(); ++row) {
        const TFileData& job = model.job(row);
        EXPECT_EQ(job.State, JobState::Queued) << row;
        EXPECT_EQ(batch::Batch::StatusOf(job), "Queued");
        EXPECT_EQ(job.ProgressStage, 0);
        EXPECT_EQ(job.Wave.DoneBytes, 0);
        EXPECT_FALSE(job.Started);
        EXPECT_TRUE(job.Encoded) << "the record keeps what it was";
    }
    EXPECT_EQ(model.elapsedMs(), 0u);
    EXPECT_EQ(model.totals().doneBytes, 0);
    EXPECT_FALSE(model.awaitsReset());
    EXPECT_EQ(model.phase(), batch::RunPhase::Idle);
    // And the next batch runs them again.
    ASSERT_EQ(model.start(Settings()), EncoderPool::StartResult::Started);
    ASSERT_TRUE(RunToEnd(model));
    EXPECT_EQ(model.job(1).State, JobState::Completed);
}

TEST_F(BatchModel, StatusTextsComeFromTheStateAlone) {
    TFileData job;
    // A percentage of -1 means that no progress has been read yet, so a running job still shows
    // "Preparing...". The time is added only for a job that was really encoded, as 61 seconds in
    // the form 00:01:01, and a job completed by being passed over shows none.
    const struct {
        JobState state;
        int percent;
        bool encoded;
        int seconds;
        int failure;
        const char* text;
    } cases[] = {
        {JobState::Queued, -1, false, 0, 0, "Queued"},
        {JobState::Preparing, -1, false, 0, 0, "Preparing..."},
        {JobState::Running, -1, false, 0, 0, "Preparing..."},
        {JobState::Running, 37, false, 0, 0, "37% completed"},
        {JobState::Completed, -1, false, 0, 0, "Completed"},
        {JobState::Completed, -1, true, 61, 0, "Completed in 00:01:01"},
        {JobState::Skipped, -1, false, 0, 0, "Skipped"},
        {JobState::Failed, -1, false, 0, 3, "Failed: source damaged"},
    };
    // One job serves all rows, so each field that a row names is written anew and no value of the
    // row before can show through.
    for (const auto& c : cases) {
        job.State = c.state;
        job.Percent = c.percent;
        job.Encoded = c.encoded;
        job.EncodeSeconds = c.seconds;
        job.FailureCode = c.failure;
        EXPECT_EQ(batch::Batch::StatusOf(job), c.text);
    }
}
