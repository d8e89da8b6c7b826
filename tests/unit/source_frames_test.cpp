// The exact length of a WAV or AIFF source from its header, which the check
// of its MP3 holds the decoded length to.

#include <gtest/gtest.h>

#include <string>

#include "queue/source_frames.h"

namespace {

std::string Little32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Big32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A RIFF WAVE file: its format chunk (block size 4: 16-bit stereo), the chunks before its data, its data chunk.
std::string Wave(const std::string& before, uint32_t dataSize, size_t dataBytes) {
    std::string fmt = "fmt " + Little32(16) + std::string("\x01\x00\x02\x00", 4) + Little32(44100) +
                      Little32(176400) + std::string("\x04\x00\x10\x00", 4);
    std::string body = "WAVE" + fmt + before + "data" + Little32(dataSize) + std::string(dataBytes, '\0');
    return "RIFF" + Little32(static_cast<uint32_t>(body.size())) + body;
}

std::optional<uint64_t> Frames(const std::string& bytes) {
    return PcmFrames(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size()));
}

TEST(SourceFramesTest, TheDataChunkOverTheBlockSizeTheFilesEndWhereItClaimsMore) {
    EXPECT_EQ(Frames(Wave("", 4000, 4000)), 1000u);
    EXPECT_EQ(Frames(Wave("LIST" + Little32(3) + std::string("abc\0", 4), 4000, 4000)), 1000u) << "an odd chunk, padded";
    EXPECT_EQ(Frames(Wave("", 0xFFFFFFFF, 4002)), 1000u) << "a streamed header's size";
    EXPECT_EQ(Frames(Wave("", 4000, 2000)), 500u) << "a file cut short";

    const std::string aiff = "FORM" + Big32(30) + "AIFF" + "COMM" + Big32(18) + std::string("\x00\x02", 2) +
                             Big32(123456) + std::string("\x00\x10", 2) + std::string(10, '\0');
    EXPECT_EQ(Frames(aiff), 123456u);

    for (const std::string& bad : {std::string(), std::string("RIFF\0\0\0\0WAVE", 12), std::string(100, 'x'),
                                   Wave("", 4000, 4000).substr(0, 30)})
        EXPECT_FALSE(Frames(bad)) << bad.size() << " bytes";
}

}  // namespace
