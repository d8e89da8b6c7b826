// Free space of a drive and the system's drive list.

#include "utils/free_space.h"

#include "utils/numbers.h"

DiskFreeCalls SystemDiskFreeCalls() {
    DiskFreeCalls calls;
    if (HMODULE kernel = GetModuleHandleA("kernel32.dll"))
        calls.getDiskFreeSpaceEx =
            reinterpret_cast<DiskFreeCalls::FreeSpaceEx>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetDiskFreeSpaceExA")));
    calls.getDiskFreeSpace = GetDiskFreeSpaceA;
    return calls;
}

DiskSpace DiskFreeSpace(const std::string& path, const DiskFreeCalls& calls) {
    DiskSpace result;
    const std::string root = path.substr(0, 3);
    ULARGE_INTEGER available{}, total{}, totalFree{};
    if (calls.getDiskFreeSpaceEx && calls.getDiskFreeSpaceEx(root.c_str(), &available, &total, &totalFree)) {
        result.bytes = static_cast<long double>(totalFree.HighPart) * 4294967296.0L + totalFree.LowPart;
    } else {
        DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
        if (!calls.getDiskFreeSpace ||
            !calls.getDiskFreeSpace(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
            result.text = "Unknown";
            return result;
        }
        // The old call caps its figures on large disks: all clusters free means "at least".
        if (freeClusters == totalClusters) result.text = "> ";
        result.bytes = static_cast<long double>(sectorsPerCluster) * freeClusters * bytesPerSector;
    }
    result.text += std::to_string(RoundEven(result.bytes / kMegabyte)) + "mb";
    return result;
}

std::vector<std::string> DriveList(DWORD mask) {
    std::vector<std::string> drives;
    for (int letter = 0; letter < 26; ++letter)
        if (mask & (DWORD{1} << letter)) drives.push_back(std::string(1, static_cast<char>('a' + letter)) + ":\\");
    return drives;
}

std::vector<std::string> SystemDriveList() { return DriveList(GetLogicalDrives()); }
