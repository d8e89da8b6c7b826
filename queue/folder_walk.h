#pragma once
// The folder walk of the intake: every sound file in a folder and the
// folders below it.

#include <functional>
#include <string>

// Calls take for each file of folder (ending with "\") and its subfolders
// that one of SourceMasks() matches: each subfolder's files first, in the order the
// file system lists them, then the folder's own, by mask, its cue sheets
// (kCueSheetMask) before them. Junctions and
// symbolic links are not followed. The MP3 files of a folder come after its
// other sound files (the last mask), so that whoever leaves out the MP3 a
// source's job writes (batch/folder_intake.h) has met that source first.
void ForEachSoundFile(const std::string& folder, const std::function<void(const std::string&)>& take);
// The same for the files of one folder that match mask ("*.wav").
void ForEachMatchingFile(const std::string& folder, const std::string& mask,
                         const std::function<void(const std::string&)>& take);
