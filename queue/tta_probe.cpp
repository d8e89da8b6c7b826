// TTA: the "TTA1" header of 22 bytes (its CRC-32 checked, as FFmpeg's
// demuxer does by default) and the seek table after it.

#include <array>

#include "queue/probe_reading.h"
#include "queue/source_probe.h"

using namespace probe_reading;

namespace {

constexpr std::size_t kHeader = 22;
constexpr uint32_t kPlain = 1;  // format 2 is encrypted: it needs a password
constexpr int64_t kMostFrames = (0x7FFFFFFF - 4) / 4;  // the demuxer's limit on the seek table

// CRC-32 as zlib's (reflected polynomial 0xEDB88320, all ones in and out).
uint32_t Crc32(const uint8_t* bytes, std::size_t count) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i;
            for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace

std::optional<SourceFacts> ProbeTta(const ByteReader& read, int64_t size) {
    const int64_t start = AfterId3v2(read, size);
    uint8_t header[kHeader];
    if (!ReadExact(read, start, header, sizeof header) || std::memcmp(header, "TTA1", 4) != 0) return std::nullopt;
    if (Crc32(header, 18) != Little32(header + 18) || Little16(header + 4) != kPlain) return std::nullopt;
    const uint32_t channels = Little16(header + 6);
    const uint32_t bits = Little16(header + 8);
    const uint32_t rate = Little32(header + 10);
    const uint32_t samples = Little32(header + 14);
    // The decoder's limits: 1 to 16 channels, samples of one to three bytes.
    if (channels < 1 || channels > 16 || bits < 1 || bits > 24 || rate < 1 || rate > 1000000 || samples == 0)
        return std::nullopt;
    // Frames of rate * 256 / 245 samples, each with its 4-byte entry in the
    // seek table (and its CRC) after the header, which must be whole.
    const int64_t frameLength = int64_t{rate} * 256 / 245;
    const int64_t frames = (int64_t{samples} + frameLength - 1) / frameLength;
    if (frames > kMostFrames || start + static_cast<int64_t>(kHeader) + frames * 4 + 4 > size) return std::nullopt;

    SourceFacts facts;
    facts.format = SourceFormat::Tta;
    facts.rate = static_cast<int32_t>(rate);
    facts.channels = static_cast<int32_t>(channels);
    facts.bits = static_cast<int32_t>(bits);
    facts.frames = samples;
    // Three to eight channels have the decoder's speaker layouts; more have none.
    facts.mixedToStereo = channels > 2 && channels <= 8;
    return facts;
}
