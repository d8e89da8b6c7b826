#pragma once
// The free space of a drive and the system's drive list.

#include <windows.h>

#include <string>
#include <vector>

// The free space of a drive as shown to the user and as a number.
struct DiskSpace {
    std::string text;        // "2047mb", "> 2047mb" or "Unknown"
    long double bytes = 0;   // 0 when the drive could not be measured
};

// The two system calls DiskFreeSpace measures with.
struct DiskFreeCalls {
    using FreeSpaceEx = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    using FreeSpace = BOOL(WINAPI*)(LPCSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD);
    FreeSpaceEx getDiskFreeSpaceEx = nullptr;  // null: the system does not export it
    FreeSpace getDiskFreeSpace = nullptr;
};

// The system's own calls; GetDiskFreeSpaceExA is looked up by name in kernel32
// every time this runs.
DiskFreeCalls SystemDiskFreeCalls();

// Free space of the drive of path (its first three characters, "c:\").
DiskSpace DiskFreeSpace(const std::string& path, const DiskFreeCalls& calls = SystemDiskFreeCalls());

// The drives of a logical-drive bit mask (bit 0 = a:), in letter order: "a:\", "c:\", ...
std::vector<std::string> DriveList(DWORD mask);
// The system's drives, in letter order.
std::vector<std::string> SystemDriveList();
