#pragma once
// A slot's staying encoder: the LAME that ships beside the program, in its
// serve mode, started with the slot's first job and kept for the following
// ones, so that a short file does not pay a process start and LAME's own
// start-up for every job. Each job is its one-shot command line, handed as
// one line of arguments through a duplex pipe that is the encoder's standard
// input and output; a decoder's stream reaches it as a pipe handle put into
// its process ("*N" in place of "-"). It answers with the frame counter's
// lines, its error lines and, at the job's end, the exit code the one-shot
// run would end with (the protocol: serve() in LAME's patched front end).
//
// An encoder is kept after every job it answered, failed ones too (each job
// runs LAME's front end afresh), but for the code -1: LAME's for an input it
// cannot read, and the end line of an internal error of its library, after
// which the process ends. One that ends without answering (it broke,
// or Stop or the hung-encoder watch ended it) is closed, and the slot's next
// job starts a fresh one. Its process is the slot's encoder process, kept
// open from job to job (inside the encoder job object, its main thread
// suspended by a pause), so it never outlives the program.

#include <windows.h>

#include <cstdint>
#include <string>

#include "engine/encoder_process.h"
#include "utils/owned_handle.h"

class ServingEncoder {
public:
    // The switch that starts LAME in its serve mode.
    static constexpr const char* kServeSwitch = "--serve";

    // process: where the encoder's process is kept.
    explicit ServingEncoder(EncoderProcess& process) : process_(process) {}
    ServingEncoder(const ServingEncoder&) = delete;
    ServingEncoder& operator=(const ServingEncoder&) = delete;

    // Hands the encoder one job, starting it with serveCommand first when
    // none runs: commandLine is the job's one-shot command line (its program
    // left out); input, the read end of a decoder's pipe that it reads in
    // place of its standard input ("-"; the encoder gets a copy of its own,
    // the caller closes the one it has), or null. 0, or the system's error
    // code (the job was not handed over).
    DWORD encode(const std::string& serveCommand, const std::string& commandLine, HANDLE input);

    // A job was handed over and has not been finished with (finishJob).
    bool hasJob() const { return state_ != State::Idle; }
    // Signalled when answers have come or the encoder has gone; to be
    // watched only while the job is not ended (it stays signalled then).
    HANDLE answerSignal() const { return answerRead_.hEvent; }
    // Reads the answers that have come; true once the job's end line has
    // come or the encoder has ended without it.
    bool jobEnded();
    // The job has ended with its end line (else the encoder went without one).
    bool answered() const { return state_ == State::Answered; }
    // The job's exit code once it has ended: its end line's, or the exit code
    // of an encoder that went without one (kStoppedByUser when it was ended so).
    bool jobCode(int32_t& code);
    // The job is done with: an encoder that answered it waits for the next
    // job, any other is ended and closed.
    void finishJob();
    // An encoder runs, at work or waiting for its next job.
    bool alive() const { return static_cast<bool>(channel_); }
    // Ends the encoder (the end of its jobs tells it to go) and closes its handles.
    void end();

    // The job's line of arguments for the serve mode: commandLine's
    // arguments after the program, each written again as a command line
    // writes it, with "-" given as the handle's "*N" when it is not null.
    static std::string JobLine(const std::string& commandLine, HANDLE input);

private:
    enum class State { Idle, Encoding, Answered, Gone };

    DWORD startServing(const std::string& serveCommand);
    // Reads the answers as far as they have come; true once the end line is there.
    bool readAnswers();
    bool queueRead();

    EncoderProcess& process_;
    OwnedHandle channel_;  // the program's end of the duplex pipe (overlapped)
    OwnedHandle answerEvent_;
    OVERLAPPED answerRead_{};
    char readBytes_[4096]{};
    std::string pending_;  // an answer line not yet whole
    State state_ = State::Idle;
    int32_t code_ = 0;
};
