#pragma once
// Where a job's MP3 goes, and the free-space test of the job start. Pure
// text work on Windows paths ("\" separators); nothing here touches the disk.

#include <cstdint>
#include <string>
#include <vector>

#include "utils/paths.h"

// The last depth folder names of the source's folder, each followed by "\",
// in their order: "album\" for C:\music\album\song.wav and depth 1. With fewer
// folders than depth, all of them; the drive ("C:\") never counts.
std::string TreeLevels(const std::string& sourcePath, int depth);
// The folder names of levels, each with its "\" ("music\", "album\").
std::vector<std::string> SplitLevels(const std::string& levels);

// The ending of the MP3 of an MP3 source that would otherwise be the source
// itself: "song.mp3" becomes "song (2).mp3", as a copy is named.
inline constexpr const char* kOwnMp3Suffix = " (2).mp3";

struct JobOutput {
    std::string besideSource;  // the source path with ".mp3" (kOwnMp3Suffix for an MP3 source)
    std::string levels;        // copied tree levels; empty without a target folder
    std::string outputFolder;  // target + levels, ending with "\"; empty without a target folder
    std::string outputPath;    // outputFolder + MP3 name, or besideSource
};

// target: the target folder ending with "\", or empty; depth: copied levels.
JobOutput ComputeJobOutput(const std::string& sourcePath, const std::string& target, int depth);
// The same for an MP3 path decided for the job, whose folders lie below
// foldersBase (ending with "\"): the levels are the folders between them.
JobOutput DecidedJobOutput(const std::string& mp3Path, const std::string& foldersBase);

// The WAV file the decoder writes for an encoder that reads files: beside
// the MP3, named after it ("song.mp3" -> "song.decoding.wav").
std::string DecodedWavFor(const std::string& mp3Path);

// A drive is short of space for a job when it could tell its free bytes
// (free > 0) and they do not exceed the estimated MP3 size by more than a fifth.
bool IsShortOfSpace(long double freeBytes, int64_t mp3Size);
