// WavPack: "wvpk" blocks of a 32-byte header and metadata sub-blocks, read
// as FFmpeg's demuxer and decoder read the first block that holds audio.

#include <bit>

#include "queue/probe_reading.h"
#include "queue/source_probe.h"

using namespace probe_reading;

namespace {

constexpr std::size_t kBlockHeader = 32;
constexpr uint32_t kLargestBlock = 1u << 20;  // the demuxer's limit on a block's size field
constexpr int kMostLeadingBlocks = 64;        // blocks without audio before the first with some
constexpr int kMostSubBlocks = 256;

// The header's flags.
constexpr uint32_t kMono = 0x04;
constexpr uint32_t kHybrid = 0x08;
constexpr uint32_t kFloat = 0x80;
constexpr uint32_t kInitialBlock = 1u << 11;
constexpr uint32_t kFinalBlock = 1u << 12;
constexpr uint32_t kDsd = 0x80000000u;

// Sub-block ids (the low six bits of the id byte).
constexpr uint8_t kAudioData = 0x0A;
constexpr uint8_t kChannelInfo = 0x0D;
constexpr uint8_t kDsdData = 0x0E;
constexpr uint8_t kSampleRate = 0x27;
constexpr uint8_t kOddSize = 0x40;  // the data is one byte shorter than its words
constexpr uint8_t kLargeSize = 0x80;

constexpr int32_t kRates[15] = {6000, 8000, 9600, 11025, 12000, 16000, 22050, 24000,
                                32000, 44100, 48000, 64000, 88200, 96000, 192000};

// What the first audio block's sub-blocks say, where present.
struct SubBlocks {
    bool audio = false;                  // PCM or DSD data: a correction file's blocks have none
    std::optional<int32_t> rate;         // the sample-rate sub-block's
    std::optional<int> dsdRateShift;     // the DSD data's rate multiplier (a power of two)
    std::optional<uint32_t> channels;    // the channel-info sub-block's count and mask
    uint32_t channelMask = 0;
};

// The sub-blocks between `at` and `end`: each an id byte, its size in 16-bit
// words (one byte, or three where the id says so), its data. Only the fields
// above are read; a sub-block cut short ends the walk.
std::optional<SubBlocks> ReadSubBlocks(const ByteReader& read, int64_t at, int64_t end) {
    SubBlocks found;
    for (int subBlock = 0; subBlock < kMostSubBlocks && at + 2 <= end; ++subBlock) {
        uint8_t head[4];
        if (!ReadExact(read, at, head, 2)) break;
        const bool large = (head[0] & kLargeSize) != 0;
        if (large && !ReadExact(read, at + 2, head + 2, 2)) break;
        const uint32_t words = large ? Little24(head + 1) : head[1];
        const int64_t dataAt = at + (large ? 4 : 2);
        const int64_t length = int64_t{words} * 2 - ((head[0] & kOddSize) ? 1 : 0);
        if (length < 0 || dataAt + length > end) break;
        uint8_t data[7];  // the most read: the channel info's longest form
        const auto readData = [&](std::size_t bytes) { return ReadExact(read, dataAt, data, bytes); };
        switch (head[0] & 0x3F) {
        case kAudioData:
            found.audio = true;
            break;
        case kDsdData:
            // Its first byte is the rate's multiplier as a power of two, its
            // second the encoding mode; the decoder takes none above 30.
            if (length < 2 || !readData(1) || (data[0] & 0x1F) > 30) return std::nullopt;
            found.dsdRateShift = data[0] & 0x1F;
            found.audio = true;
            break;
        case kSampleRate:
            if (length != 3 || !readData(3)) return std::nullopt;
            found.rate = static_cast<int32_t>(Little24(data));
            break;
        case kChannelInfo: {
            // The count, then a mask of 1 to 4 bytes; or a reserved byte, the
            // count's upper bits, the count less one and a mask of 3 or 4 bytes.
            if (length < 2 || length > 7 || !readData(static_cast<std::size_t>(length))) return std::nullopt;
            uint32_t channels = data[0];
            const uint8_t* mask = data + 1;
            std::size_t maskBytes = static_cast<std::size_t>(length) - 1;
            if (length >= 6) {
                channels = (channels | ((data[2] & 0x0Fu) << 8)) + 1;
                mask = data + 3;
                maskBytes = static_cast<std::size_t>(length) - 3;
            }
            uint32_t bits = 0;
            for (std::size_t i = 0; i < maskBytes; ++i) bits |= uint32_t{mask[i]} << (8 * i);
            found.channels = channels;
            found.channelMask = bits;
            break;
        }
        default:
            break;
        }
        at = dataAt + int64_t{words} * 2;
    }
    return found;
}

}  // namespace

std::optional<SourceFacts> ProbeWavPack(const ByteReader& read, int64_t size) {
    const int64_t start = AfterId3v2(read, size);
    int64_t at = start;
    for (int block = 0; block < kMostLeadingBlocks; ++block) {
        uint8_t header[kBlockHeader];
        if (!ReadExact(read, at, header, sizeof header) || std::memcmp(header, "wvpk", 4) != 0) return std::nullopt;
        const uint32_t blockSize = Little32(header + 4);  // the bytes after this field
        const uint32_t version = Little16(header + 8);
        if (blockSize < 24 || blockSize > kLargestBlock || version < 0x402 || version > 0x410) return std::nullopt;
        const int64_t blockEnd = at + 8 + blockSize;
        const uint32_t blockSamples = Little32(header + 20);
        if (blockSamples == 0) {  // a block without audio (a header's or a tag's): the next may have some
            at = blockEnd;
            continue;
        }
        const uint32_t flags = Little32(header + 24);
        const std::optional<SubBlocks> sub = ReadSubBlocks(read, at + kBlockHeader, blockEnd);
        // No audio data: a correction file's block, or nothing the decoder can play.
        if (!sub || !sub->audio || (sub->dsdRateShift.has_value() != ((flags & kDsd) != 0))) return std::nullopt;

        SourceFacts facts;
        facts.format = SourceFormat::WavPack;
        const uint32_t rateIndex = (flags >> 23) & 0x0F;
        int64_t rate = rateIndex < 15 ? kRates[rateIndex] : sub->rate.value_or(0);
        if (sub->dsdRateShift) rate <<= *sub->dsdRateShift;
        if (rate <= 0 || rate >= 0x7FFFFFFF) return std::nullopt;
        facts.rate = static_cast<int32_t>(rate);

        // One block holds mono or stereo; more channels are a sequence of
        // blocks from an initial to a final one, their count and speaker mask
        // in the first block's channel info.
        if ((flags & kInitialBlock) && (flags & kFinalBlock)) {
            facts.channels = (flags & kMono) ? 1 : 2;
        } else {
            if (!sub->channels || sub->channelMask == 0 ||
                static_cast<uint32_t>(std::popcount(sub->channelMask)) != *sub->channels)
                return std::nullopt;
            facts.channels = static_cast<int32_t>(*sub->channels);
        }

        // The decoder's samples: 16 bits for one and two bytes, 32 for three
        // and four, floats for float and DSD data; a shift it cannot make is refused.
        const int storedBits = static_cast<int>((flags & 3) + 1) * 8;
        const bool floats = (flags & (kFloat | kDsd)) != 0;
        const int decodedBits = floats || storedBits > 16 ? 32 : 16;
        const int shift = decodedBits - storedBits + static_cast<int>((flags >> 13) & 0x1F);
        if (shift < 0 || shift > 31) return std::nullopt;
        facts.floatSamples = floats;
        facts.bits = floats ? 32 : storedBits;

        const uint32_t totalSamples = Little32(header + 12);
        facts.frames = totalSamples == 0xFFFFFFFFu ? 0 : totalSamples;  // all ones: not known
        facts.mixedToStereo = facts.channels > 2;
        // The hybrid mode's lossy part plays without its correction file: its bitrate.
        if (flags & kHybrid) facts.bitrate = KilobitsPerSecond(size - start, facts.frames, facts.rate);
        return facts;
    }
    return std::nullopt;
}
