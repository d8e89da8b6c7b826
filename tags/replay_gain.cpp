/*
 * Reads the decoder's one-line measurement into a LoudnessValues, writes it back as text, and
 * works out the ReplayGain texts from it. The blocks are a histogram, pairs of a loudness bin and
 * a count, so AlbumLoudness can gate several tracks as one programme by adding their counts,
 * without their audio. Gains and peaks both pass through Fixed, which gives them their decimals.
 */
#include "tags/replay_gain.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The whole text must be one number: from_chars ignores the locale and stops at the first odd
// character, so "1.5x" leaves a rest and is refused, as is an empty text. It also reads "inf" and
// "nan", hence the isfinite test.
std::optional<double> ParseNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

template <class T>
std::optional<T> ParseWhole(std::string_view text) {
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A block's energy from its bin (the loudness BS.1770 defines: -0.691 + 10 log10 of the energy).
double BinEnergy(int32_t bin) { return std::pow(10.0, ((bin / 100.0 - 70.0) + 0.691) / 10.0); }

// A fixed-point text of value with the given decimals, rounded half away from zero.
std::string Fixed(double value, int decimals, unsigned long long scale) {
    // Rounding comes before the sign is chosen: -0.004 with scale 100 becomes 0 and prints "0.00",
    // without a minus sign.
    const long long scaled = std::llround(value * static_cast<double>(scale));
    // Negated as unsigned, because the lowest long long has no positive counterpart.
    const unsigned long long magnitude = scaled < 0 ? 0ULL - static_cast<unsigned long long>(scaled)
                                                    : static_cast<unsigned long long>(scaled);
    char text[48];
    // Only whole numbers are printed, so no locale can change the full stop. The remainder is
    // padded with zeros: 5.05 becomes 505, then 5 and "05"; unpadded it would read "5.5".
    std::snprintf(text, sizeof text, "%s%llu.%0*llu", scaled < 0 ? "-" : "", magnitude / scale, decimals,
                  magnitude % scale);
    return text;
}

}  // namespace

std::optional<LoudnessValues> ParseMeasurement(std::string_view text) {
    std::vector<std::string_view> words;
    // Two spaces in a row make an empty word, which the number parsing below refuses; a single
    // space at the end adds no word.
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        words.push_back(text.substr(0, space));
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    if (words.size() < 2) return std::nullopt;
    LoudnessValues values;
    values.measured = true;
    values.silent = words[0] == "silent";
    // The peak is required and checked for a silent track too; only the loudness is left out
    // there.
    const std::optional<double> peak = ParseNumber(words[1]);
    if (!peak || *peak < 0) return std::nullopt;
    values.peak = *peak;
    if (!values.silent) {
        const std::optional<double> loudness = ParseNumber(words[0]);
        if (!loudness) return std::nullopt;
        values.loudness = *loudness;
    }
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::size_t colon = words[i].find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        const std::optional<int32_t> bin = ParseWhole<int32_t>(words[i].substr(0, colon));
        const std::optional<uint64_t> count = ParseWhole<uint64_t>(words[i].substr(colon + 1));
        // Bins are hundredths of a LU above -70, so 0 to 20000 spans -70 to +130 LUFS. Order and
        // repeats are not checked: AlbumLoudness only sums, so a repeated bin adds up.
        if (!bin || !count || *bin < 0 || *bin > 20000) return std::nullopt;
        values.blocks.emplace_back(*bin, *count);
    }
    return values;
}

std::string MeasurementText(const LoudnessValues& values) {
    char text[80];
    // 17 significant digits tell any two doubles apart, so a value read back is the same value.
    if (values.silent) std::snprintf(text, sizeof text, "silent %.17g", values.peak);
    else std::snprintf(text, sizeof text, "%.17g %.17g", values.loudness, values.peak);
    std::string result = text;
    for (const auto& [bin, count] : values.blocks) {
        std::snprintf(text, sizeof text, " %d:%llu", static_cast<int>(bin), static_cast<unsigned long long>(count));
        result += text;
    }
    return result;
}

std::string GainText(double gain) { return Fixed(gain, 2, 100) + " dB"; }

std::string PeakText(double peak) { return Fixed(peak, 6, 1000000); }

// Two passes over the histograms: the first finds the mean energy that sets the gate, the second
// averages what passes it. Tracks without blocks add nothing, but no pointer may be null.
std::optional<double> AlbumLoudness(const std::vector<const LoudnessValues*>& tracks) {
    double energy = 0;
    uint64_t blocks = 0;
    for (const LoudnessValues* track : tracks)
        for (const auto& [bin, count] : track->blocks) {
            energy += BinEnergy(bin) * static_cast<double>(count);
            blocks += count;
        }
    if (blocks == 0) return std::nullopt;
    // The relative gate: 10 LU below the loudness of every block above the absolute gate.
    const double threshold = energy / static_cast<double>(blocks) * 0.1;
    // For example 100 blocks at -20 LUFS and 100 at -40 average about -23, which puts the gate
    // near -33; the quiet blocks drop out and the result is -20.
    double gated = 0;
    uint64_t counted = 0;
    for (const LoudnessValues* track : tracks)
        for (const auto& [bin, count] : track->blocks) {
            const double block = BinEnergy(bin);
            if (block < threshold) continue;
            gated += block * static_cast<double>(count);
            counted += count;
        }
    if (counted == 0) return std::nullopt;
    return 10.0 * std::log10(gated / static_cast<double>(counted)) - 0.691;
}

std::vector<std::pair<std::string, std::string>> ReplayGainFrames(const LoudnessValues& values) {
    std::vector<std::pair<std::string, std::string>> frames;
    // A silent track has no loudness to work from: ParseMeasurement leaves that field at its
    // default.
    if (!values.measured || values.silent) return frames;
    // A loudness of -11.47 gives -18 + 11.47, written "-6.53 dB".
    frames.emplace_back("REPLAYGAIN_TRACK_GAIN", GainText(kReplayGainReference - values.loudness));
    frames.emplace_back("REPLAYGAIN_TRACK_PEAK", PeakText(values.peak));
    if (values.albumLoudness && values.albumPeak)
        for (auto& frame : AlbumGainFrames(*values.albumLoudness, *values.albumPeak)) frames.push_back(std::move(frame));
    return frames;
}

std::vector<std::pair<std::string, std::string>> AlbumGainFrames(double loudness, double peak) {
    return {{"REPLAYGAIN_ALBUM_GAIN", GainText(kReplayGainReference - loudness)},
            {"REPLAYGAIN_ALBUM_PEAK", PeakText(peak)}};
}
