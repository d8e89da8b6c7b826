/*
 * Turns the byte counts and elapsed times of one tick into percentages, remaining seconds, speed
 * and display texts. DoneBytesFromMp3Size gives the done bytes that a caller passes on to
 * ComputeProgress, which works out the remaining times before the speed that depends on them.
 * Nothing is kept between calls.
 */
#include "engine/progress.h"

#include <cmath>
#include <cstdio>

#include "utils/numbers.h"
#include "queue/job_status.h"

namespace {

// front followed by back (appending, which GCC 12 does not misread as an overlap).
std::string Joined(std::string front, const std::string& back) {
    front += back;
    return front;
}

}  // namespace

std::string SecondsToText(int32_t seconds) {
    // Truncating division, remainders with the sign of the number.
    std::string text = std::to_string((seconds % 3600) % 60);
    if (text.size() == 1) text = Joined("0", text);
    text = Joined(std::to_string((seconds % 3600) / 60), Joined(":", text));
    // Length four means a one-digit minute: 3725 gives "2:05", then "02:05", and with its hour
    // "01:02:05".
    if (text.size() == 4) text = Joined("0", text);
    text = Joined(std::to_string(seconds / 3600), Joined(":", text));
    if (text.size() == 7) text = Joined("0", text);
    return text;
}

int64_t DoneBytesFromMp3Size(long double mp3Bytes, int32_t bitrate, int32_t channels, int32_t bits, int32_t rate) {
    if (bitrate <= 0) return 0;
    // A 32-bit product, as the source's bytes per second x 8 always fits.
    const int32_t bitsPerSecond = static_cast<int32_t>(static_cast<uint32_t>(channels) * static_cast<uint32_t>(bits) *
                                                       static_cast<uint32_t>(rate));
    // Bytes x 8 and bits / 8 cancel out: 16000 bytes at 128 kbps are one second, so 16-bit stereo
    // at 44100 Hz gives 176400.
    const long double done = mp3Bytes * 0.001L / bitrate * bitsPerSecond;
    if (!(done < kLargestInt64)) return INT64_MAX;
    if (!(done > -kLargestInt64)) return 0;
    return RoundEven(done);
}

int64_t RemainingSeconds(uint32_t elapsedMs, long double percent) {
    // Avoids dividing by zero before any progress.
    if (percent == 0) return 0;
    const long double elapsed = elapsedMs;
    // 10000 ms at 25 percent: 40 s for the whole, less 10 s passed, leaves 30.
    return RoundEven(elapsed / (percent * 10) - elapsed * 0.001L);
}

std::string SpeedText(long double speed) {
    char text[64];
    std::snprintf(text, sizeof text, "%4.2f", static_cast<double>(speed));
    return std::string(text) + "x";
}

ProgressFigures ComputeProgress(const ProgressInput& in) {
    ProgressFigures out;
    out.jobPercent = in.waveSize != 0 ? static_cast<long double>(in.waveDoneBytes) / in.waveSize * 100 : 0;
    out.batchPercent = in.batchBytes != 0 ? in.batchDoneBytes / in.batchBytes * 100 : 0;
    out.jobRemaining = RemainingSeconds(in.jobElapsedMs, out.jobPercent);
    out.batchRemaining = RemainingSeconds(in.batchElapsedMs, out.batchPercent);
    // Playing time still to encode over the seconds it needs: 75 percent of 200 s in 30 s is 5x. A
    // remainder rounded to 0 shows speed 0 instead of dividing by it.
    out.speed = out.jobRemaining == 0
                    ? 0
                    : (100 - out.jobPercent) * in.waveSeconds / static_cast<long double>(out.jobRemaining) * 0.01L;

    out.position = PadThree(in.jobPosition);
    out.status = PercentCompletedText(static_cast<int>(RoundEven(out.jobPercent)));
    out.image = ProgressStageImage(out.jobPercent);
    out.elapsed = SecondsToText(static_cast<int32_t>(in.batchElapsedMs / 1000));
    out.speedText = SpeedText(out.speed);
    out.estimate = SecondsToText(static_cast<int32_t>(in.estimateForBatch ? out.batchRemaining : out.jobRemaining));
    out.barPosition = static_cast<int>(RoundEven(out.batchPercent));
    out.percentText = std::to_string(out.barPosition) + "%";
    return out;
}

std::string ProgressTitle(const std::string& percentText, const std::string& appTitle) {
    return percentText + " -=- " + appTitle;
}
