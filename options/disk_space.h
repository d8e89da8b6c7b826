#pragma once
// Disk space: the free space of a drive, the system's drive list, and (as
// handlers of the main window, disk_space.cpp) the required-space recount and
// the drives menu.

#include <windows.h>

#include <string>
#include <vector>

namespace ui { class PopupMenu; }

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

// The root of the drive checked in the drives menu ("c:\" as its entry
// reads), or "C:\" when the menu has no checked entry.
std::string CheckedDriveRoot(const ui::PopupMenu& drivesMenu);

// The drives of a logical-drive bit mask (bit 0 = a:), in letter order: "a:\", "c:\", ...
std::vector<std::string> DriveList(DWORD mask);
// The system's drives, in letter order.
std::vector<std::string> SystemDriveList();
