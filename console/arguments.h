#pragma once
// The console program's command line: options that override the saved
// settings for one run, and the files and folders to encode.

#include <optional>
#include <string>
#include <vector>

#include "app/program_profile.h"

struct ConsoleArguments {
    std::optional<int> bitrate;          // kbps
    std::optional<int> stereo;           // index into the program's channel-mode names
    std::optional<std::string> target;   // the target folder; empty: beside the source
    std::optional<int> depth;            // copied folder levels below the target folder
    std::optional<int> parallelJobs;     // 0 ("auto") to kMaxParallelJobs
    std::optional<std::string> params;   // the free encoder parameters
    bool overwrite = false;              // an MP3 that is there already is replaced, not kept
    // The check of each MP3 and its loudness.
    bool verify = false;                 // --verify: "Check each MP3" on for this run
    bool salvage = false;                // --salvage: "Damaged sources" encoded as far as they play
    std::optional<int> replayGain;       // --replaygain track|album: 1 or 2
    bool noSplit = false;                // --no-split: "Split images by their cue sheet" off for this run
    bool help = false;
    // ---- names, tags and quality for this run
    std::optional<std::string> names;    // -n, --names: the "Output names" pattern; empty: the source's name
    bool dryRun = false;                 // --dry-run: each job's source and MP3 printed, nothing created
    bool id3v2 = false;                  // --id3v2: the ID3v2.3 tag too
    std::optional<int> vbr;              // -V: quillet's VBR quality 0 to 9
    std::vector<std::string> inputs;     // files and folders, as given
    std::string error;                   // what was wrong with the arguments; empty when nothing
};

// Parses the arguments after the program's name.
ConsoleArguments ParseConsoleArguments(const std::vector<std::string>& args, const ProgramProfile& profile);

// The text of --help.
std::string ConsoleUsage(const ProgramProfile& profile, const std::string& programName);
