/*
 * Gives a child decoder one job at a time and turns its answer line, or its death, into an exit
 * code. decode() and check() start the child if needed and pass their line to hand(), which queues
 * the read and sends; state_ then goes from Decoding to Answered or Gone as jobEnded() polls, and
 * finishJob() returns it to Idle, keeping or closing the child. follow() only sends a line and
 * leaves state_ alone.
 */
#include "engine/source_decoder.h"

#include <cstdlib>

#include "utils/utf8.h"
#include "engine/encoder_pool.h"
#include "engine/serving_channel.h"

std::string DecodeOptionFields(const DecodeOptions& options) {
    // The encoders take one or two channels: more are mixed down to stereo.
    std::string fields = "\tstereo";
    if (options.sixteenBits) fields += "\t16";
    if (options.salvage) fields += "\tsalvage";
    // Writes FIRST:END, with END empty when absent: 100 without an end gives "100:".
    const auto range = [](uint64_t first, const std::optional<uint64_t>& end) {
        return std::to_string(first) + ':' + (end ? std::to_string(*end) : std::string());
    };
    // An end given alone counts from frame 0, so an end of 500 gives "range=0:500".
    if (options.first || options.end) fields += "\trange=" + range(options.first.value_or(0), options.end);
    // The path comes last, after both numbers, so a colon of its own, as in "C:\b.wav", follows
    // the two separators.
    for (const DecodeOptions::Piece& piece : options.pieces)
        fields += "\tpiece=" + range(piece.first, piece.end) + ':' + piece.path;
    return fields;
}

DWORD SourceDecoder::startServing(const std::string& commandLine) {
    // Clears away what an ended decoder left, its channel and process handle, before a new one
    // takes their place. The event is made once and reused across restarts.
    end();
    if (!answerEvent_) {
        answerEvent_ = OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!answerEvent_) return GetLastError();
    }
    return StartServing(*this, commandLine, channel_);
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
        // A handle's value means something only inside its own process, so the copy is made in the
        // decoder's, which must therefore be running by now. A copy with the value 420 is sent as
        // "*420".
        if (!DuplicateHandle(GetCurrentProcess(), pipe, process(), &given, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return GetLastError();
        request += '*';
        request += std::to_string(reinterpret_cast<uintptr_t>(given));
    } else {
        request += outputFile;
    }
    return hand(request + DecodeOptionFields(options));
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
    // No read is queued, since no answer comes to this line; the next hand() queues one.
    if (send(request + '\n')) return 0;
    const DWORD error = GetLastError();
    // Ended explicitly, because end() terminates only a decoder whose state is Decoding.
    terminate(kStoppedByUser);
    end();
    return error ? error : ERROR_BROKEN_PIPE;
}

std::string SourceDecoder::answerMessage() const {
    const size_t tab = answer_.find('\t');
    // An answer of a bare code has no message. From "12", tab, "bad frame" and a line end, the
    // result is "bad frame".
    if (tab == std::string::npos) return {};
    const size_t end = answer_.find_first_of("\r\n", tab + 1);
    return answer_.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);
}

DWORD SourceDecoder::hand(const std::string& line) {
    const std::string request = line + '\n';
    answer_.clear();
    // answer_ is emptied first, or the line end of the previous answer would pass for this job's.
    if (!queueRead() || !send(request)) {
        const DWORD error = GetLastError();
        // A decoder that cannot be reached is of no more use: the next job starts another.
        terminate(kStoppedByUser);
        end();
        // A short write may leave no error code, and 0 would tell the caller that the job was
        // handed over.
        return error ? error : ERROR_BROKEN_PIPE;
    }
    state_ = State::Decoding;
    return 0;
}

bool SourceDecoder::send(const std::string& line) { return SendServingLine(channel_.get(), line); }

bool SourceDecoder::queueRead() {
    return QueueServingRead(channel_.get(), answerEvent_.get(), answerRead_, readBytes_, sizeof readBytes_);
}

bool SourceDecoder::readAnswer() {
    DWORD got = 0;
    while (GetOverlappedResult(channel_.get(), &answerRead_, &got, FALSE)) {
        answer_.append(readBytes_, got);
        // An answer may come in pieces, so its code is parsed only once the line end is there. No
        // further read is queued then: the next job's hand() does that.
        if (answer_.find('\n') != std::string::npos) return true;
        if (!queueRead()) return false;
    }
    return false;
}

bool SourceDecoder::jobEnded() {
    // Once ended, the result stays as stored until finishJob(), so repeated calls do not read the
    // pipe again.
    if (state_ == State::Answered || state_ == State::Gone) return true;
    if (state_ != State::Decoding) return false;
    if (readAnswer()) {
        code_ = std::atoi(answer_.c_str());
        state_ = State::Answered;
        return true;
    }
    // The last error is still that of the failed read, and tells an answer not yet come from a
    // broken pipe.
    if (!ServingChildEnded(*this, channel_.get(), GetLastError())) return false;
    int32_t code = kEndedWithoutAnswer;
    if (!exitCode(code)) code = kEndedWithoutAnswer;
    // A decoder may exit with Done or OutputFailed without having answered; both become -1 here,
    // while other exit codes are kept.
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
    // Set before end(), so that a decoder which answered with a failure is not terminated but sees
    // its channel close.
    state_ = State::Idle;
    if (!done) end();
}

void SourceDecoder::end() {
    // One still at work (a batch that stops) is ended; an idle one reads the end of its requests and goes.
    if (state_ == State::Decoding) terminate(kStoppedByUser);
    state_ = State::Idle;
    // A read still queued would write into this object's buffer, so it is cancelled before the
    // channel closes.
    if (channel_) CancelIo(channel_.get());
    channel_.close();
    close();
}
