#pragma once
// A fresh folder under the system's temporary folder (by its long name),
// removed with everything in it when the test is done. Names are UTF-8.

#include <windows.h>

#include <algorithm>
#include <string>

#include "utils/utf8.h"

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "test") {
        char base[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, base);
        char longBase[MAX_PATH] = {};
        if (!GetLongPathNameA(base, longBase, MAX_PATH)) lstrcpynA(longBase, base, MAX_PATH);
        std::string folder = longBase;
        if (!folder.empty() && folder.back() != '\\') folder += '\\';
        static int counter = 0;
        root_ = folder + prefix + "_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
        CreateDirectoryA(root_.c_str(), nullptr);
    }
    ~TempFolder() { Remove(root_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& root() const { return root_; }
    const std::string& path() const { return root_; }
    // The full path of a file or folder below the root ("A\\x.wav").
    std::string path(const std::string& relative) const { return root_ + "\\" + relative; }
    std::string file(const std::string& relative) const { return path(relative); }

    // Creates an empty file; returns its full path.
    std::string touch(const std::string& relative) const {
        const std::string full = path(relative);
        HANDLE handle =
            CreateFileW(Widen(full).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        return full;
    }

    // Creates the folder and the folders above it; returns its full path.
    std::string folder(const std::string& relative) const {
        std::string full = root_;
        std::size_t at = 0;
        while (at <= relative.size()) {
            const std::size_t end = std::min(relative.find('\\', at), relative.size());
            full += '\\';
            full.append(relative, at, end - at);
            CreateDirectoryW(Widen(full).c_str(), nullptr);
            at = end + 1;
        }
        return full;
    }

    static void Remove(const std::string& folder) {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(Widen(folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = Narrow(found.cFileName);
                if (name == "." || name == "..") continue;
                const std::string full = folder + "\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(full);
                } else {
                    SetFileAttributesW(Widen(full).c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(Widen(full).c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(Widen(folder).c_str());
    }

private:
    std::string root_;
};
