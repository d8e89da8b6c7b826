#include "queue/folder_walk.h"

#include <windows.h>

#include <vector>

#include "utils/utf8.h"
#include "queue/source_formats.h"

namespace {

// The entries of a directory search, in the order the file system lists them.
std::vector<WIN32_FIND_DATAW> ListEntries(const std::string& pattern) {
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Widen(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        entries.push_back(found);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

}  // namespace

void ForEachSoundFile(const std::string& folder, const std::function<void(const std::string&)>& take) {
    for (const WIN32_FIND_DATAW& entry : ListEntries(folder + "*.*")) {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const std::string name = Narrow(entry.cFileName);
        if (name == "." || name == "..") continue;
        // A junction or link that leads back up the tree would make the walk endless.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        ForEachSoundFile(folder + name + "\\", take);
    }
    ForEachMatchingFile(folder, kCueSheetMask, take);
    for (const std::string& mask : SourceMasks()) ForEachMatchingFile(folder, mask, take);
}

void ForEachMatchingFile(const std::string& folder, const std::string& mask,
                         const std::function<void(const std::string&)>& take) {
    for (const WIN32_FIND_DATAW& entry : ListEntries(folder + mask)) take(folder + Narrow(entry.cFileName));
}
