#include "queue/source_probe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "queue/probe_reading.h"

using namespace probe_reading;

namespace {

// Up to count bytes at offset (fewer where the source ends).
std::vector<uint8_t> ReadUpTo(const ByteReader& read, int64_t offset, std::size_t count) {
    std::vector<uint8_t> bytes(count);
    const std::optional<std::size_t> got = read(offset, bytes.data(), count);
    bytes.resize(got ? *got : 0);
    return bytes;
}

uint32_t Big16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t Big24(const uint8_t* p) { return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]; }
uint32_t Big32(const uint8_t* p) { return (Big16(p) << 16) | Big16(p + 2); }
uint64_t Little64(const uint8_t* p) { return uint64_t{Little32(p)} | (uint64_t{Little32(p + 4)} << 32); }

}  // namespace

uint32_t OggCrc(const uint8_t* bytes, std::size_t count) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            // Each entry is the effect of shifting one byte through the register, top bit first,
            // so the loop below can take whole bytes.
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    // The register starts at 0 and is returned without a final inversion, so the common reflected
    // CRC-32 routines give other values.
    uint32_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

SourceFacts DecodedStream(const SourceFacts& source, bool sixteenBits) {
    SourceFacts stream = source;
    if (source.mixedToStereo) stream.channels = 2;
    const bool lossyFloats = source.format == SourceFormat::Aac || source.format == SourceFormat::Wma ||
                             source.format == SourceFormat::WmaPro;
    if (ReadThroughFfmpeg(source.format) && (sixteenBits || lossyFloats)) {
        stream.bits = 16;
        stream.floatSamples = false;
    }
    return stream;
}

const char* LossySourceName(const SourceFacts& source) {
    switch (source.format) {
    case SourceFormat::Aac: return "AAC";
    case SourceFormat::Wma: return "WMA";
    case SourceFormat::WmaPro: return "WMA Pro";
    case SourceFormat::Musepack: return "Musepack";
    case SourceFormat::WavPack: return source.bitrate > 0 ? "WavPack" : "";
    default: return "";
    }
}

// ---- FLAC ------------------------------------------------------------------------

namespace {

// The facts of a STREAMINFO block's 34 bytes, where they are valid.
std::optional<SourceFacts> FactsOfStreamInfo(const uint8_t* info) {
    const uint32_t minBlock = Big16(info);
    const uint32_t maxBlock = Big16(info + 2);
    SourceFacts facts;
    facts.format = SourceFormat::Flac;
    facts.rate = static_cast<int32_t>((uint32_t{info[10]} << 12) | (uint32_t{info[11]} << 4) | (info[12] >> 4));
    facts.channels = ((info[12] >> 1) & 7) + 1;
    facts.bits = static_cast<int32_t>((((info[12] & 1u) << 4) | (info[13] >> 4)) + 1);
    facts.frames = (uint64_t{info[13] & 0x0Fu} << 32) | Big32(info + 14);
    if (minBlock < 16 || maxBlock < minBlock || facts.rate == 0 || facts.bits < 4) return std::nullopt;
    // Three to eight channels have FLAC's speaker layouts: the decoder mixes them down.
    facts.mixedToStereo = facts.channels > 2;
    return facts;
}

}  // namespace

std::optional<SourceFacts> ProbeFlac(const ByteReader& read, int64_t size) {
    const int64_t at = AfterId3v2(read, size);
    uint8_t head[8];
    if (!ReadExact(read, at, head, sizeof head) || std::memcmp(head, "fLaC", 4) != 0) return std::nullopt;
    // The first metadata block is STREAMINFO (type 0) of 34 bytes.
    if ((head[4] & 0x7F) != 0 || Big24(head + 5) < 34) return std::nullopt;
    uint8_t info[34];
    if (!ReadExact(read, at + 8, info, sizeof info)) return std::nullopt;
    return FactsOfStreamInfo(info);
}

// ---- Ogg Vorbis and Opus ---------------------------------------------------------

namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::size_t kLargestPage = kPageHeader + 255 + 255 * 255;
constexpr std::size_t kOggFlacFirstPacket = 9 + 4 + 4 + 34;  // the mapping header, "fLaC", STREAMINFO

// The granule position of the last page of the stream `serial` whose checksum
// holds, in the source's last kLargestPage bytes and a page's more.
std::optional<uint64_t> LastGranule(const ByteReader& read, int64_t size, uint32_t serial) {
    // The second page's worth leaves room to fall back on an earlier page when the last one is cut
    // off, damaged or ends no packet. A smaller source is read whole.
    const int64_t tailSize = std::min<int64_t>(size, 2 * kLargestPage);
    std::vector<uint8_t> tail = ReadUpTo(read, size - tailSize, static_cast<std::size_t>(tailSize));
    // Runs backwards so that the first page to pass is the last in the stream. The decrement in
    // the condition makes the first offset tried size - 27, where a bare header just fits; an
    // empty tail skips the loop.
    for (std::size_t at = tail.size() >= kPageHeader ? tail.size() - kPageHeader + 1 : 0; at-- > 0;) {
        uint8_t* page = tail.data() + at;
        if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0 || Little32(page + 14) != serial) continue;
        const std::size_t segments = page[26];
        // The segment table must lie inside the tail before its lengths are summed, and the whole
        // page before its checksum is taken.
        if (at + kPageHeader + segments > tail.size()) continue;
        std::size_t body = 0;
        for (std::size_t s = 0; s < segments; ++s) body += page[kPageHeader + s];
        const std::size_t length = kPageHeader + segments + body;
        if (at + length > tail.size()) continue;
        const uint32_t stored = Little32(page + 22);
        uint8_t field[4];
        // The checksum is defined with its own field zeroed. The field is put back afterwards
        // because a candidate further back may span these bytes and needs them unchanged for its
        // own checksum.
        std::memcpy(field, page + 22, 4);
        std::memset(page + 22, 0, 4);
        const uint32_t computed = OggCrc(page, length);
        std::memcpy(page + 22, field, 4);
        if (computed != stored) continue;
        const uint64_t granule = Little64(page + 6);
        if (granule == ~uint64_t{0}) continue;  // a page on which no packet ends
        return granule;
    }
    return std::nullopt;
}

}  // namespace

std::optional<SourceFacts> ProbeOgg(const ByteReader& read, int64_t size) {
    uint8_t head[kPageHeader + 255];
    if (!ReadExact(read, 0, head, kPageHeader)) return std::nullopt;
    // The first page begins the stream and holds the identification header.
    if (std::memcmp(head, "OggS", 4) != 0 || head[4] != 0 || !(head[5] & 0x02)) return std::nullopt;
    const uint32_t serial = Little32(head + 14);
    const std::size_t segments = head[26];
    if (segments == 0 || !ReadExact(read, kPageHeader, head + kPageHeader, segments)) return std::nullopt;
    uint8_t packet[19];
    const int64_t packetAt = static_cast<int64_t>(kPageHeader + segments);
    if (!ReadExact(read, packetAt, packet, sizeof packet)) return std::nullopt;

    // Ogg FLAC: 0x7F "FLAC", its version (1.x), the count of header packets,
    // then "fLaC" and the STREAMINFO block, as in a native stream.
    if (packet[0] == 0x7F && std::memcmp(packet + 1, "FLAC", 4) == 0) {
        uint8_t mapped[kOggFlacFirstPacket];
        if (packet[5] != 1 || !ReadExact(read, packetAt, mapped, sizeof mapped) ||
            std::memcmp(mapped + 9, "fLaC", 4) != 0 || (mapped[13] & 0x7F) != 0 || Big24(mapped + 14) < 34)
            return std::nullopt;
        std::optional<SourceFacts> facts = FactsOfStreamInfo(mapped + 17);
        // STREAMINFO's length where it tells one, else the granule position
        // (the samples so far) of the stream's last page.
        if (facts && facts->frames == 0)
            if (const std::optional<uint64_t> granule = LastGranule(read, size, serial)) facts->frames = *granule;
        return facts;
    }

    SourceFacts facts;
    uint64_t preSkip = 0;
    if (packet[0] == 1 && std::memcmp(packet + 1, "vorbis", 6) == 0) {
        if (Little32(packet + 7) != 0) return std::nullopt;  // the only Vorbis version
        facts.format = SourceFormat::Vorbis;
        facts.channels = packet[11];
        facts.rate = static_cast<int32_t>(Little32(packet + 12));
        if (facts.rate <= 0) return std::nullopt;
    } else if (std::memcmp(packet, "OpusHead", 8) == 0) {
        if ((packet[8] >> 4) != 0) return std::nullopt;  // major version 0 only
        facts.format = SourceFormat::Opus;
        facts.channels = packet[9];
        preSkip = Little16(packet + 10);
        facts.rate = 48000;
    } else {
        return std::nullopt;
    }
    if (facts.channels == 0) return std::nullopt;
    facts.bits = 16;
    // Three to eight channels in Vorbis's speaker layouts (Opus's mapping
    // family 1): the decoder mixes them down. Others have no known layout.
    const bool vorbisLayout = facts.format == SourceFormat::Vorbis || packet[18] == 1;
    facts.mixedToStereo = facts.channels > 2 && facts.channels <= 8 && vorbisLayout;
    if (const std::optional<uint64_t> granule = LastGranule(read, size, serial))
        facts.frames = *granule > preSkip ? *granule - preSkip : 0;
    return facts;
}

// ---- MP3 ---------------------------------------------------------------------------

namespace {

struct FrameHeader {
    int version = 0;         // 1: MPEG-1, 2: MPEG-2, 25: MPEG-2.5
    int32_t rate = 0;
    int32_t bitrate = 0;     // kbps
    int32_t channels = 0;
    int64_t length = 0;      // bytes, the header included
    int samplesPerFrame = 0;
};

std::optional<FrameHeader> ParseFrameHeader(const uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
    const int versionBits = (p[1] >> 3) & 3;
    if (versionBits == 1 || ((p[1] >> 1) & 3) != 1) return std::nullopt;  // reserved version; layer III only
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Index 0 is the free format, whose frame length cannot be worked out from the header; 15 and
    // rate index 3 are reserved. The check also keeps the table lookups in range.
    if (bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return std::nullopt;
    static constexpr int32_t kMpeg1Rates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int32_t kMpeg2Rates[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr int32_t kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    FrameHeader frame;
    frame.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    const bool mpeg1 = frame.version == 1;
    frame.bitrate = mpeg1 ? kMpeg1Rates[bitrateIndex] : kMpeg2Rates[bitrateIndex];
    frame.rate = kSampleRates[mpeg1 ? 0 : frame.version == 2 ? 1 : 2][rateIndex];
    frame.channels = (p[3] >> 6) == 3 ? 1 : 2;
    frame.samplesPerFrame = mpeg1 ? 1152 : 576;
    const int padding = (p[2] >> 1) & 1;
    // A frame's samples over 8 give the factor 144 or 72. At 128 kbps and 44100 Hz, 144 * 128000 /
    // 44100 rounds down to 417 bytes, or 418 with the padding byte.
    frame.length = int64_t{mpeg1 ? 144 : 72} * frame.bitrate * 1000 / frame.rate + padding;
    return frame;
}

constexpr std::size_t kSyncSearch = 65536;  // bytes searched for the first frame

// The first frame after any ID3v2 tag, confirmed by the frame that follows
// it where the file goes on: its offset and header.
std::optional<std::pair<int64_t, FrameHeader>> FirstFrame(const ByteReader& read, int64_t size) {
    const int64_t start = AfterId3v2(read, size);
    const std::vector<uint8_t> window = ReadUpTo(read, start, kSyncSearch + 4);
    for (std::size_t at = 0; at + 4 <= window.size(); ++at) {
        const std::optional<FrameHeader> frame = ParseFrameHeader(window.data() + at);
        if (!frame) continue;
        const int64_t frameAt = start + static_cast<int64_t>(at);
        // A frame that goes on in the file is confirmed by the next one's header.
        if (frameAt + frame->length + 4 <= size) {
            uint8_t next[4];
            if (!ReadExact(read, frameAt + frame->length, next, sizeof next)) continue;
            const std::optional<FrameHeader> following = ParseFrameHeader(next);
            if (!following || following->version != frame->version || following->rate != frame->rate) continue;
        }
        return std::pair{frameAt, *frame};
    }
    return std::nullopt;
}

// The length in bytes of the smallest frame of this version and rate: the
// lowest bitrate, no padding.
int64_t SmallestFrame(const FrameHeader& frame) {
    return frame.version == 1 ? int64_t{144} * 32000 / frame.rate : int64_t{72} * 8000 / frame.rate;
}

// How many frames follow one another from the one at `at`: each header of the
// first one's version and rate, each whole within the file.
uint64_t CountFrames(const ByteReader& read, int64_t size, int64_t at, const FrameHeader& first) {
    constexpr std::size_t kChunk = 65536;
    std::vector<uint8_t> chunk;
    int64_t chunkAt = 0;
    uint64_t count = 0;
    while (at + 4 <= size) {
        if (at + 4 > chunkAt + static_cast<int64_t>(chunk.size())) {
            chunk = ReadUpTo(read, at, kChunk);
            chunkAt = at;
            if (chunk.size() < 4) break;
        }
        const std::optional<FrameHeader> frame = ParseFrameHeader(chunk.data() + (at - chunkAt));
        if (!frame || frame->version != first.version || frame->rate != first.rate || at + frame->length > size) break;
        ++count;
        at += frame->length;
    }
    return count;
}

}  // namespace

bool Mp3FrameCountPossible(uint32_t frames, std::optional<uint32_t> bytes, int64_t smallestFrame) {
    if (frames == 0) return false;
    return !bytes || smallestFrame <= 0 || uint64_t{frames} * static_cast<uint64_t>(smallestFrame) <= *bytes;
}

std::optional<Mp3InfoFrame> FindMp3InfoFrame(const ByteReader& read, int64_t size) {
    const std::optional<std::pair<int64_t, FrameHeader>> first = FirstFrame(read, size);
    if (!first) return std::nullopt;
    const auto& [frameAt, frame] = *first;
    Mp3InfoFrame info;
    // A Xing or Info frame (after the side information) or a VBRI frame.
    const int sideInfo = frame.version == 1 ? (frame.channels == 1 ? 17 : 32) : (frame.channels == 1 ? 9 : 17);
    uint8_t tag[18];
    const int64_t xingAt = frameAt + 4 + sideInfo;
    if (ReadExact(read, xingAt, tag, 12) && (std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0) &&
        (Big32(tag + 4) & 1)) {
        const uint32_t flags = Big32(tag + 4);
        info.frames = Big32(tag + 8);
        // (A byte count of zero tells nothing: what a writer leaves that does not know it.)
        if ((flags & 2) && ReadExact(read, xingAt + 12, tag + 12, 4) && Big32(tag + 12) != 0) info.bytes = Big32(tag + 12);
        // The encoder's extension after the fields the flags announce: its delay and padding are no audio.
        const int64_t extension = xingAt + 8 + 4 + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
        uint8_t lame[24];
        if (ReadExact(read, extension, lame, sizeof lame) && std::memcmp(lame, "LAME", 4) == 0) {
            info.delay = (uint32_t{lame[21]} << 4) | (lame[22] >> 4);
            info.padding = ((uint32_t{lame[22]} & 0x0F) << 8) | lame[23];
        }
    } else if (ReadExact(read, frameAt + 36, tag, 18) && std::memcmp(tag, "VBRI", 4) == 0) {
        info.vbri = true;
        info.frames = Big32(tag + 14);
        if (Big32(tag + 10) != 0) info.bytes = Big32(tag + 10);
    } else {
        return std::nullopt;
    }
    info.countPossible = Mp3FrameCountPossible(info.frames, info.bytes, SmallestFrame(frame));
    return info;
}

std::optional<SourceFacts> ProbeMp3(const ByteReader& read, int64_t size) {
    const std::optional<std::pair<int64_t, FrameHeader>> first = FirstFrame(read, size);
    if (!first) return std::nullopt;
    const auto& [frameAt, frame] = *first;
    SourceFacts facts;
    facts.format = SourceFormat::Mp3;
    facts.rate = frame.rate;
    facts.channels = frame.channels;
    facts.bits = 16;
    const uint64_t samplesPerFrame = static_cast<uint64_t>(frame.samplesPerFrame);

    if (const std::optional<Mp3InfoFrame> info = FindMp3InfoFrame(read, size)) {
        if (info->countPossible) {
            facts.frames = uint64_t{info->frames} * samplesPerFrame;
            const uint64_t cut = uint64_t{info->delay} + info->padding;
            if (facts.frames > cut) facts.frames -= cut;
        } else {
            // A count that cannot be the stream's: the frames that follow the
            // info frame, whole (its delay and padding are not to be trusted).
            const uint64_t frames = CountFrames(read, size, frameAt, frame);
            facts.frames = frames > 1 ? (frames - 1) * samplesPerFrame : 0;
        }
        return facts;
    }
    // A constant bitrate: the audio's bytes (a final ID3v1 tag left out) at the first frame's bitrate.
    int64_t end = size;
    uint8_t v1[3];
    if (size - 128 >= frameAt && ReadExact(read, size - 128, v1, 3) && std::memcmp(v1, "TAG", 3) == 0) end -= 128;
    const int64_t audio = end > frameAt ? end - frameAt : 0;
    facts.frames = static_cast<uint64_t>(audio) * 8 * static_cast<uint64_t>(frame.rate) /
                   (static_cast<uint64_t>(frame.bitrate) * 1000);
    return facts;
}
