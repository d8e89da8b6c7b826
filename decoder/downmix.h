// Frames of more than two channels mixed down to stereo, by the ITU-R BS.775
// matrix as ffmpeg's resampler applies it by default (`ffmpeg -ac 2`):
// each front left or right speaker goes to its side whole; the front centre
// to both sides at -3 dB (1/sqrt 2); the back and side speakers to their
// side at -3 dB; the back centre to both at -6 dB; the left and right of
// centre to their side whole; the LFE and the top speakers are left out.
// Each side's weights are then scaled together so that they add up to at
// most 1: a full-scale source never clips.
//
// Pure: no files, no libraries. The WAV decoder and the decoders of FLAC,
// Vorbis and Opus use it for sources of more than two channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace downmix {

// WAV's speaker positions (WAVEFORMATEXTENSIBLE's channel mask bits). A
// frame holds its channels in the order of their bits, lowest first.
constexpr uint32_t kFrontLeft = 0x1;
constexpr uint32_t kFrontRight = 0x2;
constexpr uint32_t kFrontCenter = 0x4;
constexpr uint32_t kLowFrequency = 0x8;
constexpr uint32_t kBackLeft = 0x10;
constexpr uint32_t kBackRight = 0x20;
constexpr uint32_t kFrontLeftOfCenter = 0x40;
constexpr uint32_t kFrontRightOfCenter = 0x80;
constexpr uint32_t kBackCenter = 0x100;
constexpr uint32_t kSideLeft = 0x200;
constexpr uint32_t kSideRight = 0x400;
// 0x800 to 0x20000: the top speakers, left out of the mix.

// The mask a frame of `channels` channels has where the file gives none:
// WAV's order, the lowest `channels` speaker bits (L R C LFE BL BR ...).
uint32_t MaskInWavOrder(unsigned channels);

// The mask to mix by: `mask` when it names exactly `channels` speakers,
// else (0, or a count that disagrees) MaskInWavOrder(channels). Channels
// beyond the 18 speaker bits are left out.
uint32_t UsableMask(unsigned channels, uint32_t mask);

// The weights of each channel of a frame (in the mask's order) in the left
// and the right output, normalised as the header says.
struct StereoWeights {
    std::vector<double> left;
    std::vector<double> right;
};
StereoWeights WeightsFor(unsigned channels, uint32_t mask);

// Mixes interleaved frames of `channels` channels (3 or more; the mask as
// for UsableMask) down to interleaved stereo frames at `out` (2 * frames
// samples; `out` may be `in`, which it overwrites as it goes). Integer
// samples are rounded to nearest and kept within their range; `bits` is
// the range of the 32-bit form: 24 for samples of 24 bits held in int32_t
// (sign-extended), 32 for full 32-bit ones.
void ToStereo(const int16_t* in, size_t frames, unsigned channels, uint32_t mask, int16_t* out);
void ToStereo(const int32_t* in, size_t frames, unsigned channels, uint32_t mask, unsigned bits, int32_t* out);
void ToStereo(const float* in, size_t frames, unsigned channels, uint32_t mask, float* out);

}  // namespace downmix
