// Sources beyond 2 GB through the main window: sparse CD-quality WAV files of
// 2.5 and 4 GB dropped on the window are queued without a message, and the
// information bar shows their playing time, size and MP3 estimate, worked out
// here from the formulas in whole numbers.

#include <gtest/gtest.h>

#include "window/main_window.h"
#include "programs/quillet/quillet_profile.h"
#include "tests/gui/intake_fixtures.h"
#include "tests/support/jobs.h"

using namespace intake_test;

namespace {

// numerator / denominator rounded to the nearest whole number, halves to the even one.
int64_t RoundedQuotient(int64_t numerator, int64_t denominator) {
    const int64_t quotient = numerator / denominator;
    const int64_t twiceRest = 2 * (numerator % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0)) return quotient + 1;
    return quotient;
}

// "minutes:seconds", the seconds in two digits.
std::string MinutesAndSeconds(int64_t seconds) {
    const int64_t rest = seconds % 60;
    return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

// The bar's figures of a CD-quality file of `size` bytes at `kbps`: the
// playing time is size / 176,400 bytes a second, rounded to a multiple of
// 8 seconds; the MP3 holds kbps x 1000 / 8 bytes of each of those seconds.
struct Expected {
    int64_t seconds;
    int64_t mp3Bytes;
};

Expected Figures(int64_t size, int64_t kbps) {
    constexpr int64_t kBytesPerSecond = 44100 * 2 * 16 / 8;
    return {RoundedQuotient(size, kBytesPerSecond * 8) * 8, RoundedQuotient(size * kbps * 1000, kBytesPerSecond * 8)};
}

class LargeSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        messages.install();
        window.FormCreate();
    }
    void TearDown() override { ResetSystemSeams(); }

    TempTree tree;
    MessageLog messages;
    MainWindow window{QuilletProfile()};
};

TEST_F(LargeSourceTest, TheInformationBarShowsTheTimeAndEstimatesOfFilesBeyondTwoGigabytes) {
    const struct {
        const char* name;
        uint32_t dataBytes;
    } files[] = {
        {"two and a half.wav", 2500000000u},
        {"four.wav", 0xFFFFFFFFu - 39},  // the largest data chunk whose RIFF size still fits 32 bits
    };
    std::vector<std::string> paths;
    std::vector<int64_t> sizes;
    for (const auto& file : files) {
        paths.push_back(tree.path(file.name));
        sizes.push_back(WriteSparseWav(paths.back(), file.dataBytes));
    }
    window.DropFiles(paths);
    ASSERT_EQ(QueuedPaths(window), paths);
    EXPECT_EQ(messages.count, 0) << messages.text;

    int64_t allSeconds = 0, allBytes = 0, allMp3Bytes = 0;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(files[row].name);
        const int64_t size = sizes[static_cast<std::size_t>(row)];
        const Expected expected = Figures(size, window.Batch.job(row).Mp3.Bitrate);
        SelectOnly(window, {row});
        window.QueueChange();
        EXPECT_EQ(window.WaveBar->text(3), MinutesAndSeconds(expected.seconds));
        EXPECT_EQ(window.WaveBar->text(4), std::to_string(RoundedQuotient(size, 1024)) + "kb");
        EXPECT_EQ(window.WaveBar->text(5), std::to_string(RoundedQuotient(expected.mp3Bytes, 1024)) + "kb");
        allSeconds += expected.seconds;
        allBytes += size;
        allMp3Bytes += expected.mp3Bytes;
    }

    SelectOnly(window, {0, 1});
    window.QueueChange();
    EXPECT_EQ(window.WaveBar->text(2), "002");
    EXPECT_EQ(window.WaveBar->text(3), MinutesAndSeconds(allSeconds));
    EXPECT_EQ(window.WaveBar->text(4), std::to_string(RoundedQuotient(allBytes, 1048576)) + "mb");
    EXPECT_EQ(window.WaveBar->text(5), std::to_string(RoundedQuotient(allMp3Bytes, 1048576)) + "mb");
}

}  // namespace
