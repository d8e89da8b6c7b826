// The audio file probe: header recognition, estimates, the program's rate
// set and bitrate limits, duplicates, and the job the batch queues.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "engine/waiting_watcher.h"
#include "queue/probe.h"
#include "queue/probe_bytes.h"
#include "tests/support/temp_folder.h"
#include "window/queue_rows.h"
#include "tests/support/quiet_observer.h"

namespace {

// Writes bytes at the start of a file and sets its whole length (the rest
// reads as zeros).
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, int64_t size) {
    // CREATE_ALWAYS empties a file that exists, so a test can call this twice to change a file's
    // contents. The handle shares nothing, so it has to be closed before the probe opens the file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed ASSERT leaves just this helper, not the calling test, and needs a function that
    // returns void.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    LARGE_INTEGER end;
    // A size below the number of bytes, such as 0, leaves the file exactly as long as the bytes
    // given.
    end.QuadPart = std::max<int64_t>(size, static_cast<int64_t>(bytes.size()));
    // SetEndOfFile cuts or extends the file at the current pointer, so the pointer has to be moved
    // first. The 64-bit offset allows lengths beyond 4 GB.
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
}

// Stores the lowest byte first, as RIFF fields are: 44100 (0xAC44) with width 2 becomes 44 AC. The
// vector must already reach to at + width; nothing is appended here.
void PutLittle(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Stores the highest byte first, as AIFF fields are: 18 with width 4 becomes 00 00 00 12.
void PutBig(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// The terminating zero is not written, so the bytes behind the text keep their values. Text
// holding raw bytes works too, up to its first zero byte.
void PutText(std::vector<uint8_t>& bytes, size_t at, const char* text) {
    for (size_t i = 0; text[i]; ++i) bytes[at + i] = static_cast<uint8_t>(text[i]);
}

// The plain 44-byte WAV header.
std::vector<uint8_t> WavHeader(int channels, int rate, int bits, int formatTag = 1) {
    // Fields not set below stay zero, among them the RIFF size at offset 4 and the data size at
    // 40. The tests that use this header unchanged therefore show that the probe accepts zeros
    // there and takes the length from the file itself.
    std::vector<uint8_t> h(44, 0);
    PutText(h, 0, "RIFF");
    PutText(h, 8, "WAVE");
    PutText(h, 12, "fmt ");
    PutLittle(h, 16, 16, 4);
    // Tag 1 is plain PCM. The tests pass 85, MPEG Layer 3, to get a WAV file that has to be
    // refused.
    PutLittle(h, 20, static_cast<uint32_t>(formatTag), 2);
    PutLittle(h, 22, static_cast<uint32_t>(channels), 2);
    // A negative rate is stored as its two's complement bit pattern, so reading the four bytes as
    // a signed number gives it back.
    PutLittle(h, 24, static_cast<uint32_t>(rate), 4);
    PutLittle(h, 34, static_cast<uint32_t>(bits), 2);
    PutText(h, 36, "data");
    return h;
}

// An 80-bit big-endian extended float holding a positive whole number.
std::vector<uint8_t> Extended(uint32_t value) {
    std::vector<uint8_t> e(10, 0);
    // Finds the highest set bit, which is why the value must not be zero. For 44100 this is bit
    // 15.
    int top = 31;
    while (!(value & (1u << top))) --top;
    // The exponent is stored with 16383 added: 16383 + 15 = 16398, or 0x400E, for 44100.
    PutBig(e, 0, static_cast<uint32_t>(16383 + top), 2);
    // This format stores its leading 1 bit, so the value is shifted until its top bit is bit 31:
    // 0xAC44 << 16 = 0xAC440000. The lower half of the 64-bit mantissa stays zero, as 32 bits hold
    // the whole value.
    PutBig(e, 2, value << (31 - top), 4);
    return e;
}

// "FORM" size formType, then optional filler bytes, then a COMM chunk.
std::vector<uint8_t> AiffHeader(int channels, uint32_t rate, int bits, const char* formType = "AIFF",
                                size_t filler = 0, bool withComm = true) {
    // COMM starts at 12 + filler. The filler is zeros, not a well-formed chunk, and the FORM size
    // at offset 4 stays zero too.
    std::vector<uint8_t> h(12 + filler, 0);
    PutText(h, 0, "FORM");
    PutText(h, 8, formType);
    if (withComm) {
        std::vector<uint8_t> comm(26, 0);
        PutText(comm, 0, "COMM");
        // The chunk's size leaves out its own 8-byte head: 2 for channels, 4 for frames, 2 for
        // bits and 10 for the rate make 18, and 26 with the head.
        PutBig(comm, 4, 18, 4);
        PutBig(comm, 8, static_cast<uint32_t>(channels), 2);
        // A fixed frame count that does not match the file lengths used in the tests. The expected
        // seconds follow from the file size, so they would fail if the probe went by this number.
        PutBig(comm, 10, 1000, 4);
        PutBig(comm, 14, static_cast<uint32_t>(bits), 2);
        const std::vector<uint8_t> e = Extended(rate);
        std::copy(e.begin(), e.end(), comm.begin() + 16);
        h.insert(h.end(), comm.begin(), comm.end());
    }
    return h;
}

ProgramProfile FendrelLike() {
    ProgramProfile profile;
    // 22050 is left out, so a file the other profile accepts is refused here.
    profile.acceptedRates = {32000, 44100, 48000};
    profile.limitsBitrateBySampleRate = false;
    return profile;
}

ProgramProfile QuilletLike() {
    ProgramProfile profile;
    profile.acceptedRates = {16000, 22050, 32000, 44100, 48000};
    // Turns on the limits that the estimate cases check: a highest bitrate for low sample rates
    // and a lowest one for high rates.
    profile.limitsBitrateBySampleRate = true;
    return profile;
}

Mp3Group DefaultsWithBitrate(int bitrate) {
    Mp3Group defaults;
    defaults.Bitrate = bitrate;
    return defaults;
}

// The queue of one program's batch, and the result bits of the window's intake.
struct ProbedQueue {
    // Copies the program into the member, so a temporary profile may be passed in.
    explicit ProbedQueue(const ProgramProfile& program) : profile(program) {}

    // Probes the file and queues it: 0, or kProbeUnsupported and/or kProbeDuplicate.
    int Probe(const std::string& path, const Mp3Group& defaults, TFileData*& record) {
        // The record pointer is handed on to add, which leaves it alone when nothing is queued.
        // Tests rely on this to see that a refused or repeated file gives no new record.
        switch (batch.add(path, defaults, {}, &record)) {
        case batch::Batch::Added::Queued: return 0;
        case batch::Batch::Added::Unsupported: return kProbeUnsupported;
        case batch::Batch::Added::Duplicate: return kProbeDuplicate;
        // The two results are separate bits, 1 and 2, so a file that is both gives 3.
        case batch::Batch::Added::UnsupportedDuplicate: return kProbeUnsupported | kProbeDuplicate;
        // Not a result these tests expect; -1 matches none of their values, so it makes the
        // comparison fail.
        case batch::Batch::Added::SheetRefused: return -1;
        }
        return -1;
    }

    // Members are built in the order they are declared and destroyed in reverse. The batch is
    // built from the three before it, so it has to stay last.
    const ProgramProfile profile;
    WaitingWatcher watcher;
    QuietObserver observer;
    batch::Batch batch{profile, watcher, [] { return 0u; }, observer};
};

class ProbeTest : public testing::Test {
protected:
    // The batch is the first probe's program's.
    int Probe(const std::string& path, const ProgramProfile& profile, const Mp3Group& defaults) {
        // The queue is made on the first call and then kept, so that duplicates can be found
        // across calls. A profile passed later has no effect; a test that needs two programs needs
        // two queues.
        if (!queue) queue = std::make_unique<ProbedQueue>(profile);
        return queue->Probe(path, defaults, record);
    }
    // Gives 0 before the first probe, when there is no queue yet.
    int QueuedCount() const { return queue ? queue->batch.count() : 0; }

    // Declared before the queue and so destroyed after it: the batch is gone by the time the
    // folder goes.
    TempFolder folder;
    std::unique_ptr<ProbedQueue> queue;
    // Points to the job inside the batch, so tests must not delete it. It is not reset between
    // probes and keeps the last job queued.
    TFileData* record = nullptr;
};

}  // namespace

TEST(ExtendedToIntTest, AiffRateOf44100) {
    // The exponent 0x400E less 0x3FFF is 15, which makes the top 16 bits of the mantissa, 0xAC44,
    // the whole part.
    EXPECT_EQ(ExtendedToInt({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}), 44100);
}

struct ExtendedCase {
    std::array<uint8_t, 10> bytes;
    // Empty where the number does not fit a signed 32-bit integer. That differs from infinity and
    // not-a-number, which convert to 0.
    std::optional<int32_t> value;
};

class ExtendedToIntCases : public testing::TestWithParam<ExtendedCase> {};

TEST_P(ExtendedToIntCases, Converts) {
    const std::optional<int32_t> value = ExtendedToInt(GetParam().bytes);
    // Has to stop the test on a mismatch, because the comparison below reads both values.
    ASSERT_EQ(value.has_value(), GetParam().value.has_value());
    if (value) {
        EXPECT_EQ(*value, *GetParam().value);
    }
}

// The limits are tested from both sides: exponent 0x401D (30) with 31 one bits is 2147483647, the
// largest result, while 2^31 gives no value and -2^31 still fits. Halves go to the even neighbour,
// so 2.5 becomes 2 and 3.5 becomes 4.
INSTANTIATE_TEST_SUITE_P(
    Values, ExtendedToIntCases,
    testing::Values(
        ExtendedCase{{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 22050},
        ExtendedCase{{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, -44100},     // sign bit
        ExtendedCase{{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1},
        ExtendedCase{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},                      // zero
        ExtendedCase{{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},                   // negative zero
        ExtendedCase{{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},             // infinity
        ExtendedCase{{0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 1}, 0},             // not-a-number
        ExtendedCase{{0x40, 0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0}, 2},             // 2.5: half to even
        ExtendedCase{{0x40, 0x00, 0xE0, 0, 0, 0, 0, 0, 0, 0}, 4},             // 3.5: half to even
        ExtendedCase{{0x3F, 0xFE, 0xC0, 0, 0, 0, 0, 0, 0, 0}, 1},             // 0.75
        ExtendedCase{{0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0}, 44100},   // 44100.5 -> even
        ExtendedCase{{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 1}, 44100},      // low word counts, tiny
        ExtendedCase{{0x40, 0x1D, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0}, 2147483647},
        ExtendedCase{{0xC0, 0x1E, 0x80, 0, 0, 0, 0, 0, 0, 0}, INT32_MIN},
        ExtendedCase{{0x40, 0x1E, 0x80, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},  // 2^31
        ExtendedCase{{0x7F, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt},
        ExtendedCase{{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0}));                   // denormal

struct EstimateCase {
    // Becomes part of the test's name, so GoogleTest needs it unique and made of letters, digits
    // and underscores.
    const char* name;
    bool quillet;
    // The whole file length in bytes, header included.
    int64_t size;
    int channels;
    int bits;
    int rate;
    // The bitrate asked for; the field bitrate below is the one left after the program's limits.
    int defaultBitrate;
    // Rounded before the multiplication by 8, so it is a multiple of 8: a quotient of 7.50003
    // becomes 8 and then 64.
    int seconds;
    int bitrate;
    // Worked out from the quotient before rounding, and with the limited bitrate. LowRateCapped
    // has 4 x 160000 = 640000, not 4 x 192000.
    int mp3Size;
};

class ProbeEstimates : public testing::TestWithParam<EstimateCase> {};

TEST_P(ProbeEstimates, SecondsBitrateAndMp3Size) {
    const EstimateCase& c = GetParam();
    TempFolder folder;
    ProbedQueue queue(c.quillet ? QuilletLike() : FendrelLike());
    const std::string path = folder.file("input.wav");
    WriteFile(path, WavHeader(c.channels, c.rate, c.bits), c.size);
    TFileData* record = nullptr;
    // Stops here on failure, since the record is still null when nothing was queued.
    ASSERT_EQ(queue.Probe(path, DefaultsWithBitrate(c.defaultBitrate), record), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Wave.Size, c.size);
    EXPECT_EQ(record->Wave.Channels, c.channels);
    EXPECT_EQ(record->Wave.Bits, c.bits);
    EXPECT_EQ(record->Wave.Rate, c.rate);
    EXPECT_EQ(record->Wave.Seconds, c.seconds);
    EXPECT_EQ(record->Mp3.Bitrate, c.bitrate);
    EXPECT_EQ(record->Mp3.Size, c.mp3Size);
}

// The bitrate limits turn at 32000 Hz: 320 kbps is kept at that rate but cut to 160 at 16000 Hz.
// In the same way 16 kbps is kept at 22050 Hz but raised to 32 at 44100 Hz. ExactlyHalf leaves out
// the 44 header bytes to hit 2.5 precisely, which gives 2 x 8 = 16 seconds where JustAboveHalf
// gives 24.
INSTANTIATE_TEST_SUITE_P(
    Files, ProbeEstimates,
    testing::Values(
        // 10,584,044 / 1,411,200 = 7.50003...: 8 x 8 s, round(7.50003... x 128000)
        EstimateCase{"CdQuality", false, 10584044, 2, 16, 44100, 128, 64, 128, 960004},
        EstimateCase{"CdQualityQuillet", true, 10584044, 2, 16, 44100, 128, 64, 128, 960004},
        // just above 2.5 rounds up, exactly 2.5 goes to the even neighbour
        EstimateCase{"JustAboveHalf", false, 1411200LL * 5 / 2 + 44, 2, 16, 44100, 128, 24, 128, 320004},
        EstimateCase{"ExactlyHalf", false, 1411200LL * 5 / 2, 2, 16, 44100, 128, 16, 128, 320000},
        // quillet: low rates at most 160 kbps, high rates at least 32 kbps
        EstimateCase{"LowRateCapped", true, 705600 * 4, 2, 16, 22050, 192, 32, 160, 640000},
        EstimateCase{"LowRateKeptBelowCap", true, 705600 * 4, 2, 16, 22050, 16, 32, 16, 64000},
        EstimateCase{"HighRateFloored", true, 1411200 * 2, 2, 16, 44100, 16, 16, 32, 64000},
        EstimateCase{"RateAtCapBoundary", true, 1024000 * 2, 2, 16, 32000, 320, 16, 320, 640000},
        EstimateCase{"SixteenKilohertz", true, 256000 * 3, 1, 16, 16000, 320, 24, 160, 480000},
        EstimateCase{"FendrelNeverLimits", false, 1536000 * 2, 2, 16, 48000, 320, 16, 320, 640000}),
    [](const testing::TestParamInfo<EstimateCase>& info) { return std::string(info.param.name); });

struct UnsupportedCase {
    const char* name;
    bool quillet;
    std::vector<uint8_t> header;
    // May be 0, which leaves the file as long as its header.
    int64_t size;
};

class ProbeUnsupported : public testing::TestWithParam<UnsupportedCase> {};

TEST_P(ProbeUnsupported, ReturnsOneAndAddsNothing) {
    const UnsupportedCase& c = GetParam();
    TempFolder folder;
    ProbedQueue queue(c.quillet ? QuilletLike() : FendrelLike());
    // Taken after the queue is built, so that only records made by the probe change the count.
    const int before = TFileData::liveCount();
    const std::string path = folder.file("input.bin");
    WriteFile(path, c.header, c.size);
    TFileData* record = nullptr;
    EXPECT_EQ(queue.Probe(path, DefaultsWithBitrate(128), record), 1);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(queue.batch.count(), 0);
    // Shows that a refused file leaves no record behind, not even one outside the batch.
    EXPECT_EQ(TFileData::liveCount(), before);
}

// Works on its own copy. A length above the present one would add zeros instead of cutting.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

// Overwrites bytes in place without changing the length, to spoil a single field of a valid
// header.
std::vector<uint8_t> WithText(std::vector<uint8_t> bytes, size_t at, const char* text) {
    PutText(bytes, at, text);
    return bytes;
}

// Most cases break one thing in a header that would otherwise be accepted. WavCutShort ends at
// byte 30, before the bits field at 34, and AiffCutInsideComm ends two bytes into the rate at 28.
// AiffRateOutOfRange writes at that same offset 28 and makes the exponent 0x401E, which puts the
// rate above 2^31. OverflowingProduct uses an accepted rate, so the rate set is not what refuses
// it.
INSTANTIATE_TEST_SUITE_P(
    Files, ProbeUnsupported,
    testing::Values(
        UnsupportedCase{"MpegInWav", true, WavHeader(2, 44100, 16, 85), 100000},
        UnsupportedCase{"Rate22050InFendrel", false, WavHeader(2, 22050, 16), 100000},
        UnsupportedCase{"Rate11025InQuillet", true, WavHeader(2, 11025, 16), 100000},
        UnsupportedCase{"ZeroChannels", true, WavHeader(0, 44100, 16), 100000},
        UnsupportedCase{"ZeroBits", true, WavHeader(2, 44100, 0), 100000},
        UnsupportedCase{"NegativeRate", true, WavHeader(2, -44100, 16), 100000},
        // 65535 x 65535 x 48000 does not fit the 32-bit product
        UnsupportedCase{"OverflowingProduct", true, WavHeader(65535, 48000, 65535), 100000},
        UnsupportedCase{"WavCutShort", true, Truncated(WavHeader(2, 44100, 16), 30), 30},
        UnsupportedCase{"EmptyFile", true, {}, 0},
        UnsupportedCase{"TooShortForType", true, Truncated(WavHeader(2, 44100, 16), 10), 10},
        UnsupportedCase{"NotAudio", true, WithText(WavHeader(2, 44100, 16), 8, "AVI "), 100000},
        UnsupportedCase{"RiffTypeWithAiffForm", true, WithText(WavHeader(2, 44100, 16), 8, "AIFF"), 100000},
        UnsupportedCase{"AiffWithoutComm", true, AiffHeader(2, 44100, 16, "AIFF", 64, false), 100000},
        UnsupportedCase{"AiffC", true, AiffHeader(2, 44100, 16, "AIFC"), 100000},
        // stray bytes that are no chunk put COMM where neither the chunk walk nor the 4-byte groups reach
        UnsupportedCase{"AiffCommOffAlignment", true, AiffHeader(2, 44100, 16, "AIFF", 2), 0},
        UnsupportedCase{"AiffCutInsideComm", true, Truncated(AiffHeader(2, 44100, 16), 30), 30},
        UnsupportedCase{"AiffRateOutOfRange", true,
                        WithText(AiffHeader(2, 44100, 16), 28, "\x40\x1E\x80"), 0},
        UnsupportedCase{"AiffRateNotInSet", false, AiffHeader(2, 22050, 16), 0}),
    [](const testing::TestParamInfo<UnsupportedCase>& info) { return std::string(info.param.name); });

TEST_F(ProbeTest, AiffWithCommRightBehindHeader) {
    const std::string path = folder.file("track.aiff");
    // The 38 bytes are the 12-byte form header and the 26-byte COMM chunk. They count in the size
    // but barely move the quotient: 3.00003 rounds to 3, and x 8 gives 24.
    WriteFile(path, AiffHeader(2, 44100, 16), 1411200 * 3 + 38);
    ASSERT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 0);
    EXPECT_EQ(record->Wave.Channels, 2);
    EXPECT_EQ(record->Wave.Bits, 16);
    EXPECT_EQ(record->Wave.Rate, 44100);
    EXPECT_EQ(record->Wave.Seconds, 24);
    EXPECT_EQ(record->Wave.Name, "track");
}

TEST_F(ProbeTest, AiffWithCommBehindAnotherChunk) {
    // COMM at offset 40, behind 28 bytes of another chunk
    const std::string path = folder.file("later.aif");
    // One channel x 8 bits x 32000 is 256000 bits per second, so the quotient is 2 and the seconds
    // are 16.
    WriteFile(path, AiffHeader(1, 32000, 8, "AIFF", 28), 256000 * 2);
    ASSERT_EQ(Probe(path, QuilletLike(), DefaultsWithBitrate(128)), 0);
    EXPECT_EQ(record->Wave.Channels, 1);
    EXPECT_EQ(record->Wave.Bits, 8);
    EXPECT_EQ(record->Wave.Rate, 32000);
    EXPECT_EQ(record->Wave.Seconds, 16);
}

TEST_F(ProbeTest, AiffCommBehindAChunkOfOddSizeIsFound) {
    // A comment chunk of 5 bytes (padded to 6) puts COMM at offset 26, off the 4-byte grid.
    std::vector<uint8_t> comment(14, 0);
    PutText(comment, 0, "COMT");
    // The size field says 5, without the padding byte. A walk that skips 8 + 5 bytes lands one
    // byte before COMM; it has to round up to an even size.
    PutBig(comment, 4, 5, 4);
    const std::vector<uint8_t> aiff = AiffHeader(2, 44100, 16);
    // Puts the comment chunk between the 12-byte form header and COMM, so 12 + 8 + 6 = 26.
    std::vector<uint8_t> header(aiff.begin(), aiff.begin() + 12);
    header.insert(header.end(), comment.begin(), comment.end());
    header.insert(header.end(), aiff.begin() + 12, aiff.end());
    const std::string path = folder.file("commented.aiff");
    WriteFile(path, header, 1411200);
    ASSERT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 0);
    EXPECT_EQ(record->Wave.Channels, 2);
    EXPECT_EQ(record->Wave.Rate, 44100);
}

TEST_F(ProbeTest, AiffCommFarIntoTheFileIsFound) {
    // more than one read block of other data before the COMM chunk
    const std::string path = folder.file("far.aiff");
    // COMM lies at offset 200012, and the file goes on behind it.
    WriteFile(path, AiffHeader(2, 48000, 16, "AIFF", 200000), 400000);
    ASSERT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 0);
    EXPECT_EQ(record->Wave.Rate, 48000);
}

TEST_F(ProbeTest, NewRowShowsQueuedJobWithDefaults) {
    const std::string path = folder.file("song.live.wav");
    WriteFile(path, WavHeader(2, 44100, 16), 10584044);
    Mp3Group defaults;
    // Path and Size belong to a single job, so they must not be taken from the defaults. The
    // checks below expect an empty path and a newly worked out size.
    defaults.Path = "ignored.mp3";
    defaults.Size = 12345;
    defaults.Bitrate = 192;
    // The numbers differ from one another, so a value copied into the wrong field would show.
    defaults.Stereo = 2;
    defaults.Priority = 3;
    defaults.VBR = 5;
    defaults.Private = true;
    defaults.InfoTag = true;
    defaults.Psycho = true;
    defaults.Quality = true;
    defaults.Copy = true;
    defaults.Delete = true;

    const int before = TFileData::liveCount();
    ASSERT_EQ(Probe(path, FendrelLike(), defaults), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(TFileData::liveCount(), before + 1);
    ASSERT_EQ(QueuedCount(), 1);
    // The row as the list shows it.
    const QueueRows row(queue->batch);

    // The pointer handed back is the queued job itself, not a copy.
    EXPECT_EQ(&queue->batch.job(0), record);
    EXPECT_EQ(queue->batch.rowOf(*record), 0);
    // Just the last extension is dropped, so a dot inside the name stays.
    EXPECT_EQ(row.rowText(0, 0), "song.live");
    EXPECT_EQ(row.rowText(0, 1), "Queued");
    EXPECT_EQ(row.rowImage(0), 0);
    EXPECT_EQ(row.rowStateImage(0), -1);

    EXPECT_EQ(record->State, JobState::Queued);
    EXPECT_FALSE(record->Started);
    EXPECT_FALSE(record->Encoded);
    EXPECT_EQ(record->Wave.Path, path);
    EXPECT_EQ(record->Wave.Name, "song.live");
    EXPECT_EQ(record->Wave.DoneBytes, 0);
    EXPECT_EQ(record->Mp3.Path, "");
    EXPECT_EQ(record->Mp3.Size, 1440006);  // round(7.50003... x 192000)
    EXPECT_EQ(record->Mp3.Bitrate, 192);
    EXPECT_EQ(record->Mp3.Stereo, 2);
    EXPECT_EQ(record->Mp3.Priority, 3);
    EXPECT_EQ(record->Mp3.VBR, 5);
    EXPECT_TRUE(record->Mp3.Private);
    EXPECT_TRUE(record->Mp3.InfoTag);
    EXPECT_TRUE(record->Mp3.Psycho);
    EXPECT_TRUE(record->Mp3.Quality);
    EXPECT_TRUE(record->Mp3.Copy);
    EXPECT_TRUE(record->Mp3.Delete);
    // These flags were not set in the defaults above. Checking them shows that the true ones did
    // not spill into their neighbours.
    EXPECT_FALSE(record->Mp3.CRC);
    EXPECT_FALSE(record->Mp3.Copyright);
    EXPECT_FALSE(record->Mp3.Cutoff);
    EXPECT_FALSE(record->Mp3.Block);
    // The tag starts out empty, as the defaults hold no tag values.
    EXPECT_FALSE(record->Tag.Present);
    EXPECT_EQ(record->Tag.Title.length(), 0u);
    EXPECT_EQ(record->Tag.Genre, 0);
}

TEST_F(ProbeTest, NameWithoutDotKeepsWholeName) {
    const std::string path = folder.file("plain");
    WriteFile(path, WavHeader(2, 44100, 16), 100000);
    ASSERT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 0);
    EXPECT_EQ(record->Wave.Name, "plain");
}

TEST_F(ProbeTest, NewJobsAreQueuedLast) {
    std::vector<std::string> paths;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) {
        paths.push_back(folder.file(name));
        WriteFile(paths.back(), WavHeader(2, 44100, 16), 100000);
    }
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Probe(paths[i], FendrelLike(), DefaultsWithBitrate(128)), 0);
    // Can be bound only now, because the first probe creates the queue.
    batch::Batch& model = queue->batch;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model.rowOf(model.job(i)), i);
        EXPECT_EQ(model.job(i).Wave.Path, paths[i]);
    }

    // A row taken out of the middle: the new job goes last, at row 2.
    model.setSelected(1, true);
    // Takes out b.wav, so c.wav moves up from row 2 to row 1 and the next free row is 2.
    ASSERT_TRUE(model.removeSelected());
    ASSERT_EQ(Probe(paths[3], FendrelLike(), DefaultsWithBitrate(128)), 0);
    ASSERT_EQ(QueuedCount(), 3);
    EXPECT_EQ(model.rowOf(*record), 2);
    EXPECT_EQ(&model.job(2), record);
    EXPECT_EQ(model.job(1).Wave.Path, paths[2]);
}

TEST_F(ProbeTest, SamePathTwiceIsDuplicateAndAddsNothing) {
    const std::string path = folder.file("twice.wav");
    WriteFile(path, WavHeader(2, 44100, 16), 100000);
    ASSERT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 0);
    // Kept to show that the second probe does not touch the pointer.
    TFileData* first = record;
    const int before = TFileData::liveCount();

    EXPECT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 2);
    EXPECT_EQ(record, first);  // left unchanged
    EXPECT_EQ(QueuedCount(), 1);
    EXPECT_EQ(TFileData::liveCount(), before);
}

TEST_F(ProbeTest, UnsupportedDuplicateCountsAsBoth) {
    const std::string path = folder.file("changed.wav");
    WriteFile(path, WavHeader(2, 44100, 16), 100000);
    ASSERT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 0);
    // Same path, now with a format tag that is refused. The job queued earlier stays as it is.
    WriteFile(path, WavHeader(2, 44100, 16, 85), 100000);
    // 1 for unsupported and 2 for duplicate: the duplicate test runs even when the header is
    // refused, as long as the file opens.
    EXPECT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 3);
    EXPECT_EQ(QueuedCount(), 1);
}

TEST_F(ProbeTest, DifferentlyCasedPathIsNotDuplicate) {
    const std::string path = folder.file("Case.wav");
    WriteFile(path, WavHeader(2, 44100, 16), 100000);
    ASSERT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 0);
    // Windows finds the same file under either spelling, so this probe succeeds. Paths are
    // compared letter by letter, which makes it a second job.
    EXPECT_EQ(Probe(folder.file("CASE.WAV"), FendrelLike(), DefaultsWithBitrate(128)), 0);
    EXPECT_EQ(QueuedCount(), 2);
    EXPECT_EQ(record->Wave.Name, "CASE");
}

TEST_F(ProbeTest, UnopenablePathsReturnOneWithoutDuplicateTest) {
    const std::string path = folder.file("gone.wav");
    WriteFile(path, WavHeader(2, 44100, 16), 100000);
    ASSERT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 0);
    ASSERT_TRUE(DeleteFileA(path.c_str()));

    // Queued already, but no longer openable: 1, not 3.
    EXPECT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 1);
    // None of these paths was queued before: a file that does not exist, a folder and an empty
    // path give the same result as the deleted file.
    EXPECT_EQ(Probe(folder.file("never.wav"), FendrelLike(), DefaultsWithBitrate(128)), 1);
    EXPECT_EQ(Probe(folder.path(), FendrelLike(), DefaultsWithBitrate(128)), 1);
    EXPECT_EQ(Probe("", FendrelLike(), DefaultsWithBitrate(128)), 1);
    EXPECT_EQ(QueuedCount(), 1);
}

TEST_F(ProbeTest, FileOpenForWritingByAnotherProgramIsProbed) {
    const std::string path = folder.file("busy.wav");
    WriteFile(path, WavHeader(2, 44100, 16), 100000);
    // The writer stays open during the probe. Windows then refuses any open that does not share
    // writing, so the probe has to allow it.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // An EXPECT, not an ASSERT, so that the handle is closed even when the probe fails.
    EXPECT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 0);
    CloseHandle(writer);
}

TEST_F(ProbeTest, FileClosedBeforeReturning) {
    const std::string path = folder.file("closed.wav");
    WriteFile(path, WavHeader(2, 44100, 16), 100000);
    ASSERT_EQ(Probe(path, FendrelLike(), DefaultsWithBitrate(128)), 0);
    // No handle left open: an exclusive open succeeds.
    HANDLE exclusive =
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
    if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
}

TEST_F(ProbeTest, FilesLargerThanAHeaderCanDescribeAreRefused) {
    const std::string large = folder.file("large.wav");
    // One byte over the limit is refused although the header itself is valid.
    WriteFile(large, WavHeader(2, 44100, 16), kLargestSource + 1);
    EXPECT_EQ(Probe(large, FendrelLike(), DefaultsWithBitrate(128)), 1);

    const std::string largest = folder.file("largest.wav");
    // The largest signed 32-bit size. With the next case, which sits exactly on the limit, it
    // shows that both ends of the upper range are accepted.
    WriteFile(largest, WavHeader(2, 44100, 16), INT32_MAX);
    ASSERT_EQ(Probe(largest, FendrelLike(), DefaultsWithBitrate(128)), 0);
    EXPECT_EQ(record->Wave.Size, INT32_MAX);
    EXPECT_EQ(record->Wave.Seconds, 12176);  // round(2147483647 / 1411200 = 1521.7...) x 8

    const std::string described = folder.file("described.wav");
    WriteFile(described, WavHeader(2, 44100, 16), kLargestSource);
    ASSERT_EQ(Probe(described, FendrelLike(), DefaultsWithBitrate(128)), 0);
    EXPECT_EQ(record->Wave.Size, kLargestSource);
}

// WAV files beyond 2 GB, each as a header with its RIFF and data sizes and
// nothing written behind it (a sparse file). The figures are worked out from
// the whole file's size, as the probe does: seconds = round(size / bits per
// second) x 8, MP3 bytes = round(size / bits per second x kbps x 1000).
struct LargeWavCase {
    const char* name;
    bool quillet;
    uint32_t dataBytes;   // as the header says
    // The figure that counts for the size, the seconds and the MP3 size. Where the header is
    // truthful it is dataBytes + 44.
    int64_t fileBytes;    // as the file is
    int channels;
    int bits;
    int rate;
    int bitrate;
    int seconds;
    // Needs 64 bits: the largest case expects 5,368,709,125 bytes, beyond even an unsigned 32-bit
    // number.
    int64_t mp3Size;
};

class ProbeLargeWav : public testing::TestWithParam<LargeWavCase> {};

TEST_P(ProbeLargeWav, SizeSecondsAndMp3SizeBeyondTwoGigabytes) {
    const LargeWavCase& c = GetParam();
    // The RIFF size counts what follows its own field: 36 more header bytes and the data. With
    // 0xFFFFFFFF - 39 data bytes it comes to 0xFFFFFFFC, which still fits.
    std::vector<uint8_t> header = WavHeader(c.channels, c.rate, c.bits);
    // A RIFF size beyond 32 bits is written as 0xFFFFFFFF, as by a recorder that never finished its header.
    PutLittle(header, 4, c.dataBytes > 0xFFFFFFFFu - 36 ? 0xFFFFFFFFu : 36 + c.dataBytes, 4);
    // May claim more than the file holds. DataSizeBeyondTheFile expects the same figures as
    // TwoAndAHalfGigabytes, whose header is right.
    PutLittle(header, 40, c.dataBytes, 4);
    TempFolder folder;
    const std::string path = folder.file("long.wav");
    WriteFile(path, header, c.fileBytes);
    ProbedQueue queue(c.quillet ? QuilletLike() : FendrelLike());
    TFileData* record = nullptr;
    ASSERT_EQ(queue.Probe(path, DefaultsWithBitrate(c.bitrate), record), 0);
    EXPECT_EQ(record->Wave.Size, c.fileBytes);
    EXPECT_EQ(record->Wave.Seconds, c.seconds);
    EXPECT_EQ(record->Mp3.Bitrate, c.bitrate);
    EXPECT_EQ(record->Mp3.Size, c.mp3Size);
    // Works from the stored wave fields alone, without opening the file again.
    EXPECT_EQ(EstimatedMp3Size(record->Wave, c.bitrate), c.mp3Size) << "a bitrate chosen later gives the same figure";
}

// The seconds round the quotient first: 1771.54 becomes 1772 x 8 = 14176, and 3043.49 becomes 3043
// x 8 = 24344. The low-rate mono case needs the Quillet profile, as the other does not accept
// 16000 Hz; its 160 kbps is just within the limit for low rates.
INSTANTIATE_TEST_SUITE_P(
    Files, ProbeLargeWav,
    testing::Values(
        // 2,500,000,044 / 1,411,200 = 1771.54...
        LargeWavCase{"TwoAndAHalfGigabytes", false, 2500000000u, 2500000044, 2, 16, 44100, 128, 14176, 226757374},
        // a data size the file does not reach, as of a file cut short: the file's own size counts
        LargeWavCase{"DataSizeBeyondTheFile", false, 0xFFFFFFFFu, 2500000044, 2, 16, 44100, 128, 14176, 226757374},
        // 3,000,000,044 / 1,411,200 = 2125.85...
        LargeWavCase{"ThreeGigabytes", true, 3000000000u, 3000000044, 2, 16, 44100, 128, 17008, 272108848},
        // the largest data chunk whose RIFF size still fits: 4,294,967,300 / 1,411,200 = 3043.49...
        LargeWavCase{"FourGigabytes", false, 0xFFFFFFFFu - 39, 4294967300, 2, 16, 44100, 320, 24344, 973915488},
        // an MP3 larger than its source: 4,294,967,300 / 128,000 = 33554.43203125, x 160,000
        LargeWavCase{"FourGigabytesOfLowRateMono", true, 0xFFFFFFFFu - 39, 4294967300, 1, 8, 16000, 160, 268432,
                     5368709125}),
    [](const testing::TestParamInfo<LargeWavCase>& info) { return std::string(info.param.name); });

TEST(EstimatedMp3SizeTest, AnEstimateBeyond64BitsIsHeldAtTheLargest) {
    WaveGroup wave;
    // With one bit per second the quotient is the file size itself, more than 4 x 10^9. Times
    // INT32_MAX x 1000 that is over 9 x 10^21, far above INT64_MAX, so the result has to be held
    // before it is converted to an integer.
    wave.Size = kLargestSource;
    wave.Channels = 1;
    wave.Bits = 1;
    wave.Rate = 1;
    EXPECT_EQ(EstimatedMp3Size(wave, INT32_MAX), INT64_MAX);
    // The lower end is held too: a negative bitrate gives 0, not a negative size.
    EXPECT_EQ(EstimatedMp3Size(wave, -1), 0);
}
