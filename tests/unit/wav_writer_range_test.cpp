// The decoder's WAV writer cutting a range out of what a decoder hands it:
// handed in pieces of any size (parts of frames too), after a seek, through
// a mixdown, and in pieces of several sources, with the header's promise.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder/wav_writer.h"
#include "tests/support/temp_folder.h"
#include "utils/utf8.h"

namespace {

PcmFormat Stereo16() {
    PcmFormat format;
    format.rate = 44100;
    format.channels = 2;
    return format;
}

// Frames whose two samples are their number and its negation.
std::vector<unsigned char> Frames(uint64_t from, uint64_t count, unsigned channels = 2) {
    std::vector<unsigned char> bytes;
    for (uint64_t frame = from; frame < from + count; frame++) {
        for (unsigned c = 0; c < channels; c++) {
            const uint16_t value = uint16_t(c % 2 ? -int(frame) : int(frame));
            bytes.push_back(uint8_t(value));
            bytes.push_back(uint8_t(value >> 8));
        }
    }
    return bytes;
}

struct Written {
    uint32_t promisedBytes = 0;  // the data chunk's size in the header
    std::vector<unsigned char> data;
};

// The file's header size and samples (a plain 44-byte header).
Written Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Written written;
    if (bytes.size() < 44) return written;
    written.promisedBytes = uint32_t(bytes[40] | bytes[41] << 8 | bytes[42] << 16 | uint32_t(bytes[43]) << 24);
    written.data.assign(bytes.begin() + 44, bytes.end());
    return written;
}

// Hands the bytes over in parts of `part` bytes.
void WriteInParts(WavWriter& writer, const std::vector<unsigned char>& bytes, size_t part) {
    for (size_t at = 0; at < bytes.size(); at += part)
        writer.Write(bytes.data() + at, std::min(part, bytes.size() - at));
}

TEST(WavWriterRangeTest, KeepsTheRangeWhateverTheParts) {
    struct Case {
        FrameRange range;
        size_t part;  // bytes per Write: parts of frames, frames, many frames
    };
    const Case cases[] = {
        {{0, 10}, 4},       {{3, 7}, 1},           {{3, 7}, 3},   {{5, 6}, 7},
        {{999, 1000}, 4096}, {{250, std::nullopt}, 5}, {{0, 1000}, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.first) + " by " + std::to_string(c.part));
        TempFolder temp{"range"};
        const std::string path = temp.path("out.wav");
        {
            WavWriter writer(Widen(path), "out.wav");
            writer.Open();
            writer.BeginPiece(c.range);
            writer.Begin(Stereo16(), 1000);
            WriteInParts(writer, Frames(0, 1000), c.part);
            EXPECT_FALSE(writer.PieceShort());
            writer.Finish();
        }
        const uint64_t end = c.range.end.value_or(1000);
        EXPECT_EQ(Read(path).data, Frames(c.range.first, end - c.range.first));
    }
}

TEST(WavWriterRangeTest, ASeekSaysWhereTheFramesAre) {
    TempFolder temp{"range"};
    const std::string path = temp.path("out.wav");
    {
        WavWriter writer(Widen(path), "out.wav");
        writer.Open();
        writer.BeginPiece({500, 600});
        writer.Begin(Stereo16(), 1000);
        writer.SkipTo(480);  // a decoder that landed 20 frames before the range
        EXPECT_EQ(writer.position(), 480u);
        writer.Write(Frames(480, 100).data(), 400);
        EXPECT_FALSE(writer.PieceDone());
        EXPECT_TRUE(writer.PieceShort());
        writer.Write(Frames(580, 100).data(), 400);
        EXPECT_TRUE(writer.PieceDone());
        EXPECT_FALSE(writer.PieceShort());
        writer.Finish();
    }
    EXPECT_EQ(Read(path).data, Frames(500, 100));
}

TEST(WavWriterRangeTest, AStreamThatEndsBeforeTheRangeIsShort) {
    TempFolder temp{"range"};
    WavWriter writer(Widen(temp.path("out.wav")), "out.wav");
    writer.Open();
    writer.BeginPiece({900, std::nullopt});
    writer.Begin(Stereo16(), std::nullopt);
    writer.Write(Frames(0, 800).data(), 800 * 4);
    EXPECT_TRUE(writer.PieceShort());  // its first frame never came
    EXPECT_EQ(writer.frames_written(), 0u);
}

TEST(WavWriterRangeTest, PiecesFollowEachOtherUnderOnePromise) {
    TempFolder temp{"range"};
    const std::string path = temp.path("out.wav");
    // A handle the writer takes as a stream: its header is never written again.
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
        WavWriter writer(file, "the stream");
        writer.Open();
        writer.Promise(100 + 30);
        writer.BeginPiece({900, std::nullopt});
        writer.Begin(Stereo16(), 1000);
        writer.Write(Frames(0, 1000).data(), 4000);
        writer.BeginPiece({0, 30});
        writer.Begin(Stereo16(), 5000);
        writer.Write(Frames(0, 50).data(), 200);
        EXPECT_TRUE(writer.PieceDone());
        writer.Finish();
    }
    CloseHandle(file);
    const Written written = Read(path);
    std::vector<unsigned char> expected = Frames(900, 100);
    const std::vector<unsigned char> second = Frames(0, 30);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(written.data, expected);
    EXPECT_EQ(written.promisedBytes, 130u * 4);
}

TEST(WavWriterRangeTest, OneRangePromisesItsLength) {
    struct Case {
        FrameRange range;
        std::optional<uint64_t> streamFrames;
        uint32_t promised;  // bytes; 0xFFFFFFFF: unknown
    };
    const Case cases[] = {
        {{100, 300}, 1000, 200 * 4},
        {{100, 300}, std::nullopt, 200 * 4},   // the range's end is promised
        {{100, std::nullopt}, 1000, 900 * 4},  // to the stream's end
        {{100, std::nullopt}, std::nullopt, 0xFFFFFFFF},
        {{2000, std::nullopt}, 1000, 0xFFFFFFFF},  // past the end: nothing to promise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.first);
        TempFolder temp{"range"};
        const std::string path = temp.path("out.wav");
        HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        {
            WavWriter writer(file, "the stream");
            writer.Open();
            writer.BeginPiece(c.range);
            writer.Begin(Stereo16(), c.streamFrames);
            writer.Finish();
        }
        CloseHandle(file);
        EXPECT_EQ(Read(path).promisedBytes, c.promised);
    }
}

TEST(WavWriterRangeTest, APieceOfAnotherFormatIsRefused) {
    TempFolder temp{"range"};
    WavWriter writer(Widen(temp.path("out.wav")), "out.wav");
    writer.MixToStereo();
    writer.Open();
    PcmFormat six = Stereo16();
    six.channels = 6;
    six.channel_mask = DefaultChannelMask(6);
    writer.BeginPiece({0, 10});
    writer.Begin(six, 100);
    writer.Write(Frames(0, 10, 6).data(), 10 * 12);
    EXPECT_EQ(writer.frames_written(), 10u);  // mixed down, cut by the six channels' frames
    writer.BeginPiece({0, 10});
    writer.Begin(six, 100);  // the same format: taken
    PcmFormat other = six;
    other.rate = 48000;
    writer.BeginPiece({0, 10});
    try {
        writer.Begin(other, 100);
        FAIL() << "a piece at another rate was taken";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.code(), Exit::Unsupported);
        EXPECT_NE(std::string(error.what()).find("48000 Hz"), std::string::npos);
    }
}

}  // namespace
