#include "engine/encoder_process.h"

#include "app/utf8.h"

DWORD EncoderProcess::start(const std::string& commandLine, DWORD creationFlags) {
    close();
    // The command line reaches the encoder as UTF-16, so any name survives;
    // CreateProcessW may write into it, so it gets a copy.
    std::wstring writable = Widen(commandLine);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_MINIMIZE;
    PROCESS_INFORMATION info{};
    // Suspended until it is in the job, so that nothing it starts escapes it.
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, creationFlags | CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &info))
        return GetLastError();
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
