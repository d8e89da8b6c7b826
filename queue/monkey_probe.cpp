// Monkey's Audio: "MAC " and its version, then (from 3.98) a descriptor and
// a header, or (before) the older header; the versions, levels and sample
// sizes FFmpeg's demuxer and decoder take.

#include <algorithm>

#include "queue/probe_reading.h"
#include "queue/source_probe.h"

using namespace probe_reading;

namespace {

constexpr uint32_t kOldestVersion = 3800;
constexpr uint32_t kNewestVersion = 3990;
constexpr uint32_t kDescriptorVersion = 3980;  // the first with a descriptor before the header
constexpr std::size_t kDescriptor = 52;        // "MAC ", the version and the descriptor's fields
constexpr std::size_t kHeader = 24;
constexpr std::size_t kOldHeader = 32;

// The older header's format flags.
constexpr uint32_t kEightBits = 1;
constexpr uint32_t kPeakLevel = 4;       // a 32-bit peak level follows the header
constexpr uint32_t kSeekElements = 16;   // then the count of seek table entries
constexpr uint32_t kTwentyFourBits = 8;
constexpr uint32_t kCreateWavHeader = 32;  // no WAV header is stored

// The demuxer keeps 32 bytes per frame in an index under 4 GiB; the decoder
// takes frames of at most this many blocks.
constexpr uint32_t kMostFrames = 0xFFFFFFFFu / 32;
constexpr uint32_t kMostBlocksPerFrame = 0x7FFFFFFF / 2 / 4 - 8;

constexpr uint32_t kInsane = 5000;  // the highest compression level, from version 3.93

}  // namespace

std::optional<SourceFacts> ProbeMonkey(const ByteReader& read, int64_t size) {
    const int64_t start = AfterId3v2(read, size);
    uint8_t head[kDescriptor + kHeader];
    if (!ReadExact(read, start, head, 6) || std::memcmp(head, "MAC ", 4) != 0) return std::nullopt;
    const uint32_t version = Little16(head + 4);
    if (version < kOldestVersion || version > kNewestVersion) return std::nullopt;

    uint32_t compression = 0;
    uint32_t blocksPerFrame = 0;
    uint32_t finalFrameBlocks = 0;
    uint32_t totalFrames = 0;
    uint32_t bits = 0;
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint64_t seekEntries = 0;
    int64_t seekTableAt = 0;  // where the demuxer reads the seek table
    if (version >= kDescriptorVersion) {
        if (!ReadExact(read, start, head, kDescriptor)) return std::nullopt;
        const uint32_t descriptorLength = Little32(head + 8);
        seekEntries = Little32(head + 16) / 4;
        const int64_t headerAt = start + std::max<int64_t>(kDescriptor, descriptorLength);
        if (!ReadExact(read, headerAt, head, kHeader)) return std::nullopt;
        compression = Little16(head);
        blocksPerFrame = Little32(head + 4);
        finalFrameBlocks = Little32(head + 8);
        totalFrames = Little32(head + 12);
        bits = Little16(head + 16);
        channels = Little16(head + 18);
        rate = Little32(head + 20);
        seekTableAt = headerAt + static_cast<int64_t>(kHeader);
    } else {
        if (!ReadExact(read, start, head, kOldHeader)) return std::nullopt;
        compression = Little16(head + 6);
        const uint32_t formatFlags = Little16(head + 8);
        channels = Little16(head + 10);
        rate = Little32(head + 12);
        const uint32_t wavHeaderLength = Little32(head + 16);
        totalFrames = Little32(head + 24);
        finalFrameBlocks = Little32(head + 28);
        int64_t after = start + static_cast<int64_t>(kOldHeader);
        if (formatFlags & kPeakLevel) after += 4;
        seekEntries = totalFrames;
        if (formatFlags & kSeekElements) {
            uint8_t entries[4];
            if (!ReadExact(read, after, entries, sizeof entries)) return std::nullopt;
            seekEntries = Little32(entries);
            after += 4;
        }
        bits = (formatFlags & kEightBits) ? 8 : (formatFlags & kTwentyFourBits) ? 24 : 16;
        blocksPerFrame = version >= 3950                                ? 73728 * 4
                         : version >= 3900 || compression >= 4000 ? 73728
                                                                        : 9216;
        if (!(formatFlags & kCreateWavHeader)) after += wavHeaderLength;
        seekTableAt = after;
    }

    // Each frame has its seek table entry, all of it within the file.
    if (totalFrames == 0 || totalFrames > kMostFrames || seekEntries < totalFrames) return std::nullopt;
    // Before version 3.81 a byte per frame follows the table (and a byte for
    // each unused entry, as the demuxer skips them).
    int64_t tableEnd = seekTableAt + int64_t{totalFrames} * 4;
    if (version < 3810) tableEnd += static_cast<int64_t>(seekEntries);
    if (tableEnd > size) return std::nullopt;
    // The decoder's: mono or stereo, 8, 16 or 24 bits, a level of 1000 to
    // 5000 (5000 from version 3.93).
    if (channels < 1 || channels > 2 || (bits != 8 && bits != 16 && bits != 24) || rate == 0 || rate > 0x7FFFFFFF)
        return std::nullopt;
    if (compression == 0 || compression % 1000 != 0 || compression > kInsane || (version < 3930 && compression == kInsane))
        return std::nullopt;
    if (blocksPerFrame == 0 || blocksPerFrame > kMostBlocksPerFrame || finalFrameBlocks == 0 ||
        finalFrameBlocks > blocksPerFrame)
        return std::nullopt;

    SourceFacts facts;
    facts.format = SourceFormat::Monkey;
    facts.rate = static_cast<int32_t>(rate);
    facts.channels = static_cast<int32_t>(channels);
    facts.bits = static_cast<int32_t>(bits);
    facts.frames = uint64_t{totalFrames - 1} * blocksPerFrame + finalFrameBlocks;
    return facts;
}
