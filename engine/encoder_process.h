#pragma once
// The encoder's (or the decoder's) child process: the one owner of its
// process and thread handles. The thread handle is kept because pausing suspends the encoder's
// main thread.

#include <windows.h>

#include <cstdint>
#include <string>

#include "utils/owned_handle.h"

class EncoderProcess {
public:
    EncoderProcess() = default;
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // Starts the command line with the given creation flags: no window shown
    // but minimized, no standard handles, the program's own environment and
    // current directory. Returns 0, or the system error code when the process
    // could not be created. Handles of an earlier run are closed first.
    // The process runs inside the program's encoder job (EncoderJob), so it
    // never outlives the program. A start that fails for a passing reason
    // (IsPassingStartError) is tried again, up to kStartAttempts in all.
    // input, output: a pipe's ends that become the process's standard input
    // or output (inherited by it alone); null for none.
    DWORD start(const std::string& commandLine, DWORD creationFlags, HANDLE input = nullptr, HANDLE output = nullptr);

    // Whether a failed process creation may succeed when tried again: the new
    // process ended while it was being set up (seen about once in a thousand
    // starts under Wine, when many processes start at once), or the system
    // was short of memory or resources for a moment. A missing or unusable
    // program fails every time.
    static bool IsPassingStartError(DWORD error);
    static constexpr int kStartAttempts = 4;

    bool started() const { return static_cast<bool>(process_); }
    HANDLE process() const { return process_.get(); }
    HANDLE thread() const { return thread_.get(); }
    DWORD processId() const { return processId_; }
    // The creation flags of the last start, and the tries it took (kept after close).
    DWORD creationFlags() const { return creationFlags_; }
    int startAttempts() const { return startAttempts_; }

    // True once the process has ended. The exit code alone cannot tell:
    // 259 is both "still running" and a code a process may end with.
    bool ended() const;
    // The exit code as a signed number; false when the system cannot tell.
    bool exitCode(int32_t& code) const;

    // Requests without looking at the results.
    void terminate(uint32_t exitCode) const;
    void suspend() const;
    void resume() const;

    // Closes both handles; the process itself is not touched.
    void close();

    // The program's job object, created on first use, that ends every
    // encoder in it when the program ends, however it ends: its only handle
    // is closed by the system then. Null when the system offers none.
    static HANDLE EncoderJob();

private:
    OwnedHandle process_;
    OwnedHandle thread_;
    DWORD processId_ = 0;
    DWORD threadId_ = 0;
    DWORD creationFlags_ = 0;
    int startAttempts_ = 0;
};
