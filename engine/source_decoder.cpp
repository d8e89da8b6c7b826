#include "engine/source_decoder.h"

#include <cstdlib>

#include "utils/utf8.h"
#include "engine/encoder_pool.h"

namespace {

// Each decoder's pipe has a name of its own: the program's id and a count
// (every decoder is started from the one thread).
std::wstring NewChannelName() {
    static unsigned count = 0;
    return L"\\\\.\\pipe\\sourcedec-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
}

// Room for a request with two of the longest paths, so that handing one over never waits.
constexpr DWORD kChannelBytes = 256 * 1024;

}  // namespace

DWORD StartServingDecoder(EncoderProcess& decoder, const std::string& commandLine, OwnedHandle& channel) {
    const std::wstring name = NewChannelName();
    const DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE;
    OwnedHandle programEnd(CreateNamedPipeW(name.c_str(), openMode, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1,
                                            kChannelBytes, kChannelBytes, 0, nullptr));
    if (!programEnd) return GetLastError();
    // The decoder's end: its standard input and output, its only handle on the pipe.
    const OwnedHandle decoderEnd(
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!decoderEnd) return GetLastError();
    if (const DWORD error = decoder.start(commandLine, DETACHED_PROCESS, decoderEnd.get(), decoderEnd.get()))
        return error;
    channel = std::move(programEnd);
    return 0;
}

bool SendDecoderLine(HANDLE channel, const std::string& line) {
    OVERLAPPED write{};
    const OwnedHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    write.hEvent = done.get();
    DWORD written = 0;
    if (WriteFile(channel, line.data(), static_cast<DWORD>(line.size()), &written, &write))
        return written == line.size();
    if (GetLastError() != ERROR_IO_PENDING) return false;
    // The pipe's buffer takes the whole line: this returns at once.
    return GetOverlappedResult(channel, &write, &written, TRUE) && written == line.size();
}

bool QueueDecoderRead(HANDLE channel, HANDLE done, OVERLAPPED& read, char* into, DWORD size) {
    read = OVERLAPPED{};
    read.hEvent = done;
    ResetEvent(done);
    if (ReadFile(channel, into, size, nullptr, &read)) return true;
    return GetLastError() == ERROR_IO_PENDING;
}

DWORD SourceDecoder::startServing(const std::string& commandLine) {
    end();
    if (!answerEvent_) {
        answerEvent_ = OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!answerEvent_) return GetLastError();
    }
    return StartServingDecoder(*this, commandLine, channel_);
}

DWORD SourceDecoder::decode(const std::string& commandLine, const std::string& source, HANDLE pipe,
                            const std::string& outputFile, const DecodeOptions& options) {
    if (!started() || ended() || !channel_) {
        if (const DWORD error = startServing(commandLine)) return error;
    }
    // The request: the source, and the file or the handle that the decoder now has ("*" and its value).
    std::string request = source + '\t';
    if (pipe) {
        HANDLE given = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), pipe, process(), &given, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return GetLastError();
        request += '*';
        request += std::to_string(reinterpret_cast<uintptr_t>(given));
    } else {
        request += outputFile;
    }
    // The encoders take one or two channels: more are mixed down to stereo.
    request += "\tstereo";
    if (options.sixteenBits) request += "\t16";
    if (options.salvage) request += "\tsalvage";
    return hand(request);
}

DWORD SourceDecoder::check(const std::string& commandLine, const std::string& request) {
    if (!started() || ended() || !channel_) {
        if (const DWORD error = startServing(commandLine)) return error;
    }
    return hand(request);
}

DWORD SourceDecoder::follow(const std::string& commandLine, const std::string& request) {
    if (!started() || ended() || !channel_) {
        if (const DWORD error = startServing(commandLine)) return error;
    }
    if (send(request + '\n')) return 0;
    const DWORD error = GetLastError();
    terminate(kStoppedByUser);
    end();
    return error ? error : ERROR_BROKEN_PIPE;
}

std::string SourceDecoder::answerMessage() const {
    const size_t tab = answer_.find('\t');
    if (tab == std::string::npos) return {};
    const size_t end = answer_.find_first_of("\r\n", tab + 1);
    return answer_.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);
}

DWORD SourceDecoder::hand(const std::string& line) {
    const std::string request = line + '\n';
    answer_.clear();
    if (!queueRead() || !send(request)) {
        const DWORD error = GetLastError();
        // A decoder that cannot be reached is of no more use: the next job starts another.
        terminate(kStoppedByUser);
        end();
        return error ? error : ERROR_BROKEN_PIPE;
    }
    state_ = State::Decoding;
    return 0;
}

bool SourceDecoder::send(const std::string& line) { return SendDecoderLine(channel_.get(), line); }

bool SourceDecoder::queueRead() {
    return QueueDecoderRead(channel_.get(), answerEvent_.get(), answerRead_, readBytes_, sizeof readBytes_);
}

bool SourceDecoder::readAnswer() {
    DWORD got = 0;
    while (GetOverlappedResult(channel_.get(), &answerRead_, &got, FALSE)) {
        answer_.append(readBytes_, got);
        if (answer_.find('\n') != std::string::npos) return true;
        if (!queueRead()) return false;
    }
    return false;
}

bool SourceDecoder::jobEnded() {
    if (state_ == State::Answered || state_ == State::Gone) return true;
    if (state_ != State::Decoding) return false;
    if (readAnswer()) {
        code_ = std::atoi(answer_.c_str());
        state_ = State::Answered;
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_IO_INCOMPLETE && !ended()) return false;
    // The pipe broke: the decoder is ending and closed its handles first.
    // Its process is signalled a moment later; its exit code tells how it ended.
    if (error != ERROR_IO_INCOMPLETE) WaitForSingleObject(process(), 1000);
    if (!ended()) return false;
    CancelIo(channel_.get());
    int32_t code = kEndedWithoutAnswer;
    if (!exitCode(code)) code = kEndedWithoutAnswer;
    code_ = code == static_cast<int32_t>(DecoderExit::Done) || code == static_cast<int32_t>(DecoderExit::OutputFailed)
                ? kEndedWithoutAnswer
                : code;
    state_ = State::Gone;
    return true;
}

bool SourceDecoder::jobCode(int32_t& code) {
    if (!jobEnded()) return false;
    code = code_;
    return true;
}

void SourceDecoder::finishJob() {
    // A check that the MP3 failed was done well too, and so was a damaged source salvaged.
    const bool done = state_ == State::Answered && (DecodePasses(code_) ||
                                                    code_ == static_cast<int32_t>(DecoderExit::Damaged) ||
                                                    code_ == static_cast<int32_t>(DecoderExit::TooShort));
    state_ = State::Idle;
    if (!done) end();
}

void SourceDecoder::end() {
    // One still at work (a batch that stops) is ended; an idle one reads the end of its requests and goes.
    if (state_ == State::Decoding) terminate(kStoppedByUser);
    state_ = State::Idle;
    if (channel_) CancelIo(channel_.get());
    channel_.close();
    close();
}
