#pragma once
// Windows path texts: "\" separates folders, and a drive's ":" ends its
// name ("C:song.wav"). Pure text work; nothing here touches the disk.

#include <string>

// The part after the last "\" or ":" ("song.wav" of "C:\music\song.wav"); the
// whole path when it has neither.
std::string FileNameOf(const std::string& path);
// Up to and including the last "\" or ":" ("C:\music\"); empty for a bare name.
std::string FolderOf(const std::string& path);
// FolderOf without its final "\", unless that "\" is all there is, ends a
// drive root ("C:\") or follows another "\" ("\\" of a network path).
std::string FolderWithoutBackslash(const std::string& path);
// The folder that holds a folder given without a final "\": up to and
// including its last "\"; empty when it has none.
std::string ParentFolder(const std::string& folder);
// The extension of the file name, from its last "." on (".wav"); empty without one.
std::string ExtensionOf(const std::string& path);
// The path without ExtensionOf(path).
std::string WithoutExtension(const std::string& path);
// The path with its extension replaced by ext; a name without a dot gets ext appended.
std::string ReplaceExtension(const std::string& path, const std::string& ext);
// The folder with a final "\" (added when missing; "\" for an empty folder).
std::string WithTrailingBackslash(const std::string& folder);
// The folder and a name inside it, with one "\" between them.
std::string JoinPath(const std::string& folder, const std::string& name);
