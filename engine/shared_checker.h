#pragma once
// The one checker of the slots whose jobs need no decoder of their own (WAV
// and AIFF sources): a single sourcedec.exe in its serve mode that follows
// and checks the MP3s of several slots at once, so that a batch of such
// sources starts one decoder, not one per slot. Each job has a ticket; its
// follow and check go to the checker tagged with it ("?ID" in
// decoder/decode_main.cpp) and its answer comes back tagged so.
//
// A checker that dies leaves every check it had unanswered "lost", never
// failed: the pool has each of them done again by the slot's own decoder, so
// that an MP3 that breaks the decoder is still told from one that was only
// beside it. The next job's requests start a fresh checker. It is the
// encoder's kind of child process (inside the encoder job object, its main
// thread, which answers, suspended by a pause).

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine/encoder_process.h"
#include "utils/owned_handle.h"

class SharedChecker {
public:
    using Ticket = uint64_t;
    enum class Answer { Waiting, Given, Lost };

    SharedChecker() = default;
    SharedChecker(const SharedChecker&) = delete;
    SharedChecker& operator=(const SharedChecker&) = delete;
    ~SharedChecker() { end(); }

    // A ticket for a new job (never 0).
    Ticket newTicket() { return ++lastTicket_; }
    // Tells the checker of the MP3 the ticket's encoder is about to write (a
    // follow request without its end of line), starting the checker with
    // commandLine first when none runs. 0, or the system's error code.
    DWORD follow(const std::string& commandLine, Ticket ticket, const std::string& request);
    // Asks for the ticket's check (a check request); its answer is then awaited.
    DWORD check(const std::string& commandLine, Ticket ticket, const std::string& request);
    // The ticket is done with: its answer is no longer awaited, its follow is given up.
    void forget(Ticket ticket);

    // Reads the answers that have come; a checker that has gone leaves its awaited checks Lost.
    void collect();
    // The ticket's check as collected: its code and message once Given.
    Answer answer(Ticket ticket, int32_t& code, std::string& message) const;
    // A check is awaited (the answer signal is worth watching).
    bool awaiting() const;
    // Signalled when answer bytes come or the checker goes.
    HANDLE answerSignal() const { return answerEvent_.get(); }
    // The checker's process handle; null when none runs.
    HANDLE process() const { return process_.process(); }

    // A pause holds the checker (one that starts during it too).
    void suspend();
    void resume();
    // A batch's stop: every awaited check ends as stopped (kStoppedByUser) and the checker with them.
    void stop(int32_t stoppedCode);
    // Ends the checker (the end of its requests tells it to go); every awaited check is Lost.
    void end();

private:
    struct Check {
        Answer answer = Answer::Waiting;
        int32_t code = 0;
        std::string message;
    };
    DWORD send(const std::string& commandLine, Ticket ticket, const std::string& request);
    bool queueRead();
    void take(const std::string& line);
    void gone();

    EncoderProcess process_;
    OwnedHandle channel_;  // the program's end of the duplex pipe (overlapped)
    OwnedHandle answerEvent_;
    OVERLAPPED answerRead_{};
    char readBytes_[4096]{};
    std::string pending_;  // answer bytes after the last whole line
    std::map<Ticket, Check> checks_;
    Ticket lastTicket_ = 0;
    bool suspended_ = false;
};
