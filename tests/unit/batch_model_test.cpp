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
    std::array<bool, 3> answers{};  // by question
};

// The steps a claim takes until it launches, passes over or gives up.
std::vector<ClaimStep> Steps(ClaimFacts facts, const World& world) {
    std::vector<ClaimStep> steps;
    for (int guard = 0; guard < 10; ++guard) {
        const ClaimStep step = batch::NextClaimStep(facts);
        steps.push_back(step);
        switch (step.kind) {
        case Kind::MakeFolders: facts.foldersMade = world.foldersCanBeMade; break;
        case Kind::MeasureSpace:
            facts.shortOfSpace = world.shortHere;
            facts.shortOfSpaceInTarget = world.shortInTarget;
            break;
        case Kind::Ask: {
            const bool yes = world.answers[static_cast<size_t>(step.question)];
            if (step.question == ClaimQuestion::Overwrite) facts.overwrite = yes;
            if (step.question == ClaimQuestion::SkipForSpace) facts.skip = yes;
            if (step.question == ClaimQuestion::SkipForSpaceInTarget) facts.skipInTarget = yes;
            break;
        }
        default: return steps;
        }
    }
    ADD_FAILURE() << "the claim never ended";
    return steps;
}

ClaimStep Ask(ClaimQuestion question) { return {.kind = Kind::Ask, .question = question}; }
ClaimStep PassOver(JobState state) { return {.kind = Kind::PassOver, .passedOverAs = state}; }
ClaimStep GiveUp(batch::ClaimProblem problem) { return {.kind = Kind::GiveUp, .problem = problem}; }
const ClaimStep kMakeFolders{.kind = Kind::MakeFolders};
const ClaimStep kMeasure{.kind = Kind::MeasureSpace};
const ClaimStep kLaunch{.kind = Kind::Launch};

TEST(ClaimRules, EachCaseTakesItsSteps) {
    ClaimFacts plain;
    ClaimFacts exists = plain;
    exists.outputExists = true;
    ClaimFacts existsNotAsked = exists;
    existsNotAsked.asksOverwrite = false;
    ClaimFacts target = plain;
    target.hasTarget = true;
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
    auto answered = [](World world, ClaimQuestion question, bool yes) {
        world.answers[static_cast<size_t>(question)] = yes;
        return world;
    };

    const struct {
        const char* name;
        ClaimFacts facts;
        World world;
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
        f.tagged = true;
        f.movesIntoTarget = true;
        f.deletesSource = true;
        return f;
    };
    auto plan = [](JobState state, bool done, bool deletePartial, bool clock, Report report) {
        EndPlan p;
        p.state = state;
        p.writeTag = p.moveIntoTarget = p.deleteSource = p.recordFinished = done;
        p.deletePartial = deletePartial;
        p.takeOutOfBatchClock = clock;
        p.report = report;
        return p;
    };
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

// ---- the model with the test encoder -------------------------------------------------

const std::string kTestEncoder = TEST_BIN_DIR "\\test_encoder.exe";

class Recorder : public batch::BatchObserver {
public:
    bool confirm(ClaimQuestion question, const TFileData&, const std::string&) override {
        asked.push_back(question);
        return answers.count(question) ? answers[question] : true;
    }
    void passedOver(const TFileData& job) override { events.push_back("passed over " + job.Wave.Name); }
    void gaveUp(const TFileData& job, batch::ClaimProblem, const std::string&) override {
        events.push_back("gave up " + job.Wave.Name);
    }
    void launchFailed(const TFileData& job, unsigned long) override { events.push_back("not started " + job.Wave.Name); }
    void jobEnded(const TFileData& job, EncoderOutcome outcome, int32_t, uint32_t, const batch::EndEffects&) override {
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
        EXPECT_TRUE(audio_files::WriteWav(path, seconds)) << path;
        return path;
    }
    batch::BatchSettings Settings(int slots = 1) {
        batch::BatchSettings settings;
        settings.run.encoderPath = kTestEncoder;
        settings.run.exitCodeOneIsHalt = true;
        settings.run.slots = slots;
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
    uint32_t tick = 5000;
    batch::Batch model{QuilletEncoderProfile(), watcher, [this] { return tick; }, recorder};
};

bool Exists(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(BatchModel, QueuesInOrderRefusesDuplicatesAndWhatIsNoSound) {
    EXPECT_EQ(model.add(Wav("a.wav"), {}), batch::Batch::Added::Queued);
    EXPECT_EQ(model.add(Wav("b.wav"), {}), batch::Batch::Added::Queued);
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
    EXPECT_EQ(model.snapshot().processed, 2);
}

TEST_F(BatchModel, OutputGoesIntoTheTargetTree) {
    temp.folder("music\\album");
    model.add(Wav("music\\album\\song.wav"), {});
    batch::BatchSettings settings = Settings();
    settings.run.targetFolder = temp.path("out") + "\\";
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
    SetEnvironmentVariableA("TEST_ENCODER_EXIT", "1");
    SetEnvironmentVariableA("TEST_ENCODER_EXIT_IF", "halts");
    ASSERT_EQ(model.start(Settings()), EncoderPool::StartResult::Started);
    ASSERT_TRUE(RunToEnd(model));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"halted halts"}));
    EXPECT_EQ(StateOf(model, 0), JobState::Queued);
    EXPECT_FALSE(model.job(0).Started);
    EXPECT_EQ(StateOf(model, 1), JobState::Queued);
    EXPECT_TRUE(Exists(temp.path("halts.mp3"))) << "the partial MP3 stays";
    EXPECT_EQ(model.end(), BatchEnd::Halted);
}

TEST_F(BatchModel, AStopRequeuesTheJobAndDeletesItsPartialMp3WithFileDelete) {
    for (const bool deletes : {true, false}) {
        TempFolder folder{"stop"};
        Recorder told;
        batch::Batch stopped{QuilletEncoderProfile(), watcher, [this] { return tick; }, told};
        const std::string wav = folder.path("long.wav");
        ASSERT_TRUE(audio_files::WriteWav(wav, 0.5));
        stopped.add(wav, {});
        SetEnvironmentVariableA("TEST_ENCODER_HANG", "1");
        batch::BatchSettings settings = Settings();
        settings.run.deleteStopped = deletes;
        ASSERT_EQ(stopped.start(settings), EncoderPool::StartResult::Started);
        stopped.stop();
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
    settings.run.encoderPath = temp.touch("not-a-program.exe");
    EXPECT_EQ(model.start(settings), EncoderPool::StartResult::Refused);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"not started one"}));
    EXPECT_EQ(StateOf(model, 0), JobState::Queued);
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
    ASSERT_EQ(watcher.wait(30000), WaitingWatcher::Woken::Watched);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"completed quick"}));
    temp.touch("release");
    ASSERT_TRUE(RunToEnd(model));
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0], "completed quick");
    for (int index = 0; index < 3; ++index) EXPECT_EQ(StateOf(model, index), JobState::Completed) << index;
    EXPECT_TRUE(Exists(temp.path("slow.mp3")) && Exists(temp.path("quick.mp3")) && Exists(temp.path("third.mp3")));
    EXPECT_EQ(model.end(), BatchEnd::Completed);
}

}  // namespace
