#pragma once
// What the file system says about a path.

#include <optional>
#include <string>

// True for an existing file (not a folder).
bool FileExists(const std::string& path);
// True for an existing folder.
bool FolderExists(const std::string& path);
// The path made full against the current folder; nothing when the system cannot.
std::optional<std::string> FullPath(const std::string& path);
// This process's current folder, or empty when it cannot be read.
std::string CurrentFolder();

// The whole file into bytes; false (bytes empty) when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Writes the bytes into a file beside `path`, puts them on disk, then moves
// that file into the place of `path` in one step: a failure or a forced end
// at any moment leaves the previous file or the new one, never a part.
bool WriteFileInPlace(const std::string& path, const std::string& bytes);
