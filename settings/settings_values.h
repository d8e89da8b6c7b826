#pragma once
// The settings as plain values, and everything about their registry texts
// that needs no registry: parsing integers and booleans, the load
// corrections, the captions shown for loaded values, and the order and texts
// of the values that are saved and loaded. The settings store
// (settings_store.cpp) gathers these values from the main window and applies
// them back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/program_profile.h"
#include "engine/parallel_jobs.h"
#include "settings/program.h"
#include "settings/registry.h"
#include "tags/job_tags.h"

namespace settings {

// Which program's set of values.
Program ProgramOf(const ProgramProfile& profile);

// An integer as stored: decimal text, or hexadecimal after "0x" or "0X",
// with optional leading blanks and an optional sign before either. Nothing when the text is not a whole
// number or lies outside 32 bits (hexadecimal up to 0xFFFFFFFF, taken as the
// signed 32-bit value of those bits).
std::optional<int32_t> ParseInteger(std::string_view text);
// A stored integer, or the fallback when the value is missing or not a number.
int32_t IntegerOr(const std::optional<std::string>& text, int32_t fallback);
// A stored boolean: an integer, any value but 0 being true.
bool BooleanOr(const std::optional<std::string>& text, bool fallback);
std::string IntegerText(int32_t value);
std::string BooleanText(bool value);

constexpr int32_t kDefaultBitrate = 128;
constexpr int32_t kDefaultStereo = 0;
constexpr int32_t kDefaultPriority = 2;
constexpr int32_t kDefaultVbr = 0;
// "Parallel jobs" (engine/parallel_jobs.h): one job after another by default.
constexpr int32_t kDefaultParallelJobs = 1;

// A stored "Parallel jobs" value: the text of a number from kAutoParallelJobs
// to kMaxParallelJobs exactly ("0" to "16"); anything else is the default.
int32_t ParallelJobsOf(const std::optional<std::string>& text);
// "Auto" for 0, else the number.
std::string ParallelJobsCaption(int32_t parallel);

// "ReplayGain": off (the default), track values, or track and album values.
constexpr int32_t kReplayGainOff = 0;
constexpr int32_t kReplayGainTrack = 1;
constexpr int32_t kReplayGainAlbum = 2;

// A loaded bitrate below 15 is replaced by the default bitrate.
int32_t CorrectedBitrate(int32_t loaded);
// A loaded variable-bitrate value above 10 is replaced by 0 (off).
int32_t CorrectedVbr(int32_t loaded);
// A loaded index outside the table is replaced by the fallback, so a caption
// never comes from outside its table.
int32_t IndexWithin(int32_t loaded, std::size_t tableSize, int32_t fallback);

// "128kbps".
std::string BitrateCaption(int32_t bitrate);
// "Off" below 1, else the quality (value minus 1) in decimal.
std::string VbrCaption(int32_t vbr);

// The centre of the screen for a window of the given outer size, truncated toward zero.
struct Position {
    int32_t left = 0;
    int32_t top = 0;
    bool operator==(const Position&) const = default;
};
Position CentredPosition(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

// Every stored setting of both programs; each program uses its own subset.
struct SettingsValues {
    int32_t drive = 0;
    bool crc = false;
    bool deleteSource = false;
    bool copy = false;
    bool copyright = false;
    bool privateBit = false;  // fendrel
    bool psycho = false;      // quillet
    bool block = false;       // quillet
    bool quality = false;     // quillet
    bool cutoff = false;      // quillet
    bool closeAtEnd = false;
    bool shutdownAtEnd = false;
    bool estimateForBatch = true;
    bool saveList = false;
    bool id3v2 = false;  // an ID3 version 2.3 tag too, at the start of each tagged MP3
    bool autostart = false;
    int32_t bitrate = kDefaultBitrate;
    int32_t stereo = kDefaultStereo;
    int32_t priority = kDefaultPriority;  // fendrel
    int32_t vbr = kDefaultVbr;            // quillet
    int32_t tree = 0;
    Position position;
    bool shell = false;
    bool offSpace = false;
    bool offOverwrite = false;
    bool deleteBad = false;
    std::string output;
    std::array<std::string, 5> recent;
    bool infoTag = true;  // quillet
    std::string other;    // quillet
    std::string encoderPath;
    int32_t parallel = kDefaultParallelJobs;  // "Parallel jobs"
    bool sourceTags = true;                   // "Source tags": a job is queued with its source's tags
    bool nameTags = false;                    // "Tags from file names", by namePattern
    std::string namePattern = kDefaultNamePattern;
    bool splitCue = true;                     // "Split images by their cue sheet": an image's own sheet queues its tracks
    // The check of each MP3 after its encoder, and its loudness.
    bool verify = false;                      // "Check each MP3", as saved or chosen
    // A "Verify" value is saved (or the box was set): verify stands. Without
    // one the check follows the encoder (ChecksEachMp3).
    bool verifyChosen = false;
    int32_t replayGain = kReplayGainOff;      // "ReplayGain"
    // "Damaged sources": a lossy source that ends early or has damaged
    // frames is encoded as far as it plays (on), or fails its job (off).
    bool salvageDamaged = false;
    // ---- output names ----
    std::string outputPattern;  // "Output names" (tags/output_names.h); empty: the source's name in the target tree
    bool copyCover = false;     // "Copy cover": the folder image a tag takes, copied beside the MP3s

    bool operator==(const SettingsValues&) const = default;
};

// What intake takes a job's tag from, by the tag settings.
TagRules TagRulesOf(const SettingsValues& values);

// Whether each MP3 is checked ("Check each MP3"): a saved or chosen value
// stands (verifyChosen, or verify on). Without one the check is on only where
// the program runs the encoder that ships beside it: encoderPath is the
// default path (without regard to letter case) of a program whose
// encoder ships with it (ProgramProfile::shipsEncoder, quillet). With any
// other encoder, and in fendrel, it is off.
bool ChecksEachMp3(bool verify, bool verifyChosen, const ProgramProfile& profile, const std::string& encoderPath);

// The values at a first start, for a window centred at `centre`.
SettingsValues DefaultValues(const ProgramProfile& profile, Position centre);

// The registry name of the encoder path: "BladePath" or "LamePath".
std::string EncoderPathValueName(Program program);

// The (name, text) pairs that a save writes, in the order it writes them.
// `drive` is the checked entry of the drives menu; without one, "Drive" is
// left out and keeps its old contents. A value saved only away from its
// default (SaveRule::UnlessDefault) is left out at its default; "Verify"
// (SaveRule::WhileChosen) while off and not chosen.
std::vector<std::pair<std::string, std::string>> SavedValues(const SettingsValues& values, Program program,
                                                             std::optional<int32_t> drive);
// The names of the values a save removes: the flags kept only while on that
// are off, and "Verify" while off and not chosen.
std::vector<std::string> RemovedValues(const SettingsValues& values, Program program);

// What a load did besides filling the values.
struct LoadOutcome {
    bool bitrateWrittenBack = false;  // a bitrate below 15 was replaced and 128 written back
    std::string error;                // the registry error that ended the load, or empty
};

// Reads every value of the program from the section into `values`, in the
// load order. A missing value takes its default (`defaults`); a bitrate below
// 15 is written back as 128 at once. A value stored under another type than
// a string, or a refused write, ends the load there: the values read before
// it keep their new contents, the others stay as they were in `values`.
LoadOutcome LoadValues(registry::Section& section, Program program, const SettingsValues& defaults,
                       std::size_t stereoCount, std::size_t priorityCount, SettingsValues& values);

}  // namespace settings
