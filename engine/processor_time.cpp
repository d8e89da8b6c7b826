/*
 * Adds up the kernel and user times of one process by walking a snapshot of the system's threads.
 */
#include "engine/processor_time.h"

#include <tlhelp32.h>

#include "utils/owned_handle.h"

namespace {

uint64_t Units(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

std::optional<uint64_t> ProcessorTimeOf(DWORD processId) {
    // A thread snapshot covers the whole system whatever process id it is given, so the loop
    // filters by owner.
    const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return std::nullopt;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    uint64_t total = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID != processId) continue;
        const OwnedHandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
        FILETIME created, exited, kernel, user;
        // A thread that cannot be opened or read adds nothing.
        if (thread && GetThreadTimes(thread.get(), &created, &exited, &kernel, &user))
            total += Units(kernel) + Units(user);
    }
    return total;
}
