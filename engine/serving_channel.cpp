#include "engine/serving_channel.h"

namespace {

// Each serving process's pipe has a name of its own: the program's id and a
// count (every child is started from the one thread).
std::wstring NewChannelName() {
    static unsigned count = 0;
    return L"\\\\.\\pipe\\serving-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
}

// Room for a request with two of the longest paths, so that handing one over never waits.
constexpr DWORD kChannelBytes = 256 * 1024;

}  // namespace

DWORD StartServing(EncoderProcess& process, const std::string& commandLine, OwnedHandle& channel) {
    const std::wstring name = NewChannelName();
    const DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE;
    OwnedHandle programEnd(CreateNamedPipeW(name.c_str(), openMode, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1,
                                            kChannelBytes, kChannelBytes, 0, nullptr));
    if (!programEnd) return GetLastError();
    // The child's end: its standard input and output, its only handle on the pipe.
    const OwnedHandle childEnd(
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!childEnd) return GetLastError();
    if (const DWORD error = process.start(commandLine, DETACHED_PROCESS, childEnd.get(), childEnd.get()))
        return error;
    channel = std::move(programEnd);
    return 0;
}

bool SendServingLine(HANDLE channel, const std::string& line) {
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

bool QueueServingRead(HANDLE channel, HANDLE done, OVERLAPPED& read, char* into, DWORD size) {
    read = OVERLAPPED{};
    read.hEvent = done;
    ResetEvent(done);
    if (ReadFile(channel, into, size, nullptr, &read)) return true;
    return GetLastError() == ERROR_IO_PENDING;
}


bool ServingChildEnded(const EncoderProcess& process, HANDLE channel, DWORD readError) {
    if (readError == ERROR_IO_INCOMPLETE && !process.ended()) return false;
    if (readError != ERROR_IO_INCOMPLETE) WaitForSingleObject(process.process(), 1000);
    if (!process.ended()) return false;
    CancelIo(channel);
    return true;
}
