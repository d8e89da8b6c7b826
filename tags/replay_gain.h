#pragma once
// ReplayGain 2.0 from the loudness that an MP3's check measured: the gain to
// -18 LUFS, the texts of its ID3v2.3 TXXX frames, and an album's loudness
// gated over all its tracks' blocks together.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "queue/file_data.h"

// The reference loudness of ReplayGain 2.0.
inline constexpr double kReplayGainReference = -18.0;

// The decoder's measurement ("LOUDNESS PEAK BIN:COUNT ...", or "silent
// PEAK"); nothing when the text is not one.
std::optional<LoudnessValues> ParseMeasurement(std::string_view text);
// The same text for measured values (the job list keeps it), read back whole.
std::string MeasurementText(const LoudnessValues& values);

// "-6.53 dB", "5.00 dB": two decimals and a full stop whatever the locale,
// a minus sign only below zero (never "-0.00").
std::string GainText(double gain);
// "0.988547": six decimals, not clamped.
std::string PeakText(double peak);

// The loudness of all the tracks' blocks together (BS.1770-4's gating over
// them as one programme); nothing when no block lies above the gate.
std::optional<double> AlbumLoudness(const std::vector<const LoudnessValues*>& tracks);

// The album's two TXXX frames (description, text): its gain and peak.
std::vector<std::pair<std::string, std::string>> AlbumGainFrames(double loudness, double peak);

// The TXXX frames (description, text) of a job's loudness: the track's
// gain and peak, and the album's when known; none for a silent track or one
// not measured.
std::vector<std::pair<std::string, std::string>> ReplayGainFrames(const LoudnessValues& values);
