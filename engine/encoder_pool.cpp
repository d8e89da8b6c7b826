#include "engine/encoder_pool.h"

#include <algorithm>

#include "queue/job_status.h"

EncoderOutcome OutcomeOfExitCode(int32_t code, bool exitCodeOneIsHalt) {
    switch (code) {
    case 0:
        return EncoderOutcome::Completed;
    case -2:
        return EncoderOutcome::Stopped;
    case -1:
        return EncoderOutcome::Halted;
    case 1:
        return exitCodeOneIsHalt ? EncoderOutcome::Halted : EncoderOutcome::Failed;
    default:
        return EncoderOutcome::Failed;
    }
}

EncoderOutcome OutcomeOfPair(EncoderOutcome encoder, int32_t decoderCode) {
    if (encoder == EncoderOutcome::Stopped) return encoder;
    switch (decoderCode) {
    case static_cast<int32_t>(DecoderExit::Done):
    case static_cast<int32_t>(DecoderExit::Salvaged):
    case static_cast<int32_t>(DecoderExit::OutputFailed):
        return encoder;
    case static_cast<int32_t>(kStoppedByUser):
        return EncoderOutcome::Stopped;
    default:
        return EncoderOutcome::SourceFailed;
    }
}

EncoderPool::EncoderPool(HandleWatcher& watcher, std::function<uint32_t()> clock)
    : watcher_(watcher), clock_(std::move(clock)) {}

EncoderPool::~EncoderPool() {
    for (TNowEncoding& slot : slots_) unwatchProcesses(slot);
    watcher_.unwatch(shared_.answerSignal());
}

bool EncoderPool::checksShared(const TNowEncoding& slot) const {
    return settings_.slots > 1 && slot.DecoderCommand.empty() && !slot.Decoder.started();
}

void EncoderPool::watchShared() {
    if (!shared_.awaiting()) return;
    watcher_.watch(shared_.answerSignal(), [this] {
        shared_.collect();
        collectEnded();
        watchShared();
    });
}

bool EncoderPool::sharedCheckEnded(TNowEncoding& slot) {
    shared_.collect();
    int32_t code = 0;
    std::string message;
    const SharedChecker::Answer answer = shared_.answer(slot.SharedTicket, code, message);
    if (answer == SharedChecker::Answer::Waiting) return false;
    if (answer == SharedChecker::Answer::Given) return true;
    // The checker went without answering: that says nothing of this MP3. The
    // slot's own decoder checks it again (the whole file); one that breaks
    // on it tells its own verdict.
    const size_t index = static_cast<size_t>(&slot - slots_.data());
    shared_.forget(slot.SharedTicket);
    slot.SharedTicket = 0;
    if (stopping_) {
        abandoned_[index] = true;
        return true;
    }
    if (const DWORD error = slot.Decoder.check(slot.CheckCommand, slot.CheckRequest)) {
        lateStartError_[index] = error;
        return true;
    }
    watcher_.watch(slot.Decoder.answerSignal(), [this] { collectEnded(); });
    if (paused_) slot.Decoder.suspend();
    return false;
}

bool EncoderPool::isRunning(const TNowEncoding& slot) const {
    return std::find(startOrder_.begin(), startOrder_.end(), static_cast<int>(&slot - slots_.data())) !=
           startOrder_.end();
}

bool EncoderPool::encoderRuns(const TNowEncoding& slot) {
    return slot.served() ? slot.Server.hasJob() : slot.Process.started();
}

HANDLE EncoderPool::encoderSignal(const TNowEncoding& slot) {
    return slot.served() ? slot.Server.answerSignal() : slot.Process.process();
}

DWORD EncoderPool::startEncoder(TNowEncoding& slot, const std::string& commandLine, HANDLE input) {
    if (slot.served()) return slot.Server.encode(slot.ServeCommand, commandLine, input);
    // A staying encoder of an earlier job of the batch (another encoder was chosen since) goes first.
    slot.Server.end();
    return slot.Process.start(commandLine, encoderFlags(), input, nullptr);
}

bool EncoderPool::encoderEnded(TNowEncoding& slot) {
    if (!slot.served()) return slot.Process.ended();
    // A watch ends with its signal: the encoder's lines before its end line are watched for anew.
    if (!slot.Server.jobEnded()) {
        watcher_.watch(slot.Server.answerSignal(), [this] { collectEnded(); });
        return false;
    }
    // An answered job's signal stays set: it is no longer watched.
    watcher_.unwatch(slot.Server.answerSignal());
    return true;
}

EncoderOutcome EncoderPool::encoderOutcome(TNowEncoding& slot, int32_t& code) {
    if (!slot.served()) {
        if (!slot.Process.exitCode(code)) code = -1;
        return OutcomeOfExitCode(code, settings_.exitCodeOneIsHalt);
    }
    if (!slot.Server.jobCode(code)) code = -1;
    if (slot.Server.answered() || code == static_cast<int32_t>(kStoppedByUser))
        return OutcomeOfExitCode(code, settings_.exitCodeOneIsHalt);
    // It broke in the middle of the job: the job fails alone, and the slot's next job starts a fresh encoder.
    code = kEncoderEndedCode;
    return EncoderOutcome::SourceFailed;
}

void EncoderPool::encoderDone(TNowEncoding& slot) {
    if (slot.served()) {
        slot.Server.finishJob();
        // One kept for the next job leaves a pause as it found it: that job's start suspends it anew.
        if (paused_ && slot.Server.alive()) slot.Process.resume();
    } else {
        slot.Process.close();
    }
}

void EncoderPool::watchProcesses(TNowEncoding& slot) {
    if (encoderRuns(slot)) watcher_.watch(encoderSignal(slot), [this] { collectEnded(); });
    if (slot.Decoder.hasJob()) watcher_.watch(slot.Decoder.answerSignal(), [this] { collectEnded(); });
}

void EncoderPool::unwatchProcesses(TNowEncoding& slot) {
    if (encoderRuns(slot)) watcher_.unwatch(encoderSignal(slot));
    if (slot.Decoder.hasJob()) watcher_.unwatch(slot.Decoder.answerSignal());
}

DWORD EncoderPool::launch(TNowEncoding& slot, const std::string& commandLine) {
    slot.EncoderCommand = commandLine;
    slot.SourceCutAt.clear();
    // The decoder follows the MP3 from the launch on, so that at the encoder's end the check is nearly
    // done. One that cannot be told has the whole check after the end.
    slot.SharedTicket = !slot.CheckRequest.empty() && checksShared(slot) ? shared_.newTicket() : 0;
    if (slot.SharedTicket && !slot.FollowRequest.empty())
        shared_.follow(slot.CheckCommand, slot.SharedTicket, slot.FollowRequest);
    else if (!slot.FollowRequest.empty())
        slot.Decoder.follow(slot.CheckCommand, slot.FollowRequest);
    if (slot.DecoderCommand.empty()) return startEncoder(slot, commandLine, nullptr);
    DecodeOptions options;
    options.sixteenBits = slot.DecoderSixteenBits;
    options.salvage = settings_.salvagesDamaged;
    // A track of a disc image: its first piece of DecoderSource, the others after it.
    for (const TrackPiece& piece : slot.DecoderPieces) {
        if (&piece == &slot.DecoderPieces.front()) {
            options.first = piece.First;
            options.end = piece.End;
        } else {
            options.pieces.push_back({piece.Path, piece.First, piece.End});
        }
    }
    if (!slot.DecodedFile.empty())
        return slot.Decoder.decode(slot.DecoderCommand, slot.DecoderSource, nullptr, slot.DecodedFile, options);
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, kPipeBytes)) return GetLastError();
    // The parent keeps no end: the encoder sees the stream's end when the decoder closes its end.
    const OwnedHandle readEnd(read);
    const OwnedHandle writeEnd(write);
    if (const DWORD error = slot.Decoder.decode(slot.DecoderCommand, slot.DecoderSource, write, {}, options))
        return error;
    if (const DWORD error = startEncoder(slot, commandLine, read)) {
        slot.Decoder.end();
        return error;
    }
    return 0;
}

bool EncoderPool::allEnded(TNowEncoding& slot) {
    if (slot.Checking) {
        if (slot.SharedTicket) return sharedCheckEnded(slot);
        const bool answered = slot.Decoder.jobEnded();
        if (answered) watcher_.unwatch(slot.Decoder.answerSignal());
        return answered;
    }
    const bool decodes = slot.Decoder.hasJob();
    const bool decoded = !decodes || slot.Decoder.jobEnded();
    // An answered job's signal stays set: it is no longer watched.
    if (decodes && decoded) watcher_.unwatch(slot.Decoder.answerSignal());
    if (encoderRuns(slot)) return encoderEnded(slot) && decoded;
    // The decoder writes the encoder's WAV file: once it is done, the encoder starts.
    if (!decoded) return false;
    int32_t code = -1;
    if (!slot.Decoder.jobCode(code) || !DecodePasses(code) || stopping_) return true;
    if (const DWORD error = startEncoder(slot, slot.EncoderCommand, nullptr)) {
        lateStartError_[static_cast<size_t>(&slot - slots_.data())] = error;
        return true;
    }
    watcher_.watch(encoderSignal(slot), [this] { collectEnded(); });
    if (paused_) slot.Process.suspend();
    return false;
}

bool EncoderPool::active() const { return !startOrder_.empty(); }

int EncoderPool::runningCount() const { return static_cast<int>(startOrder_.size()); }

EncoderPool::StartResult EncoderPool::begin(const RunSettings& settings) {
    if (active() || busy_) return StartResult::Started;
    settings_ = settings;
    settings_.slots = std::clamp(settings_.slots, 1, kMaxSlots);
    stopping_ = false;
    halted_ = false;
    paused_ = false;
    sharedClock_ = SharedClock();
    // The host may ask the user something while it claims a job, and a process may end meanwhile.
    // With busy_ set, collectEnded only notes that in again_, and it is made up for below.
    busy_ = true;
    const ClaimResult first = fill();
    busy_ = false;
    // Nothing runs, so no process end will come and BatchEnded is not called; the return value
    // alone tells the caller.
    if (!active()) {
        halted_ = false;
        return first == ClaimResult::Refused ? StartResult::Refused : StartResult::NothingToDo;
    }
    // An end met while the claims' questions were open.
    if (again_) collectEnded();
    return StartResult::Started;
}

void EncoderPool::refreshLaunchSettings(const RunSettings& settings) {
    // The slot count stays as begin clamped it, so a running batch keeps its width.
    const int slots = settings_.slots;
    settings_ = settings;
    settings_.slots = slots;
}

ClaimResult EncoderPool::fill() {
    ClaimResult result = ClaimResult::Claimed;
    while (!stopping_ && !halted_ && runningCount() < settings_.slots) {
        TNowEncoding* free = nullptr;
        for (int index = 0; index < settings_.slots && !free; ++index)
            if (!isRunning(slot(index))) free = &slot(index);
        if (!free) break;
        std::string commandLine;
        result = host_->ClaimNextJob(*free, commandLine);
        if (result == ClaimResult::NoneLeft) break;
        if (result == ClaimResult::Refused) {
            halted_ = true;
            break;
        }
        if (const DWORD error = launch(*free, commandLine)) {
            free->OutHandle.close();
            if (free->SharedTicket) shared_.forget(free->SharedTicket);
            free->SharedTicket = 0;
            host_->LaunchFailed(*free, error);
            halted_ = true;
            result = ClaimResult::Refused;
            break;
        }
        free->StartTick = clock_();
        // Until its first progress tick the job has run for no time.
        free->NowTick = free->StartTick;
        free->ClockShareStart = sharedClock_.jobStarted(free->StartTick);
        startOrder_.push_back(static_cast<int>(free - slots_.data()));
        watchProcesses(*free);
        host_->JobStarted(*free);
        // A pause holds every encoder, a job started meanwhile too.
        if (paused_) {
            free->Process.suspend();
            free->Decoder.suspend();
        }
    }
    return result;
}

bool EncoderPool::collectEnded() {
    if (busy_ || holds_ > 0) {
        again_ = true;
        return false;
    }
    busy_ = true;
    bool handled = false;
    do {
        again_ = false;
        // Ends in the order the jobs started.
        const std::vector<int> order = startOrder_;
        for (int index : order) {
            TNowEncoding& running = slot(index);
            // 259 is also what a still running process reports, so the end is told by the handle.
            if (!abandoned_[static_cast<size_t>(index)] && !allEnded(running)) continue;
            finish(running);
            handled = true;
        }
        if (handled) settle();
    } while (again_);
    busy_ = false;
    return handled;
}

void EncoderPool::finish(TNowEncoding& running) {
    int32_t code = 0;
    const size_t index = static_cast<size_t>(&running - slots_.data());
    const int32_t stopped = static_cast<int32_t>(kStoppedByUser);
    EncoderOutcome outcome = EncoderOutcome::Stopped;
    if (abandoned_[index]) {
        code = stopped;
    } else if (const DWORD error = lateStartError_[index]) {
        code = static_cast<int32_t>(error);
        outcome = EncoderOutcome::Failed;
    } else if (running.Checking) {
        checkOutcome(running, outcome, code);
    } else if (encoderRuns(running)) {
        outcome = encoderOutcome(running, code);
        int32_t decoderCode = 0;
        if (running.Decoder.hasJob() && running.Decoder.jobCode(decoderCode)) {
            // A decoder that failed on the source says why, whatever its encoder did then.
            const bool decoderFailed =
                OutcomeOfPair(EncoderOutcome::Completed, decoderCode) == EncoderOutcome::SourceFailed;
            outcome = OutcomeOfPair(outcome, decoderCode);
            if (outcome == EncoderOutcome::SourceFailed && decoderFailed) code = decoderCode;
            if (decoderCode == static_cast<int32_t>(DecoderExit::Salvaged))
                running.SourceCutAt = running.Decoder.answerMessage();
        }
    } else {
        // Only the decoder ran: it failed, or a stop came before its encoder could start.
        if (!running.Decoder.jobCode(code)) code = -1;
        if (code == 0) code = stopped;
        outcome = OutcomeOfPair(OutcomeOfExitCode(code, false), code);
    }
    // An encoder that ended well: its MP3 is checked before the job completes.
    if (outcome == EncoderOutcome::Completed && !running.Checking && !running.CheckRequest.empty()) {
        if (stopping_) {
            // A stop that came as the encoder ended: the job is not completed unchecked.
            outcome = EncoderOutcome::Stopped;
            code = stopped;
        } else if (const DWORD error = startCheck(running)) {
            outcome = EncoderOutcome::Failed;
            code = static_cast<int32_t>(error);
        } else {
            return;
        }
    }
    running.Checking = false;
    lateStartError_[index] = 0;
    abandoned_[index] = false;
    // The processes are done with: their handles go before anything else can run.
    unwatchProcesses(running);
    encoderDone(running);
    if (running.SharedTicket) shared_.forget(running.SharedTicket);
    running.SharedTicket = 0;
    if (!shared_.awaiting()) watcher_.unwatch(shared_.answerSignal());
    running.Decoder.finishJob();
    // A decoder kept for the next job leaves a pause as it found it: that job's start suspends it anew.
    if (paused_ && running.Decoder.started()) running.Decoder.resume();
    startOrder_.erase(std::find(startOrder_.begin(), startOrder_.end(), static_cast<int>(&running - slots_.data())));
    // A stop asked just as the encoder ended by itself leaves its real code.
    if (outcome == EncoderOutcome::Stopped) stopping_ = true;
    if ((outcome == EncoderOutcome::Halted && !settings_.haltFailsJob) || outcome == EncoderOutcome::Failed)
        halted_ = true;
    running.ClockShareMs = sharedClock_.jobEnded(clock_(), running.ClockShareStart);
    host_->JobEnded(running, outcome, code);
}

DWORD EncoderPool::startCheck(TNowEncoding& slot) {
    // The encoder is done with; a decoder that did the job's decoding stays for the check.
    unwatchProcesses(slot);
    encoderDone(slot);
    if (slot.Decoder.hasJob()) slot.Decoder.finishJob();
    if (slot.SharedTicket && shared_.check(slot.CheckCommand, slot.SharedTicket, slot.CheckRequest) == 0) {
        slot.Checking = true;
        watchShared();
        host_->JobChecking(slot);
        return 0;
    }
    // A shared checker that cannot be started or told: the slot's own decoder checks.
    if (slot.SharedTicket) shared_.forget(slot.SharedTicket);
    slot.SharedTicket = 0;
    if (const DWORD error = slot.Decoder.check(slot.CheckCommand, slot.CheckRequest)) return error;
    slot.Checking = true;
    watcher_.watch(slot.Decoder.answerSignal(), [this] { collectEnded(); });
    if (paused_) slot.Decoder.suspend();
    host_->JobChecking(slot);
    return 0;
}

void EncoderPool::checkOutcome(TNowEncoding& slot, EncoderOutcome& outcome, int32_t& code) {
    int32_t answer = SourceDecoder::kEndedWithoutAnswer;
    std::string message;
    if (slot.SharedTicket) {
        if (shared_.answer(slot.SharedTicket, answer, message) != SharedChecker::Answer::Given)
            answer = SourceDecoder::kEndedWithoutAnswer;
    } else if (slot.Decoder.jobCode(answer)) {
        message = slot.Decoder.answerMessage();
    } else {
        answer = SourceDecoder::kEndedWithoutAnswer;
    }
    slot.CheckAnswer = answer == 0 ? message : std::string();
    if (answer == static_cast<int32_t>(kStoppedByUser)) {
        outcome = EncoderOutcome::Stopped;
        code = answer;
        return;
    }
    // Without "Check each MP3" the check only measures: its verdict fails no job.
    if (answer == 0 || !slot.CheckFailsJob) {
        outcome = EncoderOutcome::Completed;
        code = 0;
        return;
    }
    // The MP3 fails alone, as a source that cannot be decoded does; a decoder
    // that could not read it or ended without answering counts it as damaged.
    outcome = EncoderOutcome::SourceFailed;
    code = answer == static_cast<int32_t>(DecoderExit::TooShort) ? answer : static_cast<int32_t>(DecoderExit::Damaged);
}

void EncoderPool::settle() {
    if (!stopping_ && !halted_) fill();
    if (active()) return;
    endDecoders();
    const BatchEnd end = stopping_ ? BatchEnd::Stopped : halted_ ? BatchEnd::Halted : BatchEnd::Completed;
    stopping_ = false;
    halted_ = false;
    paused_ = false;
    host_->BatchEnded(end);
}

void EncoderPool::endDecoders() {
    for (TNowEncoding& slot : slots_) {
        slot.Decoder.end();
        slot.Server.end();
    }
    watcher_.unwatch(shared_.answerSignal());
    // Let go of a pause first, so that the checker reads the end of its requests.
    shared_.resume();
    shared_.end();
}

std::vector<SlotSnapshot> EncoderPool::snapshot() {
    std::vector<SlotSnapshot> running;
    for (int index : startOrder_) {
        TNowEncoding& job = slot(index);
        SlotSnapshot shot;
        shot.slot = &job;
        shot.index = index;
        shot.process = job.Process.process();
        // A shared check's work is the shared checker's.
        shot.decoder = job.Decoder.hasJob()                  ? job.Decoder.process()
                       : job.Checking && job.SharedTicket ? shared_.process()
                                                            : nullptr;
        LARGE_INTEGER size{};
        if (job.OutHandle && GetFileSizeEx(job.OutHandle.get(), &size)) shot.outputBytes = size.QuadPart;
        running.push_back(shot);
    }
    return running;
}

void EncoderPool::stopAll() {
    stopping_ = true;
    shared_.stop(static_cast<int32_t>(kStoppedByUser));
    for (int index : startOrder_) {
        slot(index).Process.terminate(kStoppedByUser);
        slot(index).Decoder.terminate(kStoppedByUser);
    }
}

void EncoderPool::abandon(TNowEncoding& running) {
    running.Process.terminate(kStoppedByUser);
    running.Decoder.terminate(kStoppedByUser);
    abandoned_[static_cast<size_t>(&running - slots_.data())] = true;
}

void EncoderPool::pauseAll() {
    paused_ = true;
    sharedClock_.pause(clock_());
    shared_.suspend();
    for (int index : startOrder_) {
        slot(index).Process.suspend();
        slot(index).Decoder.suspend();
    }
}

void EncoderPool::resumeAll(uint32_t pausedMs) {
    paused_ = false;
    sharedClock_.resume(clock_());
    shared_.resume();
    for (int index : startOrder_) {
        slot(index).Process.resume();
        slot(index).Decoder.resume();
        slot(index).StartTick += pausedMs;
    }
}
