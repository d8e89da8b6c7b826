// The probes of the sources FFmpeg's libraries decode beside the APEv2-tagged
// formats (WavPack, Monkey's Audio, TTA, Musepack SV7 and SV8), over headers
// laid out as each format lays them out: what each says, the lengths and
// bitrates, and what the decoder could not play.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "queue/source_probe.h"

namespace {

std::string Little(uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

int64_t SizeOf(const std::string& bytes) { return static_cast<int64_t>(bytes.size()); }

// An ID3v2.3 tag with a body of `body` zero bytes.
std::string Id3v2(uint32_t body) {
    std::string tag = "ID3\x03";
    tag += std::string(2, '\0');
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((body >> shift) & 0x7F);
    return tag + std::string(body, '\0');
}

// A reader of a file of `size` bytes that begins with `bytes` (zeros after
// them), which counts the bytes it is asked for.
struct CountingFile {
    std::string bytes;
    int64_t size;
    std::size_t asked = 0;
    ByteReader Reader() {
        return [this](int64_t offset, uint8_t* buffer, std::size_t count) -> std::optional<std::size_t> {
            asked += count;
            if (offset < 0) return std::nullopt;
            if (offset >= size) return 0;
            const std::size_t got = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), size - offset));
            for (std::size_t i = 0; i < got; ++i) {
                const uint64_t at = static_cast<uint64_t>(offset) + i;
                buffer[i] = at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0;
            }
            return got;
        };
    }
};

// ---- WavPack -----------------------------------------------------------------------

constexpr uint32_t kWvMono = 0x04;
constexpr uint32_t kWvHybrid = 0x08;
constexpr uint32_t kWvFloat = 0x80;
constexpr uint32_t kWvInitial = 1u << 11;
constexpr uint32_t kWvFinal = 1u << 12;
constexpr uint32_t kWvDsd = 0x80000000u;
constexpr uint32_t kWvSingle = kWvInitial | kWvFinal;

uint32_t WvFlags(int bytesPerSample, uint32_t rateIndex, uint32_t more) {
    return static_cast<uint32_t>(bytesPerSample - 1) | (rateIndex << 23) | more;
}

// A metadata sub-block: its id (odd-sized data marked, a long size where
// needed), its size in words, its data padded to a whole word.
std::string SubBlock(uint8_t id, const std::string& data) {
    const std::size_t words = (data.size() + 1) / 2;
    std::string bytes(1, static_cast<char>(id | (data.size() % 2 ? 0x40 : 0) | (words > 255 ? 0x80 : 0)));
    bytes += Little(words, words > 255 ? 3 : 1);
    return bytes + data + (data.size() % 2 ? std::string(1, '\0') : "");
}
const std::string kWvAudio = SubBlock(0x0A, std::string(40, '\x55'));

std::string WvBlock(uint32_t flags, uint32_t totalSamples, uint32_t blockSamples, const std::string& subBlocks,
                    uint32_t version = 0x410) {
    return "wvpk" + Little(24 + subBlocks.size(), 4) + Little(version, 2) + std::string(2, '\0') + Little(totalSamples, 4) +
           Little(0, 4) + Little(blockSamples, 4) + Little(flags, 4) + Little(0, 4) + subBlocks;
}

std::optional<SourceFacts> WavPack(const std::string& bytes) { return ProbeWavPack(MemoryByteReader(bytes), SizeOf(bytes)); }

TEST(ApeFamilyProbe, WavPackFirstAudioBlockGivesTheStreamsFacts) {
    const std::string custom = SubBlock(0x27, Little(37800, 3));
    const std::string sixChannels = SubBlock(0x0D, std::string("\x06\x3F", 2));  // six, FL FR FC LFE BL BR
    // The long forms: the count less one, its upper bits, a mask of 3 or 4 bytes.
    const std::string twelveChannels = SubBlock(0x0D, std::string("\x0B\x00\x00", 3) + Little(0xFFF, 3));
    const std::string twentyChannels = SubBlock(0x0D, std::string("\x13\x00\x00", 3) + Little(0xFFFFF, 4));
    const struct {
        const char* name;
        std::string bytes;
        int32_t rate, channels, bits;
        bool floats;
        uint64_t frames;
        bool mixed;
    } cases[] = {
        {"16-bit stereo", WvBlock(WvFlags(2, 9, kWvSingle), 441000, 22050, kWvAudio), 44100, 2, 16, false, 441000, false},
        {"24-bit mono at 96 kHz", WvBlock(WvFlags(3, 13, kWvSingle | kWvMono), 96000, 4800, kWvAudio), 96000, 1, 24, false, 96000, false},
        {"8-bit", WvBlock(WvFlags(1, 5, kWvSingle), 1600, 1600, kWvAudio), 16000, 2, 8, false, 1600, false},
        {"32-bit integers", WvBlock(WvFlags(4, 10, kWvSingle), 48000, 4800, kWvAudio), 48000, 2, 32, false, 48000, false},
        {"floats", WvBlock(WvFlags(4, 9, kWvSingle | kWvFloat), 44100, 4410, kWvAudio), 44100, 2, 32, true, 44100, false},
        {"a rate of its own", WvBlock(WvFlags(2, 15, kWvSingle), 37800, 3780, custom + kWvAudio), 37800, 2, 16, false, 37800, false},
        {"192 kHz", WvBlock(WvFlags(3, 14, kWvSingle), 192000, 9600, kWvAudio), 192000, 2, 24, false, 192000, false},
        {"length not known", WvBlock(WvFlags(2, 9, kWvSingle), 0xFFFFFFFFu, 22050, kWvAudio), 44100, 2, 16, false, 0, false},
        {"six channels in three blocks", WvBlock(WvFlags(2, 9, kWvInitial), 44100, 4410, sixChannels + kWvAudio) +
                                             WvBlock(WvFlags(2, 9, 0), 44100, 4410, kWvAudio) +
                                             WvBlock(WvFlags(2, 9, kWvFinal), 44100, 4410, kWvAudio),
         44100, 6, 16, false, 44100, true},
        {"twelve channels, the long channel info", WvBlock(WvFlags(2, 10, kWvInitial), 4800, 4800, twelveChannels + kWvAudio),
         48000, 12, 16, false, 4800, true},
        {"twenty channels, a 4-byte mask", WvBlock(WvFlags(2, 10, kWvInitial), 4800, 4800, twentyChannels + kWvAudio),
         48000, 20, 16, false, 4800, true},
        {"a block without audio first", WvBlock(WvFlags(2, 9, kWvSingle), 441000, 0, SubBlock(0x21, "RIFF")) +
                                            WvBlock(WvFlags(2, 9, kWvSingle), 441000, 22050, kWvAudio),
         44100, 2, 16, false, 441000, false},
        {"after an ID3v2 tag", Id3v2(500) + WvBlock(WvFlags(2, 9, kWvSingle), 1000, 1000, kWvAudio), 44100, 2, 16, false, 1000, false},
        {"the oldest version", WvBlock(WvFlags(2, 9, kWvSingle), 1000, 1000, kWvAudio, 0x402), 44100, 2, 16, false, 1000, false},
        {"DSD: floats at its rate times the multiplier",
         WvBlock(WvFlags(1, 15, kWvSingle | kWvDsd), 88200, 8820, SubBlock(0x27, Little(88200, 3)) + SubBlock(0x0E, std::string("\x02\x00", 2) + "dsd!")),
         352800, 2, 32, true, 88200, false},
    };
    for (const auto& c : cases) {
        const std::optional<SourceFacts> facts = WavPack(c.bytes);
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->format, SourceFormat::WavPack) << c.name;
        EXPECT_EQ(facts->rate, c.rate) << c.name;
        EXPECT_EQ(facts->channels, c.channels) << c.name;
        EXPECT_EQ(facts->bits, c.bits) << c.name;
        EXPECT_EQ(facts->floatSamples, c.floats) << c.name;
        EXPECT_EQ(facts->frames, c.frames) << c.name;
        EXPECT_EQ(facts->mixedToStereo, c.mixed) << c.name;
        EXPECT_EQ(facts->bitrate, 0) << c.name << ": lossless";
    }
}

TEST(ApeFamilyProbe, WavPackHybridGivesTheBitrateOfItsLossyPart) {
    // Ten seconds in 125,000 bytes (the header's 32 and the rest): 100 kbit/s.
    const std::string block = WvBlock(WvFlags(2, 9, kWvSingle | kWvHybrid), 441000, 22050, kWvAudio);
    const std::string file = block + std::string(125000 - block.size(), '\0');
    const std::optional<SourceFacts> facts = WavPack(file);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->bitrate, 100);
    EXPECT_EQ(facts->frames, 441000u);
    // Of unknown length: no bitrate.
    const std::optional<SourceFacts> unknown = WavPack(WvBlock(WvFlags(2, 9, kWvSingle | kWvHybrid), 0xFFFFFFFFu, 22050, kWvAudio));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->bitrate, 0);
}

TEST(ApeFamilyProbe, WavPackTheDecoderCannotPlayIsRefused) {
    const std::string good = WvBlock(WvFlags(2, 9, kWvSingle), 1000, 1000, kWvAudio);
    std::string badSize = good;
    badSize.replace(4, 4, Little(20, 4));
    std::string hugeSize = good;
    hugeSize.replace(4, 4, Little((1u << 20) + 1, 4));
    const std::string cases[] = {
        "",
        good.substr(0, 31),                                                        // the header cut short
        "wvpq" + good.substr(4),
        WvBlock(WvFlags(2, 9, kWvSingle), 1000, 1000, kWvAudio, 0x401),            // versions the demuxer refuses
        WvBlock(WvFlags(2, 9, kWvSingle), 1000, 1000, kWvAudio, 0x411),
        badSize,
        hugeSize,
        // A correction file's block: correction data, no audio data.
        WvBlock(WvFlags(2, 9, kWvSingle | kWvHybrid), 1000, 1000, SubBlock(0x0B, std::string(40, '\x11'))),
        WvBlock(WvFlags(2, 15, kWvSingle), 1000, 1000, kWvAudio),                  // its own rate, not given
        WvBlock(WvFlags(2, 9, kWvInitial), 1000, 1000, kWvAudio),                  // several blocks, no channel info
        WvBlock(WvFlags(2, 9, kWvInitial), 1000, 1000, SubBlock(0x0D, std::string("\x06\x07", 2)) + kWvAudio),  // six, three in the mask
        WvBlock(WvFlags(2, 9, kWvSingle | kWvDsd), 1000, 1000, kWvAudio),          // DSD without its data
        WvBlock(WvFlags(2, 9, kWvSingle), 1000, 1000, SubBlock(0x0E, std::string("\x00\x00", 2)) + kWvAudio),  // DSD data in PCM
        WvBlock(WvFlags(2, 9, kWvSingle), 1000, 0, kWvAudio),                      // no block with audio
        WvBlock(WvFlags(1, 9, kWvSingle | (24u << 13)), 1000, 1000, kWvAudio),      // a shift past the decoder's samples
        std::string("This is a text file, not WavPack."),
    };
    for (const std::string& bytes : cases) EXPECT_FALSE(WavPack(bytes)) << bytes.size();
}

// ---- Monkey's Audio ------------------------------------------------------------------

// Version 3.98 and later: the descriptor, the header, the seek table.
std::string Monkey(uint32_t version, uint32_t level, uint32_t blocksPerFrame, uint32_t finalBlocks, uint32_t frames,
                   uint32_t bits, uint32_t channels, uint32_t rate) {
    std::string bytes = "MAC " + Little(version, 2) + Little(0, 2) + Little(52, 4) + Little(24, 4) + Little(frames * 4, 4) +
                        Little(0, 4) + Little(0, 4) + Little(0, 4) + Little(0, 4) + std::string(16, '\0');
    bytes += Little(level, 2) + Little(0, 2) + Little(blocksPerFrame, 4) + Little(finalBlocks, 4) + Little(frames, 4) +
             Little(bits, 2) + Little(channels, 2) + Little(rate, 4);
    return bytes + std::string(frames * 4, '\0');
}

// Before 3.98: the older header (its flags telling the sample size, a peak
// level and a seek table's count), the seek table.
std::string OldMonkey(uint32_t version, uint32_t level, uint32_t flags, uint32_t channels, uint32_t rate, uint32_t frames,
                      uint32_t finalBlocks) {
    std::string bytes = "MAC " + Little(version, 2) + Little(level, 2) + Little(flags, 2) + Little(channels, 2) +
                        Little(rate, 4) + Little(0, 4) + Little(0, 4) + Little(frames, 4) + Little(finalBlocks, 4);
    if (flags & 4) bytes += Little(0x7FFF, 4);
    if (flags & 16) bytes += Little(frames, 4);
    return bytes + std::string(frames * 5, '\0');  // the table, and the bit table before version 3.81
}

std::optional<SourceFacts> MonkeyFacts(const std::string& bytes) { return ProbeMonkey(MemoryByteReader(bytes), SizeOf(bytes)); }

TEST(ApeFamilyProbe, MonkeysAudioHeadersOfEachVersionGiveTheFacts) {
    const struct {
        const char* name;
        std::string bytes;
        int32_t rate, channels, bits;
        uint64_t frames;
    } cases[] = {
        {"3.99, 16-bit stereo", Monkey(3990, 2000, 73728, 1000, 10, 16, 2, 44100), 44100, 2, 16, 9 * 73728 + 1000},
        {"3.99, 24-bit at 96 kHz", Monkey(3990, 5000, 73728, 73728, 3, 24, 2, 96000), 96000, 2, 24, 3 * 73728},
        {"3.98, 8-bit mono", Monkey(3980, 1000, 73728, 5, 1, 8, 1, 8000), 8000, 1, 8, 5},
        {"after an ID3v2 tag", Id3v2(300) + Monkey(3990, 3000, 73728, 100, 2, 16, 2, 44100), 44100, 2, 16, 73728 + 100},
        // The older header: frames of 4 * 73728 blocks from 3.95, 73728 from
        // 3.90 (or at level 4000 and up), else 9216.
        {"3.97", OldMonkey(3970, 2000, 0, 2, 44100, 4, 10), 44100, 2, 16, 3 * 294912 + 10},
        {"3.90, 24-bit", OldMonkey(3900, 2000, 8, 2, 48000, 2, 10), 48000, 2, 24, 73728 + 10},
        {"3.80 at level 4000", OldMonkey(3800, 4000, 0, 1, 22050, 2, 10), 22050, 1, 16, 73728 + 10},
        {"3.80 at level 2000", OldMonkey(3800, 2000, 0, 2, 44100, 2, 10), 44100, 2, 16, 9216 + 10},
        {"3.93, 8-bit, peak level and seek count", OldMonkey(3930, 5000, 1 | 4 | 16, 2, 44100, 2, 7), 44100, 2, 8, 73728 + 7},
    };
    for (const auto& c : cases) {
        const std::optional<SourceFacts> facts = MonkeyFacts(c.bytes);
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->format, SourceFormat::Monkey) << c.name;
        EXPECT_EQ(facts->rate, c.rate) << c.name;
        EXPECT_EQ(facts->channels, c.channels) << c.name;
        EXPECT_EQ(facts->bits, c.bits) << c.name;
        EXPECT_EQ(facts->frames, c.frames) << c.name;
        EXPECT_FALSE(facts->floatSamples || facts->mixedToStereo || facts->bitrate != 0) << c.name;
    }
}

TEST(ApeFamilyProbe, MonkeysAudioTheDecoderCannotPlayIsRefused) {
    const std::string good = Monkey(3990, 2000, 73728, 1000, 10, 16, 2, 44100);
    ASSERT_TRUE(MonkeyFacts(good));
    std::string floats = good;
    floats.replace(0, 4, "MACF");
    const std::string cases[] = {
        "",
        good.substr(0, 60),                                      // the header cut short
        good.substr(0, good.size() - 1),                         // the seek table cut short
        floats,                                                  // the newer float format
        Monkey(3790, 2000, 73728, 1000, 10, 16, 2, 44100),       // versions FFmpeg refuses
        Monkey(3991, 2000, 73728, 1000, 10, 16, 2, 44100),
        Monkey(3990, 2000, 73728, 1000, 10, 32, 2, 44100),       // 32-bit
        Monkey(3990, 2000, 73728, 1000, 10, 16, 3, 44100),       // more than stereo
        Monkey(3990, 2000, 73728, 1000, 10, 16, 0, 44100),
        Monkey(3990, 2000, 73728, 1000, 10, 16, 2, 0),
        Monkey(3990, 6000, 73728, 1000, 10, 16, 2, 44100),       // levels the decoder has no filters for
        Monkey(3990, 2500, 73728, 1000, 10, 16, 2, 44100),
        Monkey(3990, 0, 73728, 1000, 10, 16, 2, 44100),
        OldMonkey(3920, 5000, 0, 2, 44100, 2, 10),               // "insane" before 3.93
        Monkey(3990, 2000, 73728, 1000, 0, 16, 2, 44100),        // no frames
        Monkey(3990, 2000, 73728, 0, 10, 16, 2, 44100),          // an empty last frame
        Monkey(3990, 2000, 73728, 73729, 10, 16, 2, 44100),      // a last frame longer than a frame
        Monkey(3990, 2000, 0, 0, 10, 16, 2, 44100),
        std::string("MAC ") + std::string(100, '\xFF'),
    };
    for (const std::string& bytes : cases) EXPECT_FALSE(MonkeyFacts(bytes)) << bytes.size();
    // A seek table that says it has fewer entries than frames.
    std::string fewEntries = good;
    fewEntries.replace(16, 4, Little(9 * 4, 4));
    EXPECT_FALSE(MonkeyFacts(fewEntries));
}

// ---- TTA -----------------------------------------------------------------------------

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// "TTA1", format, channels, bits, rate, samples, the CRC of those, then the
// seek table of a 4-byte entry per frame (of rate * 256 / 245 samples) and its CRC.
std::string Tta(uint32_t format, uint32_t channels, uint32_t bits, uint32_t rate, uint32_t samples, bool goodCrc = true) {
    std::string header = "TTA1" + Little(format, 2) + Little(channels, 2) + Little(bits, 2) + Little(rate, 4) + Little(samples, 4);
    header += Little(Crc32(header) ^ (goodCrc ? 0 : 1), 4);
    const uint64_t frameLength = rate ? uint64_t{rate} * 256 / 245 : 1;
    const uint64_t frames = (samples + frameLength - 1) / frameLength;
    return header + std::string(frames * 4 + 4, '\0');
}

std::optional<SourceFacts> TtaFacts(const std::string& bytes) { return ProbeTta(MemoryByteReader(bytes), SizeOf(bytes)); }

TEST(ApeFamilyProbe, TtaHeaderGivesTheFacts) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);  // the checksum of the test's own headers is zlib's
    const struct {
        const char* name;
        std::string bytes;
        int32_t rate, channels, bits;
        uint64_t frames;
        bool mixed;
    } cases[] = {
        {"16-bit stereo", Tta(1, 2, 16, 44100, 441000), 44100, 2, 16, 441000, false},
        {"24-bit mono at 96 kHz", Tta(1, 1, 24, 96000, 960000), 96000, 1, 24, 960000, false},
        {"8-bit", Tta(1, 2, 8, 8000, 1), 8000, 2, 8, 1, false},
        {"six channels: mixed down", Tta(1, 6, 16, 48000, 48000), 48000, 6, 16, 48000, true},
        {"twelve channels: no speaker layout", Tta(1, 12, 16, 48000, 48000), 48000, 12, 16, 48000, false},
        {"after an ID3v2 tag", Id3v2(1000) + Tta(1, 2, 16, 44100, 1000), 44100, 2, 16, 1000, false},
    };
    for (const auto& c : cases) {
        const std::optional<SourceFacts> facts = TtaFacts(c.bytes);
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->format, SourceFormat::Tta) << c.name;
        EXPECT_EQ(facts->rate, c.rate) << c.name;
        EXPECT_EQ(facts->channels, c.channels) << c.name;
        EXPECT_EQ(facts->bits, c.bits) << c.name;
        EXPECT_EQ(facts->frames, c.frames) << c.name;
        EXPECT_EQ(facts->mixedToStereo, c.mixed) << c.name;
        EXPECT_FALSE(facts->floatSamples || facts->bitrate != 0) << c.name;
    }
}

TEST(ApeFamilyProbe, TtaEncryptedDamagedOrUnplayableIsRefused) {
    const std::string good = Tta(1, 2, 16, 44100, 441000);
    const std::string cases[] = {
        "",
        good.substr(0, 21),
        good.substr(0, good.size() - 1),     // the seek table cut short
        Tta(2, 2, 16, 44100, 441000),        // encrypted: needs a password
        Tta(3, 2, 16, 44100, 441000),
        Tta(1, 2, 16, 44100, 441000, false), // the header's CRC does not hold
        Tta(1, 0, 16, 44100, 441000),
        Tta(1, 17, 16, 44100, 441000),
        Tta(1, 2, 0, 44100, 441000),
        Tta(1, 2, 32, 44100, 441000),        // four-byte samples
        Tta(1, 2, 16, 0, 441000),
        Tta(1, 2, 16, 1000001, 441000),
        Tta(1, 2, 16, 44100, 0),
        "TTA2" + good.substr(4),
    };
    for (const std::string& bytes : cases) EXPECT_FALSE(TtaFacts(bytes)) << bytes.size();
}

// ---- Musepack ------------------------------------------------------------------------

// SV7: "MP+", the version, the frame count, four words: the first with the
// bands used (byte 3's low six bits) and the rate's index (byte 2's low two).
std::string Sv7(uint8_t version, uint32_t frames, uint8_t rateIndex, uint8_t bands = 26) {
    std::string header = "MP+" + std::string(1, static_cast<char>(version)) + Little(frames, 4);
    header += std::string(2, '\0') + static_cast<char>(rateIndex) + static_cast<char>(0x80 | bands) + std::string(12, '\0');
    return header;
}

// SV8's variable-length numbers: 7 bits a byte, most significant first.
std::string Varlen(uint64_t value) {
    std::string bytes(1, static_cast<char>(value & 0x7F));
    for (value >>= 7; value > 0; value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return bytes;
}

// A packet: its key, its whole size (key and size included), its payload.
std::string Packet(const std::string& key, const std::string& payload) {
    std::size_t size = 2 + 1 + payload.size();
    if (Varlen(size).size() > 1) ++size;
    return key + Varlen(size) + payload;
}

std::string StreamHeader(uint64_t samples, uint64_t silence, uint8_t rateIndex, int channels, uint8_t bands = 27,
                         uint8_t version = 8) {
    return Packet("SH", Little(0x12345678, 4) + std::string(1, static_cast<char>(version)) + Varlen(samples) + Varlen(silence) +
                            static_cast<char>((rateIndex << 5) | (bands - 1)) + static_cast<char>(((channels - 1) << 4) | 0x08 | 3));
}

std::optional<SourceFacts> Musepack(const std::string& bytes) { return ProbeMusepack(MemoryByteReader(bytes), SizeOf(bytes)); }

TEST(ApeFamilyProbe, MusepackStreamHeadersGiveTheFacts) {
    const std::string gain = Packet("RG", std::string(9, '\0'));
    const struct {
        const char* name;
        std::string bytes;
        int32_t rate, channels;
        uint64_t frames;
    } cases[] = {
        // SV7: always stereo; the decoder plays every frame whole.
        {"SV7 at 44.1 kHz", Sv7(0x07, 100, 0), 44100, 2, 100 * 1152},
        {"SV7 at 48 kHz", Sv7(0x07, 1, 1), 48000, 2, 1152},
        {"SV7 at 37.8 kHz", Sv7(0x17, 10, 2), 37800, 2, 11520},
        {"SV7 at 32 kHz", Sv7(0x07, 0, 3), 32000, 2, 0},
        {"SV7 after an ID3v2 tag", Id3v2(100) + Sv7(0x07, 5, 0), 44100, 2, 5 * 1152},
        // SV8: the samples less the silence at their start.
        {"SV8 stereo", "MPCK" + StreamHeader(321930, 0, 0, 2), 44100, 2, 321930},
        {"SV8 mono at 48 kHz", "MPCK" + StreamHeader(148800, 0, 1, 1), 48000, 1, 148800},
        {"SV8 with silence first", "MPCK" + StreamHeader(100000, 481, 3, 2), 32000, 2, 100000 - 481},
        {"SV8 after other packets", "MPCK" + gain + gain + StreamHeader(5000, 0, 2, 2), 37800, 2, 5000},
        {"SV8 of 2^40 samples", "MPCK" + StreamHeader(uint64_t{1} << 40, 0, 0, 2), 44100, 2, uint64_t{1} << 40},
        {"SV8 after an ID3v2 tag", Id3v2(100) + "MPCK" + StreamHeader(7, 0, 0, 2), 44100, 2, 7},
    };
    for (const auto& c : cases) {
        const std::optional<SourceFacts> facts = Musepack(c.bytes);
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->format, SourceFormat::Musepack) << c.name;
        EXPECT_EQ(facts->rate, c.rate) << c.name;
        EXPECT_EQ(facts->channels, c.channels) << c.name;
        EXPECT_EQ(facts->bits, 16) << c.name;
        EXPECT_FALSE(facts->floatSamples) << c.name;
        EXPECT_EQ(facts->frames, c.frames) << c.name;
    }
}

TEST(ApeFamilyProbe, MusepackBitrateIsTheStreamsBytesOverItsLength) {
    // 441,000 samples at 44.1 kHz (ten seconds) in 200,000 bytes: 160 kbit/s.
    const std::string sv8 = "MPCK" + StreamHeader(441000, 0, 0, 2);
    const std::optional<SourceFacts> eight = Musepack(sv8 + std::string(200000 - sv8.size(), '\0'));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->bitrate, 160);
    // An ID3v2 tag before it is no audio: 1000 frames of 1152 at 48 kHz (24 s) in 300,000 bytes: 100 kbit/s.
    const std::string sv7 = Sv7(0x07, 1000, 1);
    const std::optional<SourceFacts> seven = Musepack(Id3v2(5000) + sv7 + std::string(300000 - sv7.size(), '\0'));
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->bitrate, 100);
}

TEST(ApeFamilyProbe, MusepackTheDecoderCannotPlayIsRefused) {
    const std::string cases[] = {
        "",
        "MP+",
        Sv7(0x07, 100, 0).substr(0, 20),
        Sv7(0x08, 100, 0),                           // SV8 in SV7's header: no such stream
        Sv7(0x06, 100, 0),
        Sv7(0x07, 100, 0, 32),                       // more bands than the decoder has
        Sv7(0x07, 0x08000000, 0),                    // more frames than the demuxer indexes
        "MPCK",
        "MPCK" + StreamHeader(1000, 0, 0, 2, 27, 7),  // the header's version not 8
        "MPCK" + StreamHeader(1000, 0, 4, 2),         // no such rate
        "MPCK" + StreamHeader(1000, 0, 0, 3),         // more than stereo
        "MPCK" + StreamHeader(1000, 0, 0, 2, 32),     // 32 bands
        "MPCK" + Packet("RG", std::string(9, '\0')),  // no stream header
        "MPCK" + Packet("rg", std::string(9, '\0')) + StreamHeader(1000, 0, 0, 2),  // no packet key
        "MPCK" + StreamHeader(1000, 0, 0, 2).substr(0, 8),                          // cut short
        "MPCK" + std::string("SH\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 13),  // a size of more than 9 bytes
        std::string("MPCKSH\x30", 7) + std::string(20, '\0'),                        // a size past the file's end
    };
    for (const std::string& bytes : cases) EXPECT_FALSE(Musepack(bytes)) << bytes.size();
}

// ---- All of them ---------------------------------------------------------------------

TEST(ApeFamilyProbe, OnlyTheHeadersAreReadOfALargeFile) {
    const int64_t size = int64_t{3} << 30;
    const struct {
        const char* name;
        std::string start;
        std::optional<SourceFacts> (*probe)(const ByteReader&, int64_t);
    } cases[] = {
        {"WavPack", Id3v2(100) + WvBlock(WvFlags(2, 9, kWvSingle | kWvHybrid), 441000000, 0, "") +
                        WvBlock(WvFlags(2, 9, kWvSingle | kWvHybrid), 441000000, 22050, SubBlock(0x02, std::string(300000, 'x')) + kWvAudio),
         &ProbeWavPack},
        {"Monkey's Audio", Monkey(3990, 2000, 73728, 1000, 100000, 16, 2, 44100), &ProbeMonkey},
        {"TTA", Tta(1, 2, 16, 44100, 441000000), &ProbeTta},
        {"Musepack", "MPCK" + StreamHeader(441000000, 0, 0, 2), &ProbeMusepack},
    };
    for (const auto& c : cases) {
        CountingFile file{c.start, size};
        const std::optional<SourceFacts> facts = c.probe(file.Reader(), size);
        EXPECT_TRUE(facts) << c.name;
        EXPECT_LT(file.asked, 4096u) << c.name;
    }
}

TEST(ApeFamilyProbe, EachProbeTakesOnlyItsOwnFormat) {
    const std::string files[] = {
        WvBlock(WvFlags(2, 9, kWvSingle), 1000, 1000, kWvAudio),
        Monkey(3990, 2000, 73728, 1000, 10, 16, 2, 44100),
        Tta(1, 2, 16, 44100, 441000),
        Sv7(0x07, 100, 0),
        "MPCK" + StreamHeader(1000, 0, 0, 2),
    };
    const std::vector<std::optional<SourceFacts> (*)(const ByteReader&, int64_t)> probes = {
        &ProbeWavPack, &ProbeMonkey, &ProbeTta, &ProbeMusepack, &ProbeMusepack};
    for (std::size_t file = 0; file < std::size(files); ++file)
        for (std::size_t probe = 0; probe < probes.size(); ++probe)
            EXPECT_EQ(probes[probe](MemoryByteReader(files[file]), SizeOf(files[file])).has_value(),
                      probes[probe] == probes[file])
                << file << " " << probe;
}

}  // namespace
