// The encoder pool without any window: a fake host hands out jobs run by the
// test encoder (each waits for its own release file and ends with its own
// exit code), a fake watcher stands in for the message loop, and the reports
// are compared as one log per case.

#include "engine/encoder_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/audio_files.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs EncoderPool against real child processes while the test keeps hold of the message loop, the
// clock and the job list. The pool claims jobs from a host and gives process handles to
// FakeWatcher; RunUntilLogged runs the callbacks of signalled handles, which let the pool report
// back to the host. FakeHost's jobs wait until the test releases them, so the order of ends is
// chosen, whereas ServedHost's run through LAME unprompted. Both hosts turn the calls they get
// into lines of text, and a test passes when the whole log has the expected order. A host must be
// joined to its pool before begin.
const std::string kTestEncoder = TEST_BIN_DIR "\\test_encoder.exe";

// The watched handles, driven by the test as the message loop would drive them.
class FakeWatcher : public HandleWatcher {
public:
    // One callback is kept per handle; watching a handle again replaces the earlier one.
    void watch(HANDLE handle, std::function<void()> signalled) override { watched_[handle] = std::move(signalled); }
    void unwatch(HANDLE handle) override { watched_.erase(handle); }
    // Runs the callback of one signalled handle (removed first, as the loop does).
    bool runSignalled() {
        // A timeout of 0 only asks whether the handle is signalled. Handles are tried in the map's
        // key order, not in the order they were signalled, and one callback runs per call.
        for (auto it = watched_.begin(); it != watched_.end(); ++it) {
            if (WaitForSingleObject(it->first, 0) != WAIT_OBJECT_0) continue;
            // The callback is moved out and its entry erased before it runs, since it may call
            // watch or unwatch and change the map. Erasing afterwards could use a dead iterator or
            // drop a watch the callback had just set.
            std::function<void()> callback = std::move(it->second);
            watched_.erase(it);
            callback();
            return true;
        }
        return false;
    }
    std::size_t count() const { return watched_.size(); }

private:
    std::map<HANDLE, std::function<void()>> watched_;
};

// Gives -1 where the file cannot be queried, so a file not made yet compares as smaller than any
// size.
long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &info)) return -1;
    return (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// Cases fill this by position, leaving out the tail: {"b", "0", true} is refused, and {"c", "0",
// false, false, "b"} ends b inside c's claim.
struct Job {
    Job(std::string name, const char* exitCode = "0", bool refused = false, bool badProgram = false,
        std::string tickInClaim = {})
        : name(std::move(name)), exitCode(exitCode), refused(refused), badProgram(badProgram),
          tickInClaim(std::move(tickInClaim)) {}
    std::string name;
    const char* exitCode;     // the test encoder's exit code
    bool refused;             // the claim is refused (a question's answer, an error)
    bool badProgram;          // the command line names no program: the launch fails
    std::string tickInClaim;  // a job released and ended, then a tick, inside this job's claim
};

class FakeHost : public EncoderPoolHost {
public:
    FakeHost(TempFolder& temp, std::vector<Job> jobs) : temp_(temp), jobs_(std::move(jobs)) {}

    // Set by the test once both objects exist. It must be set before begin, as JobStarted already
    // reads the pool's slots through it.
    EncoderPool* pool = nullptr;
    std::vector<std::string> log;

    std::string release(const std::string& name) const { return temp_.path(name + ".go"); }
    void releaseJob(const std::string& name) { audio_files::WriteWav(release(name), 0.01); }

    ClaimResult ClaimNextJob(TNowEncoding& slot, std::string& commandLine) override {
        if (next_ == jobs_.size()) return ClaimResult::NoneLeft;
        // The position moves on before the job is looked at, so a refused job is not offered
        // again.
        const Job& job = jobs_[next_++];
        if (job.refused) {
            log.push_back("refused " + job.name);
            return ClaimResult::Refused;
        }
        // Makes a job end at an awkward moment: the named job, which must be running, is released
        // and its process awaited, then the pool is asked to collect ends while it is still inside
        // this claim. The log keeps the answer, and the case expects "no".
        if (!job.tickInClaim.empty()) {
            TNowEncoding* other = running(job.tickInClaim);
            releaseJob(job.tickInClaim);
            WaitForSingleObject(other->Process.process(), 20000);
            log.push_back(std::string("tick in claim handled: ") + (pool->collectEnded() ? "yes" : "no"));
        }
        const std::string source = temp_.path(job.name + ".wav");
        audio_files::WriteWav(source, 0.05);
        // Set in the test's own process for the child to inherit. A child gets its own copy when
        // it is created, so the next claim can overwrite both values without disturbing a job
        // already running.
        SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release(job.name).c_str());
        SetEnvironmentVariableA("TEST_ENCODER_EXIT", job.exitCode);
        slot.OutName = job.name;
        // missing.exe is never written to the temp folder, so the claim succeeds and the launch is
        // what fails.
        const std::string program = job.badProgram ? temp_.path("missing.exe") : kTestEncoder;
        commandLine = "\"" + program + "\" \"" + source + "\" \"" + temp_.path(job.name + ".mp3") + "\"";
        return ClaimResult::Claimed;
    }
    void LaunchFailed(TNowEncoding& slot, DWORD) override { log.push_back("launch failed " + slot.OutName); }
    void JobStarted(TNowEncoding& slot) override {
        // The slot's number is found by pointer distance from slot 0, which holds only while the
        // pool keeps its slots in one contiguous array.
        log.push_back("start " + slot.OutName + " in " + std::to_string(&slot - &pool->slot(0)));
    }
    void JobEnded(TNowEncoding& slot, EncoderOutcome outcome, int32_t) override {
        // Indexed by the outcome's numeric value, so the names must stay in the order of the enum;
        // the same goes for the batch ends below.
        static const char* const names[] = {"completed", "stopped", "halted", "failed"};
        log.push_back("end " + slot.OutName + " " + names[static_cast<int>(outcome)]);
    }
    void BatchEnded(BatchEnd end) override {
        static const char* const names[] = {"completed", "stopped", "halted"};
        log.push_back(std::string("batch ") + names[static_cast<int>(end)]);
    }

    TNowEncoding* running(const std::string& name) {
        // The name alone is not enough: this host does not clear OutName when a job ends, so
        // started() tells a running job from one that has finished.
        for (int index = 0; index < EncoderPool::kMaxSlots; ++index)
            if (pool->slot(index).Process.started() && pool->slot(index).OutName == name) return &pool->slot(index);
        return nullptr;
    }

private:
    TempFolder& temp_;
    std::vector<Job> jobs_;
    std::size_t next_ = 0;
};

struct PoolCase {
    const char* what;
    int slots;
    std::vector<Job> jobs;
    // "release x" (then x's end is awaited), "stop" (then the batch's end), "pause", "resume".
    std::vector<std::string> steps;
    // What begin must return. The Refused and NothingToDo cases have no steps, so their whole log
    // is written during begin.
    EncoderPool::StartResult started;
    std::vector<std::string> log;
};

class EncoderPoolTest : public testing::TestWithParam<PoolCase> {
protected:
    void TearDown() override {
        // A null value deletes the variable. Left set, both would be inherited by processes that
        // later tests start.
        for (const char* name : {"TEST_ENCODER_WAIT_FOR", "TEST_ENCODER_EXIT"}) SetEnvironmentVariableA(name, nullptr);
    }

    // Runs the watched handles until the log holds the line; false after 20 s.
    bool RunUntilLogged(FakeHost& host, FakeWatcher& watcher, const std::string& line) {
        const ULONGLONG giveUp = GetTickCount64() + 20000;
        // The whole log is searched, so a line already there returns at once without running a
        // callback. A line awaited twice in one case would therefore not be waited for the second
        // time.
        while (std::find(host.log.begin(), host.log.end(), line) == host.log.end()) {
            if (GetTickCount64() > giveUp) return false;
            // Sleeps only when nothing was signalled, so ends that are already waiting are handled
            // without delay.
            if (!watcher.runSignalled()) Sleep(5);
        }
        return true;
    }

    // The previous suspend count of the job's main thread (1 while paused), leaving it as it was.
    static DWORD SuspendCount(TNowEncoding& slot) {
        // SuspendThread returns the count from before its own call and ResumeThread takes that
        // call back. A running thread gives 0, and one paused once gives 1.
        const DWORD previous = SuspendThread(slot.Process.thread());
        ResumeThread(slot.Process.thread());
        return previous;
    }

    TempFolder temp{"pool"};
};

TEST_P(EncoderPoolTest, ReportsJobsAndTheBatchInOrder) {
    const PoolCase& c = GetParam();
    FakeWatcher watcher;
    // The pool's clock, read by reference: it stands still until a step moves it, so start times
    // can be compared exactly.
    uint32_t tick = 5000;
    EncoderPool pool(watcher, [&] { return tick; });
    FakeHost host(temp, c.jobs);
    host.pool = &pool;
    pool.setHost(&host);

    RunSettings settings;
    settings.slots = c.slots;
    settings.exitCodeOneIsHalt = true;
    // begin already claims and starts jobs until the slots are full or the claims end, so the
    // first log lines exist before any step.
    ASSERT_EQ(pool.begin(settings), c.started);

    for (const std::string& step : c.steps) {
        SCOPED_TRACE(step);
        if (step.rfind("release ", 0) == 0) {
            const std::string name = step.substr(8);
            // Stops here if the job is not running; otherwise its release file would lie ready and
            // the wait below would last the full 20 s.
            ASSERT_NE(host.running(name), nullptr) << "not running";
            host.releaseJob(name);
            ASSERT_TRUE(RunUntilLogged(host, watcher, "end " + name + " completed"));
        } else if (step == "stop") {
            // The ends may be logged during the call or through the watched handles; the wait
            // covers both.
            pool.stopAll();
            ASSERT_TRUE(RunUntilLogged(host, watcher, "batch stopped"));
        } else if (step == "pause") {
            pool.pauseAll();
            for (const SlotSnapshot& running : pool.snapshot()) EXPECT_EQ(SuspendCount(*running.slot), 1u);
        } else if (step == "resume") {
            // The slots are noted before resuming. The clock moves 60000 ms and the pool is told
            // of a pause that long, so each start goes from 5000 to 65000 and the time a job has
            // run comes out as 0, as before the pause.
            const std::vector<SlotSnapshot> running = pool.snapshot();
            tick += 60000;
            pool.resumeAll(60000);
            for (const SlotSnapshot& shot : running) {
                EXPECT_EQ(SuspendCount(*shot.slot), 0u);
                EXPECT_EQ(shot.slot->StartTick, 5000u + 60000u) << "a pause counts in no job's time";
            }
        } else if (step.rfind("halt ", 0) == 0) {
            // The job was started with a halting exit code: its release ends it so.
            const std::string name = step.substr(5);
            host.releaseJob(name);
            ASSERT_TRUE(RunUntilLogged(host, watcher, "end " + name + " halted"));
        }
    }
    // The whole log is compared at once, so an extra report or two swapped ones fail as surely as
    // one left out.
    EXPECT_EQ(host.log, c.log);
    EXPECT_FALSE(pool.active());
    EXPECT_EQ(watcher.count(), 0u) << "no watch is left behind";
}

// Jobs are claimed in list order and a freed slot takes the next one: in the first case b ends
// before a, so c starts in slot 1. A halt, a failed launch or a refused claim stops further
// claims, yet the batch end waits for the job still running. In the last case b has no release
// step because c's claim releases it, and its end is logged after c has started.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderPoolTest,
    testing::Values(
        PoolCase{"three jobs on two slots end out of order",
                 2,
                 {{"a"}, {"b"}, {"c"}},
                 {"release b", "release a", "release c"},
                 EncoderPool::StartResult::Started,
                 {"start a in 0", "start b in 1", "end b completed", "start c in 1", "end a completed",
                  "end c completed", "batch completed"}},
        PoolCase{"one slot runs the jobs one after another",
                 1,
                 {{"a"}, {"b"}},
                 {"release a", "release b"},
                 EncoderPool::StartResult::Started,
                 {"start a in 0", "end a completed", "start b in 0", "end b completed", "batch completed"}},
        PoolCase{"stop ends every running job and starts no other",
                 2,
                 {{"a"}, {"b"}, {"c"}},
                 {"stop"},
                 EncoderPool::StartResult::Started,
                 {"start a in 0", "start b in 1", "end a stopped", "end b stopped", "batch stopped"}},
        PoolCase{"pause holds every job and resume lets them go on",
                 2,
                 {{"a"}, {"b"}},
                 {"pause", "resume", "release a", "release b"},
                 EncoderPool::StartResult::Started,
                 {"start a in 0", "start b in 1", "end a completed", "end b completed", "batch completed"}},
        PoolCase{"a halt lets the other job finish and starts no new one",
                 2,
                 {{"a", "-1"}, {"b"}, {"c"}},
                 {"halt a", "release b"},
                 EncoderPool::StartResult::Started,
                 {"start a in 0", "start b in 1", "end a halted", "end b completed", "batch halted"}},
        PoolCase{"a failed launch starts no new job; the running one finishes",
                 2,
                 {{"a"}, {"b", "0", false, true}, {"c"}},
                 {"release a"},
                 EncoderPool::StartResult::Started,
                 {"start a in 0", "launch failed b", "end a completed", "batch halted"}},
        PoolCase{"a refused claim starts no new job; the running one finishes",
                 2,
                 {{"a"}, {"b", "0", true}, {"c"}},
                 {"release a"},
                 EncoderPool::StartResult::Started,
                 {"start a in 0", "refused b", "end a completed", "batch halted"}},
        PoolCase{"a refused first claim starts nothing",
                 2,
                 {{"a", "0", true}, {"b"}},
                 {},
                 EncoderPool::StartResult::Refused,
                 {"refused a"}},
        PoolCase{"nothing queued", 3, {}, {}, EncoderPool::StartResult::NothingToDo, {}},
        PoolCase{"an end met inside a claim is handled after it",
                 2,
                 {{"a"}, {"b"}, {"c", "0", false, false, "b"}},
                 {"release a", "release c"},
                 EncoderPool::StartResult::Started,
                 {"start a in 0", "start b in 1", "end a completed", "tick in claim handled: no", "start c in 0",
                  "end b completed", "end c completed", "batch completed"}}),
    [](const testing::TestParamInfo<PoolCase>& info) {
        // Test names may hold only letters, digits and underscores, so "nothing queued" becomes
        // "nothing_queued". Two descriptions that differ only in punctuation would clash. The cast
        // keeps a negative char from reaching isalnum, where it is undefined.
        std::string name;
        for (const char* at = info.param.what; *at; ++at) name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
        return name;
    });


// The LAME that ships beside the program, served: each job is a one-shot
// command line handed to the slot's staying encoder.
class ServedHost : public EncoderPoolHost {
public:
    ServedHost(TempFolder& temp, std::vector<std::pair<std::string, std::string>> jobs)
        : temp_(temp), jobs_(std::move(jobs)) {}

    EncoderPool* pool = nullptr;
    std::vector<std::string> log;
    // Taken at each start rather than at the end, so the test can tell whether one process did
    // every job.
    std::vector<DWORD> encoders;  // the staying encoder's process of each job, as it started

    ClaimResult ClaimNextJob(TNowEncoding& slot, std::string& commandLine) override {
        if (next_ == jobs_.size()) return ClaimResult::NoneLeft;
        const auto& [name, switches] = jobs_[next_++];
        slot.OutName = name;
        // This is the command that starts the staying encoder; commandLine below is still a full
        // one-shot command with the program in front. Unlike FakeHost, this host writes no input,
        // so the WAV files must exist before begin.
        slot.ServeCommand = "\"" + kLame + "\" --serve";
        commandLine = "\"" + kLame + "\" " + switches + " \"" + temp_.path(name + ".wav") + "\" \"" +
                      temp_.path(name + ".mp3") + "\"";
        return ClaimResult::Claimed;
    }
    void LaunchFailed(TNowEncoding& slot, DWORD) override { log.push_back("launch failed " + slot.OutName); }
    void JobStarted(TNowEncoding& slot) override {
        log.push_back("start " + slot.OutName);
        encoders.push_back(slot.Process.processId());
    }
    void JobEnded(TNowEncoding& slot, EncoderOutcome outcome, int32_t code) override {
        // Indexed by the outcome's numeric value like the shorter list in FakeHost, and bound to
        // the same order.
        static const char* const names[] = {"completed", "stopped", "halted", "failed", "failed alone"};
        log.push_back("end " + slot.OutName + " " + names[static_cast<int>(outcome)] + " " + std::to_string(code));
    }
    void BatchEnded(BatchEnd end) override {
        static const char* const names[] = {"completed", "stopped", "halted"};
        log.push_back(std::string("batch ") + names[static_cast<int>(end)]);
    }

    static inline const std::string kLame = TEST_BIN_DIR "\\lame.exe";

private:
    TempFolder& temp_;
    std::vector<std::pair<std::string, std::string>> jobs_;
    std::size_t next_ = 0;
};

// Takes the temp folder, SuspendCount and the clean-up from the base. Its tests use TEST_F and so
// have no parameter: GetParam must not be called in them.
class ServedPoolTest : public EncoderPoolTest {
protected:
    // Needed because the base version takes a FakeHost; declaring it here also hides that one.
    bool RunUntilLogged(ServedHost& host, FakeWatcher& watcher, const std::string& line) {
        const ULONGLONG giveUp = GetTickCount64() + 20000;
        while (std::find(host.log.begin(), host.log.end(), line) == host.log.end()) {
            if (GetTickCount64() > giveUp) return false;
            if (!watcher.runSignalled()) Sleep(5);
        }
        return true;
    }
};

TEST_F(ServedPoolTest, AHaltFailsItsJobAloneAndTheStayingEncoderDoesTheNextPausedAndStoppedAsAnyEncoder) {
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(audio_files::WriteWav(temp.path(std::string(name) + ".wav"), 0.5, 440));
    // Must be long enough to be still encoding when the pause and the stop arrive; the three short
    // files end by themselves.
    ASSERT_TRUE(audio_files::WriteWav(temp.path("long.wav"), 300.0, 440));
    FakeWatcher watcher;
    EncoderPool pool(watcher, [] { return 5000u; });
    // LAME refuses b's switch and gives up with its exit code 1.
    ServedHost host(temp, {{"a", "-b 128"}, {"b", "--no-such-switch"}, {"c", "-V 2"}, {"long", "-h"}});
    host.pool = &pool;
    pool.setHost(&host);
    RunSettings settings;
    settings.exitCodeOneIsHalt = true;
    // With this set, b's halt does not end the batch as a halt does in the table above: c and long
    // still run. The slot count keeps its default, and the expected log has one job at a time.
    settings.haltFailsJob = true;
    ASSERT_EQ(pool.begin(settings), EncoderPool::StartResult::Started);
    ASSERT_TRUE(RunUntilLogged(host, watcher, "start long"));
    TNowEncoding& slot = pool.slot(0);
    // The wait for 10000 bytes makes sure the encoder is really writing before it is paused;
    // otherwise an unchanged size would say nothing about the pause.
    const ULONGLONG giveUp = GetTickCount64() + 20000;
    while (FileSize(temp.path("long.mp3")) < 10000 && GetTickCount64() < giveUp) Sleep(5);
    pool.pauseAll();
    EXPECT_EQ(SuspendCount(slot), 1u);
    // The size is read after the pause, then again 300 ms later; any growth means that the encoder
    // was still at work.
    const long long paused = FileSize(temp.path("long.mp3"));
    Sleep(300);
    EXPECT_EQ(FileSize(temp.path("long.mp3")), paused) << "a paused encoder writes nothing";
    // The clock in this test is fixed at 5000, so the pause has no length to report.
    pool.resumeAll(0);
    EXPECT_EQ(SuspendCount(slot), 0u);
    pool.stopAll();
    ASSERT_TRUE(RunUntilLogged(host, watcher, "batch stopped"));

    // b ends with LAME's own exit code 1 and is logged as halted. The job cut off by stopAll is
    // reported with -2.
    const std::vector<std::string> expected = {"start a", "end a completed 0", "start b", "end b halted 1",
                                               "start c", "end c completed 0", "start long",
                                               "end long stopped -2", "batch stopped"};
    EXPECT_EQ(host.log, expected);
    ASSERT_EQ(host.encoders.size(), 4u);
    // Rules out 0 first, because four ids of 0 would also be equal to each other.
    EXPECT_NE(host.encoders[0], 0u);
    for (DWORD encoder : host.encoders) EXPECT_EQ(encoder, host.encoders[0]) << "one encoder for every job";
    // c comes after the failed b, so a file of real size shows that the same encoder still works
    // after a failure.
    EXPECT_GT(FileSize(temp.path("c.mp3")), 1000);
    EXPECT_FALSE(slot.Process.started()) << "a stopped encoder goes with its batch";
    EXPECT_EQ(watcher.count(), 0u) << "no watch is left behind";
}

}  // namespace
