#pragma once
// The progress figures of one tick of a running job, and the time text of all
// run times. Pure: the monitor gathers the inputs and shows the results.

#include <cstdint>
#include <string>

// "hh:mm:ss"; the hours are not cut to two digits (360000 -> "100:00:00"),
// and a negative number keeps its signs ( -5 -> "00:00:-5").
std::string SecondsToText(int32_t seconds);

// Source bytes encoded so far, from the size of the growing MP3 at a constant
// bitrate: the playing time written (mp3 bytes x 8 / (kbps x 1000) seconds)
// times the source's bytes per second (channels x bits x rate / 8), rounded
// and kept within 64 bits.
int64_t DoneBytesFromMp3Size(long double mp3Bytes, int32_t bitrate, int32_t channels, int32_t bits, int32_t rate);

// Rounded whole seconds still needed: the elapsed milliseconds scaled up to
// the whole at percent, less what has passed; 0 while nothing is done.
int64_t RemainingSeconds(uint32_t elapsedMs, long double percent);

struct ProgressInput {
    uint32_t jobElapsedMs = 0;    // the job's encoding time, pauses left out
    uint32_t batchElapsedMs = 0;  // the batch's time, pauses and stopped jobs left out
    int64_t waveSize = 0;         // the job's source size in bytes
    int64_t waveDoneBytes = 0;    // the job's source bytes encoded so far
    int32_t waveSeconds = 0;      // the job's playing time
    long double batchBytes = 0;
    long double batchDoneBytes = 0;
    bool estimateForBatch = true;
    int jobPosition = 1;          // 1-based row position of the job
};

struct ProgressFigures {
    long double jobPercent = 0;
    long double batchPercent = 0;
    int64_t jobRemaining = 0;     // seconds
    int64_t batchRemaining = 0;   // seconds
    long double speed = 0;        // times real time

    std::string position;         // "007"
    std::string status;           // "38% completed"
    int image = 0;                // progress stage 0..4
    std::string elapsed;          // the batch's elapsed time
    std::string speedText;        // "1.60x"
    std::string estimate;         // the job's or the batch's remaining time
    int barPosition = 0;          // batch percent rounded
    std::string percentText;      // "50%"
};

ProgressFigures ComputeProgress(const ProgressInput& input);

// "1.60x" for 1.6 times real time.
std::string SpeedText(long double speed);

// The application title while minimized or inactive: "50%" + " -=- Quillet".
std::string ProgressTitle(const std::string& percentText, const std::string& appTitle);
