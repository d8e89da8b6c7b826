/*
 * Keeps one child process that serves the checks of several tickets over a single duplex pipe. A
 * request goes out through send(), which starts the child when none is usable; collect() later
 * cuts the bytes that came back into lines, and take() files each under its ticket in checks_,
 * where answer() finds it. One read stays queued while the channel is open, so the event can
 * signal. Every way down passes through gone(), which settles the checks still waiting before it
 * closes the handles.
 */
#include "engine/shared_checker.h"

#include <cstdlib>

#include "engine/serving_channel.h"
#include "engine/source_decoder.h"

namespace {

// The tag of a ticket's lines.
std::string TagOf(SharedChecker::Ticket ticket) { return '?' + std::to_string(ticket) + '\t'; }

}  // namespace

DWORD SharedChecker::send(const std::string& commandLine, Ticket ticket, const std::string& request) {
    if (!process_.started() || process_.ended() || !channel_) {
        // Checks still waiting on an ended child become Lost here; the new child has never heard
        // of them.
        end();
        if (!answerEvent_) {
            answerEvent_ = OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
            if (!answerEvent_) return GetLastError();
        }
        if (const DWORD error = StartServing(process_, commandLine, channel_)) return error;
        pending_.clear();
        if (!queueRead()) {
            const DWORD error = GetLastError();
            end();
            return error ? error : ERROR_BROKEN_PIPE;
        }
        // A child started during a pause is held at once; the request below still goes into the
        // pipe's buffer.
        if (suspended_) process_.suspend();
    }
    if (SendServingLine(channel_.get(), TagOf(ticket) + request + '\n')) return 0;
    // Taken before the cleanup, whose own system calls may overwrite it.
    const DWORD error = GetLastError();
    // A checker that cannot be reached is of no more use: its checks are lost and the next request starts another.
    process_.terminate(static_cast<uint32_t>(SourceDecoder::kEndedWithoutAnswer));
    gone();
    return error ? error : ERROR_BROKEN_PIPE;
}

DWORD SharedChecker::follow(const std::string& commandLine, Ticket ticket, const std::string& request) {
    return send(commandLine, ticket, request);
}

DWORD SharedChecker::check(const std::string& commandLine, Ticket ticket, const std::string& request) {
    if (const DWORD error = send(commandLine, ticket, request)) return error;
    // Entered only after the send succeeded: a failing send runs gone(), which would turn this new
    // entry Lost.
    checks_[ticket] = Check{};
    return 0;
}

// A ticket that was only followed has no entry in checks_, so it counts as unanswered and the
// child is told, for ticket 7, "?7", a tab and "?forget".
void SharedChecker::forget(Ticket ticket) {
    const auto check = checks_.find(ticket);
    // An answered check has ended its follow already.
    const bool answered = check != checks_.end() && check->second.answer == Answer::Given;
    if (check != checks_.end()) checks_.erase(check);
    if (!answered && channel_ && !process_.ended()) SendServingLine(channel_.get(), TagOf(ticket) + "?forget\n");
}

bool SharedChecker::queueRead() {
    return QueueServingRead(channel_.get(), answerEvent_.get(), answerRead_, readBytes_, sizeof readBytes_);
}

void SharedChecker::collect() {
    if (!channel_) return;
    DWORD got = 0;
    while (GetOverlappedResult(channel_.get(), &answerRead_, &got, FALSE)) {
        pending_.append(readBytes_, got);
        for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            take(pending_.substr(0, end));
            pending_.erase(0, end + 1);
        }
        if (!queueRead()) break;
    }
    const DWORD error = GetLastError();
    // Nothing more has come and the child still runs: the queued read stays in place for the next
    // signal.
    if (error == ERROR_IO_INCOMPLETE && !process_.ended()) return;
    // The pipe broke: the checker has gone, or is going.
    gone();
}

void SharedChecker::take(const std::string& line) {
    // "?ID <tab> CODE <tab> MESSAGE"; a forgotten ticket's answer is let go.
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] != '?' || tab == std::string::npos) return;
    const auto check = checks_.find(std::strtoull(line.c_str() + 1, nullptr, 10));
    // Only a waiting check takes an answer, so a second line for the same ticket changes nothing.
    if (check == checks_.end() || check->second.answer != Answer::Waiting) return;
    const std::string answer = line.substr(tab + 1);
    const size_t messageAt = answer.find('\t');
    std::string message = messageAt == std::string::npos ? std::string() : answer.substr(messageAt + 1);
    if (!message.empty() && message.back() == '\r') message.pop_back();
    // For "?7", tab, "12", tab, "bad frame", ticket 7 gets code 12 and the message "bad frame";
    // both number parses stop at the tab.
    check->second = Check{Answer::Given, std::atoi(answer.c_str()), std::move(message)};
}

SharedChecker::Answer SharedChecker::answer(Ticket ticket, int32_t& code, std::string& message) const {
    const auto check = checks_.find(ticket);
    // An unknown or forgotten ticket reads as Lost, with code and message left untouched.
    if (check == checks_.end()) return Answer::Lost;
    code = check->second.code;
    message = check->second.message;
    return check->second.answer;
}

bool SharedChecker::awaiting() const {
    for (const auto& [ticket, check] : checks_)
        if (check.answer == Answer::Waiting) return true;
    return false;
}

void SharedChecker::suspend() {
    suspended_ = true;
    if (process_.started()) process_.suspend();
}

void SharedChecker::resume() {
    if (suspended_ && process_.started()) process_.resume();
    suspended_ = false;
}

void SharedChecker::stop(int32_t stoppedCode) {
    // Answers are filled in before end(), which would otherwise mark these checks Lost.
    for (auto& [ticket, check] : checks_)
        if (check.answer == Answer::Waiting) check = Check{Answer::Given, stoppedCode, {}};
    process_.terminate(static_cast<uint32_t>(stoppedCode));
    end();
}

void SharedChecker::gone() {
    for (auto& [ticket, check] : checks_)
        if (check.answer == Answer::Waiting) check.answer = Answer::Lost;
    // A held checker would never read the end of its requests.
    if (suspended_) process_.terminate(static_cast<uint32_t>(SourceDecoder::kEndedWithoutAnswer));
    // The queued read writes into members of this object, so it is cancelled before its channel
    // closes. CancelIo reaches only requests issued by the calling thread.
    if (channel_) CancelIo(channel_.get());
    channel_.close();
    process_.close();
    pending_.clear();
}

void SharedChecker::end() { gone(); }
