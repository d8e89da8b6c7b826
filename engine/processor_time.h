#pragma once
// The processor time that another process has used so far.

#include <windows.h>

#include <cstdint>
#include <optional>

// The sum of the user and kernel times of the process's threads, in units of
// 100 ns; nothing when its threads cannot be listed. Read thread by thread
// because under Wine the process-wide figure of another process
// (GetProcessTimes) stays near zero however busy it is; the threads' own
// figures are right there and on Windows alike.
std::optional<uint64_t> ProcessorTimeOf(DWORD processId);
