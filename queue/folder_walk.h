#pragma once
// The folder walk of the intake: every sound file in a folder and the
// folders below it.

#include <functional>
#include <string>

// Calls take for each file of folder (ending with "\") and its subfolders
// that one of SourceMasks() matches: each subfolder's files first, in the order the
// file system lists them, then the folder's own, by mask. Junctions and
// symbolic links are not followed. An MP3 file beside a WAV, AIFF, FLAC, Ogg
// or Opus file of the same name (the MP3 that source's job writes there) is
// left out.
void ForEachSoundFile(const std::string& folder, const std::function<void(const std::string&)>& take);
// The same for the files of one folder that match mask ("*.wav").
void ForEachMatchingFile(const std::string& folder, const std::string& mask,
                         const std::function<void(const std::string&)>& take);
