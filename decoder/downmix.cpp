/*
 * Turns a channel count and speaker mask into one pair of left and right weights per channel, then
 * sums each frame through them in double precision. The three ToStereo overloads share one mixing
 * loop and differ only in how they turn a sum back into a sample. Nothing is kept between calls:
 * the weights are worked out anew on each call, once for all its frames.
 */
#include "decoder/downmix.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace downmix {

namespace {

constexpr unsigned kSpeakerBits = 18;
constexpr double kMinus3dB = 0.70710678118654752440;  // ffmpeg's C_30DB, M_SQRT1_2

// The weights of one speaker in the left and right output before normalising.
void SpeakerWeights(uint32_t speaker, double& left, double& right)
{
    left = right = 0;
    switch (speaker) {
    case kFrontLeft: case kFrontLeftOfCenter: left = 1; break;
    case kFrontRight: case kFrontRightOfCenter: right = 1; break;
    case kFrontCenter: left = right = kMinus3dB; break;
    case kBackLeft: case kSideLeft: left = kMinus3dB; break;
    case kBackRight: case kSideRight: right = kMinus3dB; break;
    // ffmpeg: surround level times -3 dB more on each side.
    case kBackCenter: left = right = kMinus3dB * kMinus3dB; break;
    default: break;  // the LFE and the top speakers
    }
}

// `store` turns a double sum into a Sample. Working in place needs at least two channels, so that
// the write position never passes the frame being read.
template <typename Sample, typename Store>
void Mix(const Sample* in, size_t frames, unsigned channels, uint32_t mask, Sample* out, Store store)
{
    const StereoWeights weights = WeightsFor(channels, mask);
    for (size_t i = 0; i < frames; i++, in += channels, out += 2) {
        double left = 0, right = 0;
        for (unsigned c = 0; c < channels; c++) {
            left += weights.left[c] * double(in[c]);
            right += weights.right[c] * double(in[c]);
        }
        // Both are computed before either is stored: `out` may be `in`.
        out[0] = store(left);
        out[1] = store(right);
    }
}

}  // namespace

uint32_t MaskInWavOrder(unsigned channels)
{
    // The test also keeps the shift below the width of the type, as shifting a 32-bit value by 32
    // or more is undefined.
    return channels >= kSpeakerBits ? (1u << kSpeakerBits) - 1 : (1u << channels) - 1;
}

uint32_t UsableMask(unsigned channels, uint32_t mask)
{
    // Bits above the speaker positions are dropped before the count, so they cannot make a mask
    // match.
    mask &= (1u << kSpeakerBits) - 1;
    if (mask != 0 && unsigned(std::popcount(mask)) == channels)
        return mask;
    return MaskInWavOrder(channels);
}

StereoWeights WeightsFor(unsigned channels, uint32_t mask)
{
    StereoWeights weights;
    weights.left.assign(channels, 0.0);
    weights.right.assign(channels, 0.0);
    uint32_t speakers = UsableMask(channels, mask);
    // Speakers run out first when there are more than 18 channels; the rest keep weight 0.
    for (unsigned c = 0; c < channels && speakers; c++) {
        const uint32_t speaker = speakers & (~speakers + 1);  // the lowest bit left
        speakers &= ~speaker;
        SpeakerWeights(speaker, weights.left[c], weights.right[c]);
    }
    double largest = 0;
    for (const auto* side : {&weights.left, &weights.right}) {
        double sum = 0;
        for (double w : *side)
            sum += std::fabs(w);
        largest = std::max(largest, sum);
    }
    // Both sides share one divisor, which keeps their balance. For 5.1 (mask 0x3F) each side sums
    // to 1 + 0.7071 + 0.7071 = 2.4142, so the front weight becomes 0.4142 and the centre and back
    // 0.2929. Smaller sums are not scaled up, and a sum of 0 is never divided by.
    if (largest > 1)
        for (auto* side : {&weights.left, &weights.right})
            for (double& w : *side)
                w /= largest;
    return weights;
}

void ToStereo(const int16_t* in, size_t frames, unsigned channels, uint32_t mask, int16_t* out)
{
    Mix(in, frames, channels, mask, out,
        [](double v) { return int16_t(std::clamp(std::lround(v), -32768L, 32767L)); });
}

void ToStereo(const int32_t* in, size_t frames, unsigned channels, uint32_t mask, unsigned bits, int32_t* out)
{
    // For 24 bits top is 8388608, giving a range of -8388608 to 8388607; a double holds even the
    // 32-bit limits exactly.
    const double top = std::ldexp(1.0, int(std::clamp(bits, 8u, 32u)) - 1);
    Mix(in, frames, channels, mask, out,
        [top](double v) { return int32_t(std::clamp(std::nearbyint(v), -top, top - 1)); });
}

void ToStereo(const float* in, size_t frames, unsigned channels, uint32_t mask, float* out)
{
    Mix(in, frames, channels, mask, out, [](double v) { return float(v); });
}

}  // namespace downmix
