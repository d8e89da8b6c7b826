#pragma once
// A slot's decoder of compressed sources: one sourcedec.exe in its serve mode
// (decoder/decode_main.cpp), started with the slot's first compressed source
// and kept for the following ones, so that a job costs one process start
// (its encoder's), not two. It gets each job as one line through a duplex
// pipe that is its standard input and output (the source, and the file or
// the handle of the pipe to the encoder to write into) and answers each with
// the exit code a one-shot decoder would end with.
//
// A decoder is kept only after a job it has done: one that failed a source,
// died or was ended (Stop, the hung-encoder watch) is ended and closed, and
// the slot's next compressed source starts a fresh one. It is the encoder's
// kind of child process (EncoderProcess: inside the encoder job object, its
// main thread suspended by a pause), so it never outlives the program.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/encoder_process.h"
#include "utils/owned_handle.h"

// What a decode is asked for besides its source and its output: the
// request's option fields (decoder/decode_main.cpp).
struct DecodeOptions {
    bool sixteenBits = false;  // a WAV or AIFF source is written as 16 bits ("16"; BladeEnc reads no other)
    bool salvage = false;      // a damaged lossy source is decoded as far as it plays ("salvage")
    // The source's sample frames written, [first, end) ("range=FIRST:END"):
    // neither given, all of them; without end, to the stream's end.
    std::optional<uint64_t> first, end;
    // Further sources whose frames follow, in order ("piece=FIRST:END:PATH"):
    // a CD track that goes on into the next file of its image.
    struct Piece {
        std::string path;
        uint64_t first = 0;
        std::optional<uint64_t> end;  // absent: to that stream's end
    };
    std::vector<Piece> pieces;
};

// The option fields of a decode request, each after its tab: "stereo"
// always (the encoders take one or two channels: more are mixed down), then
// "16", "salvage", "range=FIRST:END" and each "piece=FIRST:END:PATH" as the
// options ask (an absent end is left empty).
std::string DecodeOptionFields(const DecodeOptions& options);

class SourceDecoder : public EncoderProcess {
public:
    // The switch that starts the decoder program in its serve mode.
    static constexpr const char* kServeSwitch = "--serve";

    SourceDecoder() = default;

    // Hands the decoder one job, starting it with commandLine first when none
    // runs: source decoded into the pipe's write end (the decoder gets a copy
    // of its own; the caller closes the one it has) when pipe is given, else
    // into the file outputFile, more than two channels mixed down to stereo
    // for the encoder, with the options. 0, or the system's error code (the
    // job was not handed over).
    DWORD decode(const std::string& commandLine, const std::string& source, HANDLE pipe,
                 const std::string& outputFile, const DecodeOptions& options = {});

    // Hands the decoder a check request (a line of its serve mode, without
    // its end of line), starting it with commandLine first when none runs.
    // 0, or the system's error code. Its answer comes as a decode's does.
    DWORD check(const std::string& commandLine, const std::string& request);
    // Tells the decoder of the MP3 that the job's encoder is about to write
    // (a follow request, without its end of line), starting it with
    // commandLine first when none runs; no answer comes. Handed before the
    // job's decoding, so that the decoder reads it first. 0, or the system's
    // error code (the check after the encoder then has the whole file to do).
    DWORD follow(const std::string& commandLine, const std::string& request);
    // The message of the job's answer (after its code), once it has ended.
    std::string answerMessage() const;

    // A job was handed over and has not been finished with (finishJob).
    bool hasJob() const { return state_ != State::Idle; }
    // Signalled once the job is answered or the decoder has gone; to be
    // watched only while the job is not ended (it stays signalled then).
    HANDLE answerSignal() const { return answerRead_.hEvent; }
    // True once the job is answered or the decoder has ended without an answer.
    bool jobEnded();
    // The job's exit code once it has ended: the answer's; for a decoder that
    // ended without answering, its own exit code (kStoppedByUser when it was
    // ended so), never one that would pass the job (0, 5): a cut stream
    // must not reach the encoder as whole.
    bool jobCode(int32_t& code);
    // The job is done with: a decoder that has done it waits for the next
    // job, any other is ended and closed.
    void finishJob();
    // Ends the decoder (the end of its requests tells it to go) and closes its handles.
    void end();

    // The exit code of a decoder that ended without answering, in place of one that would pass its job.
    static constexpr int32_t kEndedWithoutAnswer = -1;

private:
    enum class State { Idle, Decoding, Answered, Gone };

    DWORD startServing(const std::string& commandLine);
    // Sends a request line and awaits its answer; 0, or the system's error code.
    DWORD hand(const std::string& request);
    bool send(const std::string& line);
    // Reads the answer's line as far as it has come; true when it is whole.
    bool readAnswer();
    bool queueRead();

    OwnedHandle channel_;  // the program's end of the duplex pipe (overlapped)
    OwnedHandle answerEvent_;
    OVERLAPPED answerRead_{};
    char readBytes_[512]{};
    std::string answer_;   // the answer's bytes read so far
    State state_ = State::Idle;
    int32_t code_ = 0;
};
