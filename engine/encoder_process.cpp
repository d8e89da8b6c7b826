#include "engine/encoder_process.h"

#include "utils/utf8.h"

bool EncoderProcess::IsPassingStartError(DWORD error) {
    switch (error) {
    case ERROR_INTERNAL_ERROR:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_COMMITMENT_LIMIT:
        return true;
    default:
        return false;
    }
}

DWORD EncoderProcess::start(const std::string& commandLine, DWORD creationFlags, HANDLE input, HANDLE output) {
    close();
    creationFlags_ = creationFlags;
    // The command line reaches the encoder as UTF-16, so any name survives.
    const std::wstring wide = Widen(commandLine);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_MINIMIZE;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    // Only these two handles are inheritable, and only during this call: every
    // process is started from the one thread, so no other child takes them.
    const bool inherits = input || output;
    auto inheritable = [&](bool on) {
        for (HANDLE end : {input, output})
            if (end) SetHandleInformation(end, HANDLE_FLAG_INHERIT, on ? HANDLE_FLAG_INHERIT : 0);
    };
    inheritable(true);
    PROCESS_INFORMATION info{};
    for (int attempt = 1;; ++attempt) {
        startAttempts_ = attempt;
        // CreateProcessW may write into the command line: each try gets a copy.
        std::wstring writable = wide;
        // Suspended until it is in the job, so that nothing it starts escapes it.
        const bool created = CreateProcessW(nullptr, writable.data(), nullptr, nullptr, inherits,
                                            creationFlags | CREATE_SUSPENDED, nullptr, nullptr, &startup, &info);
        const DWORD error = created ? 0 : GetLastError();
        if (created) break;
        if (attempt == kStartAttempts || !IsPassingStartError(error)) {
            inheritable(false);
            return error;
        }
        Sleep(static_cast<DWORD>(25 * attempt * attempt));  // 25, 100, 225 ms
    }
    inheritable(false);
    process_ = OwnedHandle(info.hProcess);
    thread_ = OwnedHandle(info.hThread);
    processId_ = info.dwProcessId;
    threadId_ = info.dwThreadId;
    // Without a job the encoder still runs, as it did before there were jobs.
    if (HANDLE job = EncoderJob()) AssignProcessToJobObject(job, process_.get());
    ResumeThread(thread_.get());
    return 0;
}

HANDLE EncoderProcess::EncoderJob() {
    static const OwnedHandle job = [] {
        OwnedHandle created(CreateJobObjectA(nullptr, nullptr));
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (created && !SetInformationJobObject(created.get(), JobObjectExtendedLimitInformation, &limits,
                                                sizeof limits))
            created.close();
        return created;
    }();
    return job.get();
}

bool EncoderProcess::ended() const {
    return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
}

bool EncoderProcess::exitCode(int32_t& code) const {
    DWORD raw = 0;
    if (!process_ || !GetExitCodeProcess(process_.get(), &raw)) return false;
    code = static_cast<int32_t>(raw);
    return true;
}

void EncoderProcess::terminate(uint32_t exitCode) const {
    if (process_) TerminateProcess(process_.get(), exitCode);
}

void EncoderProcess::suspend() const {
    if (thread_) SuspendThread(thread_.get());
}

void EncoderProcess::resume() const {
    if (thread_) ResumeThread(thread_.get());
}

void EncoderProcess::close() {
    process_.close();
    thread_.close();
    processId_ = 0;
    threadId_ = 0;
}
