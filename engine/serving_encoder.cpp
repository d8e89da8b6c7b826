#include "engine/serving_encoder.h"

#include <cstdlib>

#include "app/command_line.h"
#include "engine/encoder_pool.h"
#include "engine/serving_channel.h"

std::string ServingEncoder::JobLine(const std::string& commandLine, HANDLE input) {
    const std::vector<std::string> args = SplitCommandLine(commandLine);
    std::string line;
    for (size_t i = 1; i < args.size(); ++i) {
        if (!line.empty()) line += ' ';
        line += input && args[i] == "-" ? '*' + std::to_string(reinterpret_cast<uintptr_t>(input))
                                        : QuotedArgument(args[i]);
    }
    return line;
}

DWORD ServingEncoder::startServing(const std::string& serveCommand) {
    end();
    if (!answerEvent_) {
        answerEvent_ = OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!answerEvent_) return GetLastError();
    }
    return StartServing(process_, serveCommand, channel_);
}

DWORD ServingEncoder::encode(const std::string& serveCommand, const std::string& commandLine, HANDLE input) {
    if (!process_.started() || process_.ended() || !channel_) {
        if (const DWORD error = startServing(serveCommand)) return error;
    }
    HANDLE given = nullptr;
    if (input && !DuplicateHandle(GetCurrentProcess(), input, process_.process(), &given, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return GetLastError();
    pending_.clear();
    if (!queueRead() || !SendServingLine(channel_.get(), JobLine(commandLine, given) + '\n')) {
        const DWORD error = GetLastError();
        // An encoder that cannot be reached is of no more use: the next job starts another.
        process_.terminate(kStoppedByUser);
        end();
        return error ? error : ERROR_BROKEN_PIPE;
    }
    state_ = State::Encoding;
    return 0;
}

bool ServingEncoder::queueRead() {
    return QueueServingRead(channel_.get(), answerEvent_.get(), answerRead_, readBytes_, sizeof readBytes_);
}

bool ServingEncoder::readAnswers() {
    DWORD got = 0;
    while (GetOverlappedResult(channel_.get(), &answerRead_, &got, FALSE)) {
        pending_.append(readBytes_, got);
        // The frame counter's and the error lines go by; the end line ends the job.
        for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
            if (pending_[0] != '=') continue;
            code_ = static_cast<int32_t>(std::strtoll(pending_.c_str() + 1, nullptr, 10));
            pending_.clear();
            return true;
        }
        if (!queueRead()) return false;
    }
    return false;
}

bool ServingEncoder::jobEnded() {
    if (state_ == State::Answered || state_ == State::Gone) return true;
    if (state_ != State::Encoding) return false;
    if (readAnswers()) {
        state_ = State::Answered;
        return true;
    }
    if (!ServingChildEnded(process_, channel_.get(), GetLastError())) return false;
    if (!process_.exitCode(code_)) code_ = -1;
    state_ = State::Gone;
    return true;
}

bool ServingEncoder::jobCode(int32_t& code) {
    if (!jobEnded()) return false;
    code = code_;
    return true;
}

void ServingEncoder::finishJob() {
    if (state_ == State::Idle) return;
    // -1 is also the end line of an internal error of LAME's library, after which the process ends:
    // such an encoder is let go (the end of its jobs) rather than handed a job it may not take.
    const bool kept = state_ == State::Answered && code_ != -1;
    state_ = State::Idle;
    if (!kept) end();
}

void ServingEncoder::end() {
    // One still at work (a batch that stops) is ended; an idle one reads the end of its jobs and goes.
    if (state_ == State::Encoding) process_.terminate(kStoppedByUser);
    state_ = State::Idle;
    if (!channel_) return;
    CancelIo(channel_.get());
    channel_.close();
    process_.close();
}
