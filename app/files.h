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
