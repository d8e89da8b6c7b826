#pragma once
// The single gate through which an audio file enters the queue: reads the
// WAV or AIFF header, estimates playing time and MP3 size, refuses what the
// encoder cannot take and what is already queued, and appends a job.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/program_profile.h"
#include "queue/file_data.h"
#include "ui/list_view.h"

// Result bits of ProbeAndEnqueue; 0 means a job was appended.
constexpr int kProbeUnsupported = 1;  // not openable, not WAV/AIFF, MPEG in WAV, bad rate
constexpr int kProbeDuplicate = 2;    // a row with exactly this path is queued

// The 80-bit big-endian extended float of an AIFF sample rate, rounded to an
// integer (halves to even). Zero, infinity and not-a-number give 0; a value
// outside the signed 32-bit range gives nullopt.
std::optional<int32_t> ExtendedToInt(const std::array<uint8_t, 10>& bytes);

// quillet's limits: below 32000 Hz at most 160 kbps; above 22050 Hz at least 32 kbps.
int LimitBitrateBySampleRate(int bitrate, int32_t sampleRate);

// The estimated MP3 size in bytes at a bitrate: the source's size over its byte
// rate (the playing time in units of 8 seconds) times the bit rate, rounded
// halves to even and kept within 32 bits. 0 for a source without a byte rate.
int32_t EstimatedMp3Size(const WaveGroup& wave, int32_t bitrate);

// Probes the file at path and, when it is a supported WAV or AIFF file not
// queued yet, appends a row with a new record whose options are copied from
// defaults (its Path and Size are ignored). Returns 0 and sets record on
// success; otherwise returns kProbeUnsupported and/or kProbeDuplicate, leaves
// the queue and record unchanged.
int ProbeAndEnqueue(ui::ListView& queue, const ProgramProfile& profile, const Mp3Group& defaults,
                    const std::string& path, TFileData*& record);
