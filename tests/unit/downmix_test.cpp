// The downmix of more than two channels to stereo: the weights by speaker
// layout, and the samples of each form, by tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "decoder/downmix.h"

namespace {

constexpr double kC = 0.70710678118654752440;  // -3 dB

struct WeightCase {
    const char* name;
    unsigned channels;
    uint32_t mask;
    std::vector<double> left;   // before normalising
    std::vector<double> right;
};

TEST(DownmixTest, WeightsFollowTheSpeakersAndAddUpToOne) {
    const WeightCase cases[] = {
        // WAV's order without a mask: L R C
        {"3.0 in WAV order", 3, 0, {1, 0, kC}, {0, 1, kC}},
        // L R LFE (2.1): the LFE is left out, nothing to normalise
        {"2.1", 3, 0x1 | 0x2 | 0x8, {1, 0, 0}, {0, 1, 0}},
        {"quad", 4, 0x1 | 0x2 | 0x10 | 0x20, {1, 0, kC, 0}, {0, 1, 0, kC}},
        {"5.1 in WAV order", 6, 0, {1, 0, kC, 0, kC, 0}, {0, 1, kC, 0, 0, kC}},
        {"5.1 side", 6, 0x1 | 0x2 | 0x4 | 0x8 | 0x200 | 0x400, {1, 0, kC, 0, kC, 0}, {0, 1, kC, 0, 0, kC}},
        {"7.1", 8, 0x3F | 0x200 | 0x400, {1, 0, kC, 0, kC, 0, kC, 0}, {0, 1, kC, 0, 0, kC, 0, kC}},
        // L R C LFE BL BR FLC FRC in WAV order
        {"8 in WAV order", 8, 0, {1, 0, kC, 0, kC, 0, 1, 0}, {0, 1, kC, 0, 0, kC, 0, 1}},
        // L R BC: the back centre at -6 dB on each side
        {"3.0 back", 3, 0x1 | 0x2 | 0x100, {1, 0, kC * kC}, {0, 1, kC * kC}},
        // a mask naming another count of speakers than there are channels: WAV's order
        {"mask of 2 for 3 channels", 3, 0x3, {1, 0, kC}, {0, 1, kC}},
        // a top speaker is left out
        {"L R top centre", 3, 0x1 | 0x2 | 0x800, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double leftSum = 0, rightSum = 0;
        for (double w : c.left) leftSum += w;
        for (double w : c.right) rightSum += w;
        const double scale = std::max({1.0, leftSum, rightSum});
        const downmix::StereoWeights weights = downmix::WeightsFor(c.channels, c.mask);
        ASSERT_EQ(weights.left.size(), c.channels);
        ASSERT_EQ(weights.right.size(), c.channels);
        for (unsigned i = 0; i < c.channels; i++) {
            EXPECT_NEAR(weights.left[i], c.left[i] / scale, 1e-12) << "left " << i;
            EXPECT_NEAR(weights.right[i], c.right[i] / scale, 1e-12) << "right " << i;
        }
    }
}

TEST(DownmixTest, MaskInWavOrderAndUsableMask) {
    EXPECT_EQ(downmix::MaskInWavOrder(3), 0x7u);
    EXPECT_EQ(downmix::MaskInWavOrder(6), 0x3Fu);
    EXPECT_EQ(downmix::UsableMask(6, 0x60F), 0x60Fu);
    EXPECT_EQ(downmix::UsableMask(6, 0), 0x3Fu);
    EXPECT_EQ(downmix::UsableMask(6, 0x7), 0x3Fu);
}

// 5.1 in WAV order: full-scale samples on every channel never clip, and
// each form rounds as its range says.
TEST(DownmixTest, SamplesOfEachFormMixAndNeverClip) {
    const double w = 1 / (1 + 2 * kC);  // the front's weight in 5.1
    {
        const int16_t in[] = {32767, 32767, 32767, 32767, 32767, 32767,
                              -32768, -32768, -32768, -32768, -32768, -32768,
                              1000, 0, 0, 5000, 0, 0};
        int16_t out[6];
        downmix::ToStereo(in, 3, 6, 0, out);
        EXPECT_EQ(out[0], 32767);  // 32767 * (w + 2 w kC) rounds to 32767
        EXPECT_EQ(out[1], 32767);
        EXPECT_EQ(out[2], -32768);
        EXPECT_EQ(out[3], -32768);
        EXPECT_EQ(out[4], std::lround(1000 * w));
        EXPECT_EQ(out[5], 0);  // the LFE is left out
    }
    {
        const int32_t in[] = {8388607, 8388607, 8388607, 0, 8388607, 8388607};
        int32_t out[2];
        downmix::ToStereo(in, 1, 6, 0, 24, out);
        EXPECT_EQ(out[0], 8388607);
        EXPECT_EQ(out[1], 8388607);
    }
    {
        const int32_t in[] = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
        int32_t out[2];
        downmix::ToStereo(in, 1, 6, 0, 32, out);
        EXPECT_EQ(out[0], INT32_MIN);
        EXPECT_EQ(out[1], INT32_MIN);
    }
    {
        const float in[] = {0.5f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f};
        float out[2];
        downmix::ToStereo(in, 1, 6, 0, out);
        EXPECT_NEAR(out[0], 0.5 * w, 1e-7);
        EXPECT_NEAR(out[1], 0.25 * w, 1e-7);
    }
}

// The output may take the input's place: each frame is read before it is written.
TEST(DownmixTest, MixesInPlace) {
    int16_t samples[] = {100, 200, 0, 300, 400, 0, 500, 600, 0};
    downmix::ToStereo(samples, 3, 3, 0x1 | 0x2 | 0x8, samples);
    const int16_t expected[] = {100, 200, 300, 400, 500, 600};
    for (int i = 0; i < 6; i++) EXPECT_EQ(samples[i], expected[i]) << i;
}

}  // namespace
