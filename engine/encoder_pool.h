#pragma once
// The encoder pool: runs a batch's jobs on up to N encoder processes at once,
// in queue order. It knows neither the window nor its controls. It gets the
// run's settings at its start (and anew from the host at each claim), asks
// its host for each next job (checked and prepared, every question
// answered), launches the encoder, waits for its end through the
// watched-handle loop (injected), and reports the job's start and end and
// the batch's end back to the host. The host's reports are the places
// where a job's end and a batch's end are handled.
//
// Reentrance: the host may open a modal question inside a report or a claim,
// and the message loop of that question may tick the pool. An end met then is
// handled after the host returns, and no job is claimed from inside a host call.

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/now_encoding.h"
#include "engine/parallel_jobs.h"
#include "engine/shared_checker.h"
#include "engine/shared_clock.h"

// The settings of one run, gathered from the window when Encode is clicked
// and again as each job is claimed (refreshLaunchSettings).
struct RunSettings {
    std::string encoderPath;
    std::string encoderVersion;  // BladeEnc's version text ("v 0.94"); empty where unknown
    std::string otherParams;     // quillet's free parameters
    std::string targetFolder;    // ending with "\"; empty: beside the source
    int treeDepth = 0;           // copied folder levels below the target folder
    bool deleteStopped = false;  // "File delete": a stopped job's partial MP3 goes
    bool encoderConsole = false; // the encoder gets a console of its own
    bool exitCodeOneIsHalt = false;  // the program's encoder gives up with exit code 1
    int slots = 1;               // encoders at once, 1..EncoderPool::kMaxSlots
    // After an encoder ends well, its MP3 is checked by the slot's decoder
    // before the job completes, and its loudness measured in the same
    // decoding; the claim decides for its job (TNowEncoding::CheckRequest).
    bool checksMp3 = false;      // "Check each MP3": a failed check fails the job
    int replayGain = 0;          // "ReplayGain": 0 off, 1 track, 2 track and album
    bool checksAfterEncoding() const { return checksMp3 || replayGain > 0; }
    // "Damaged sources": the decoder encodes a lossy source that ends early
    // or has damaged frames as far as it plays (its answer 8), else fails it.
    bool salvagesDamaged = false;
    // Unattended (the console programs): a halted encoder fails its job
    // alone and the batch goes on; the window's halt stops the batch.
    bool haltFailsJob = false;
};

// What the monitor does with an ended encoder's exit code.
enum class EncoderOutcome {
    Completed,  // 0
    Stopped,    // -2, the code a stop ends it with
    Halted,     // -1, and 1 where the program's encoder gives up with it
    Failed,     // any other code, such as a crashed encoder's
    // The decoder could not read the source (a corrupt, truncated or
    // unreadable stream), or the MP3 failed its check (the decoder's code
    // 6 or 7), or the slot's staying encoder broke in the middle of the job
    // (kEncoderEndedCode): this job fails alone and the batch goes on.
    SourceFailed,
};

// The decoder's exit codes: 0 done, 1 bad arguments, 2 no readable stream,
// 3 a corrupt stream, 4 a stream that ends early, 5 the output could not be
// written (the encoder has stopped reading: its own end tells why).
// The decoder program, beside the program that runs it.
inline constexpr const char* kDecoderName = "sourcedec.exe";
// A check request's answer besides: 6 the MP3 is damaged, 7 it is too short.
enum class DecoderExit {
    Done = 0, BadArguments = 1, Unreadable = 2, Corrupt = 3, EndsEarly = 4, OutputFailed = 5,
    Damaged = 6, TooShort = 7,
    // A damaged lossy source decoded as far as it plays ("Damaged sources"):
    // the job may complete; the answer's message says where the source broke.
    Salvaged = 8,
};

// Whether the decoder's code lets its encoder's WAV stand: done, or salvaged.
inline bool DecodePasses(int32_t decoderCode) {
    return decoderCode == static_cast<int32_t>(DecoderExit::Done) ||
           decoderCode == static_cast<int32_t>(DecoderExit::Salvaged);
}

// The outcome of a job run by a decoder and an encoder: the decoder's failure
// when it failed on the source, else the encoder's own.
EncoderOutcome OutcomeOfPair(EncoderOutcome encoder, int32_t decoderCode);

EncoderOutcome OutcomeOfExitCode(int32_t code, bool exitCodeOneIsHalt);

// The exit code a stop ends the encoders with (-2).
constexpr uint32_t kStoppedByUser = 0xFFFFFFFE;

// The wait for process handles, as the user-interface thread's loop offers it.
class HandleWatcher {
public:
    virtual ~HandleWatcher() = default;
    virtual void watch(HANDLE handle, std::function<void()> signalled) = 0;
    virtual void unwatch(HANDLE handle) = 0;
};

enum class ClaimResult {
    Claimed,   // the slot holds the next job and its command line is given
    NoneLeft,  // no job is queued
    Refused,   // the job was given up after a reported error: no further job starts
};

// How a batch went idle: every job done; stopped by the user; or given up
// after a halt, a failure or an error (the remaining jobs stay queued).
enum class BatchEnd { Completed, Stopped, Halted };

class EncoderPoolHost {
public:
    virtual ~EncoderPoolHost() = default;
    // Fills the slot (FileData, OutName, OutHandle) with the next
    // queued job and gives its encoder's command line. Every question about
    // the job is asked and answered here, before the job is handed over.
    virtual ClaimResult ClaimNextJob(TNowEncoding& slot, std::string& commandLine) = 0;
    // The encoder could not be started (error: the system's code); the job is given up.
    virtual void LaunchFailed(TNowEncoding& slot, DWORD error) = 0;
    virtual void JobStarted(TNowEncoding& slot) = 0;
    // The slot's encoder has ended well and its MP3 is being checked.
    virtual void JobChecking(TNowEncoding& slot) { (void)slot; }
    // The slot's encoder has ended (its process handles are closed already).
    // exitCode: the encoder's, or the decoder's for SourceFailed.
    virtual void JobEnded(TNowEncoding& slot, EncoderOutcome outcome, int32_t exitCode) = 0;
    // The last running job has ended and no other starts.
    virtual void BatchEnded(BatchEnd end) = 0;
};

// One running job as the progress tick (and a rule about stalled encoders) sees it.
struct SlotSnapshot {
    TNowEncoding* slot = nullptr;
    int index = 0;                // the slot's number
    HANDLE process = nullptr;     // the encoder's process handle (null while a decoder writes its file)
    HANDLE decoder = nullptr;     // the decoder's process handle; null when the job has none
    long long outputBytes = -1;   // the MP3's size now; -1 when it cannot be read
};

class EncoderPool {
public:
    static constexpr int kMaxSlots = kMaxParallelJobs;
    // The pipe between a decoder and its encoder holds this much.
    static constexpr DWORD kPipeBytes = 1 << 20;

    // clock: the millisecond tick count of the jobs' start ticks.
    EncoderPool(HandleWatcher& watcher, std::function<uint32_t()> clock);
    // A pool destroyed while encoders run leaves no watch behind that names them.
    ~EncoderPool();
    EncoderPool(const EncoderPool&) = delete;
    EncoderPool& operator=(const EncoderPool&) = delete;

    void setHost(EncoderPoolHost* host) { host_ = host; }

    enum class StartResult { Started, NothingToDo, Refused };
    // Starts a batch with these settings: claims jobs until every slot runs or
    // none is left. Refused: the first claim was refused (the host has said why).
    StartResult begin(const RunSettings& settings);

    const RunSettings& settings() const { return settings_; }
    // The settings that each launch reads at its own moment (the encoder, its
    // parameters, the target folder, the console switch) taken anew; the
    // number of slots stays as the batch began.
    void refreshLaunchSettings(const RunSettings& settings);
    bool active() const;       // at least one encoder runs
    int runningCount() const;
    bool stopping() const { return stopping_; }
    bool paused() const { return paused_; }

    // The checker that the slots share for the jobs that need no decoder of their own.
    SharedChecker& sharedChecker() { return shared_; }

    // Every slot, running or not; slot 0 is the only one a one-slot run uses.
    TNowEncoding& slot(int index) { return slots_[static_cast<size_t>(index)]; }
    // The running jobs, oldest start first.
    std::vector<SlotSnapshot> snapshot();

    // Ends every running encoder with kStoppedByUser; no job starts any more
    // and the batch ends (Stopped) when the last one has ended.
    void stopAll();
    // Ends one encoder (found hung) as a stop ends it, and its job at the
    // next collectEnded without waiting for the process to be gone: nothing
    // more is read from it, and the encoder job object still holds it.
    void abandon(TNowEncoding& slot);
    // Suspends, or resumes, every running encoder. A pause of pausedMs counts
    // in no job's time: their start ticks move on by it.
    void pauseAll();
    void resumeAll(uint32_t pausedMs);

    // Handles every encoder that has ended, then fills the free slots. True
    // when an end was handled. Called by the watched handles and the tick.
    bool collectEnded();

    // While held (a question of the window is open), ends are only noted;
    // they are handled when the last hold is released.
    class Hold {
    public:
        explicit Hold(EncoderPool& pool) : pool_(pool) { ++pool_.holds_; }
        ~Hold() {
            if (--pool_.holds_ == 0 && pool_.again_) pool_.collectEnded();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        EncoderPool& pool_;
    };

private:
    // Hands the slot's job, whose encoder has ended well, to its decoder for
    // the check of its MP3; 0, or the system's error code.
    DWORD startCheck(TNowEncoding& slot);
    // Whether the job's follow and check go to the shared checker: a run of
    // several slots, a job that needs no decoder and a slot that keeps none.
    bool checksShared(const TNowEncoding& slot) const;
    // The slot's shared check has been answered; one lost with the checker is
    // handed to the slot's own decoder.
    bool sharedCheckEnded(TNowEncoding& slot);
    // Watches the shared checker's answers while a check awaits one.
    void watchShared();
    // The outcome and the code of a check that has been answered.
    void checkOutcome(TNowEncoding& slot, EncoderOutcome& outcome, int32_t& code);
    // The slot runs a job (its decoder and its staying encoder may stay between jobs).
    bool isRunning(const TNowEncoding& slot) const;
    // The job's encoder, the slot's staying one or a process of its own
    // (TNowEncoding::served), as the pool starts and watches it.
    static bool encoderRuns(const TNowEncoding& slot);  // started for the job and not yet done with
    static HANDLE encoderSignal(const TNowEncoding& slot);  // watched for the job's end
    DWORD startEncoder(TNowEncoding& slot, const std::string& commandLine, HANDLE input);
    bool encoderEnded(TNowEncoding& slot);
    EncoderOutcome encoderOutcome(TNowEncoding& slot, int32_t& code);
    // A process of the job's own is closed; a staying encoder waits for the next job.
    void encoderDone(TNowEncoding& slot);
    // The encoder's creation flags: a console of its own when the switch asks for one, else none.
    DWORD encoderFlags() const { return settings_.encoderConsole ? CREATE_DEFAULT_ERROR_MODE : DETACHED_PROCESS; }
    // Starts the claimed job's processes: the encoder, with its decoder
    // before it (into a file) or beside it (through a pipe). 0, or the system's error code.
    DWORD launch(TNowEncoding& slot, const std::string& commandLine);
    // The slot's processes have all ended (a decoder into a file may start its encoder now).
    bool allEnded(TNowEncoding& slot);
    void watchProcesses(TNowEncoding& slot);
    void unwatchProcesses(TNowEncoding& slot);
    // Claims and launches jobs into free slots; the result of the last claim.
    ClaimResult fill();
    void finish(TNowEncoding& slot);
    void settle();
    // The batch is over: the decoders kept for it go.
    void endDecoders();

    HandleWatcher& watcher_;
    std::function<uint32_t()> clock_;
    EncoderPoolHost* host_ = nullptr;
    RunSettings settings_;
    std::array<TNowEncoding, kMaxSlots> slots_;
    std::array<bool, kMaxSlots> abandoned_{};  // ended by abandon: finished as stopped, whatever the process does
    std::array<DWORD, kMaxSlots> lateStartError_{};  // an encoder that could not start after its decoder
    std::vector<int> startOrder_;  // running slots, oldest start first
    bool stopping_ = false;        // stopAll was asked: no further job starts
    bool halted_ = false;          // a job was given up: no further job starts
    bool paused_ = false;
    SharedChecker shared_;
    SharedClock sharedClock_;      // each job's share of the batch clock
    bool busy_ = false;            // inside collectEnded or begin (a host call may be open)
    bool again_ = false;           // an end was signalled while busy or held
    int holds_ = 0;                // open Holds
};
