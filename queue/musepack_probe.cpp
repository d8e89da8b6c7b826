// Musepack: stream version 7 ("MP+", a fixed header) and 8 ("MPCK", then
// packets of a two-letter key and a variable-length size, the stream header
// "SH" among the first), as FFmpeg's demuxers and decoders read them. Both
// decode to 16-bit samples.

#include <algorithm>

#include "queue/probe_reading.h"
#include "queue/source_probe.h"

using namespace probe_reading;

namespace {

constexpr int32_t kRates[4] = {44100, 48000, 37800, 32000};
constexpr uint64_t kFrameSamples = 1152;
constexpr uint32_t kBands = 32;  // the decoders' subbands: a stream uses fewer

// SV7: "MP+", the version byte, the frame count, then 16 bytes of 32-bit
// little-endian words, the first of them holding the bands used and the
// rate. FFmpeg's decoder plays every frame whole: the last frame's length in
// the header is not applied (the demuxer never marks a frame the last), so
// the stream gives frames * 1152 samples.
std::optional<SourceFacts> ProbeVersion7(const ByteReader& read, int64_t size, int64_t start) {
    uint8_t header[24];
    if (!ReadExact(read, start, header, sizeof header)) return std::nullopt;
    if (header[3] != 0x07 && header[3] != 0x17) return std::nullopt;  // version 7 (and its 7.1)
    const uint32_t frames = Little32(header + 4);
    if (uint64_t{frames} * 32 >= 0xFFFFFFFFu) return std::nullopt;  // the demuxer's limit on its index
    if ((header[11] & 0x3F) >= kBands) return std::nullopt;
    SourceFacts facts;
    facts.format = SourceFormat::Musepack;
    facts.rate = kRates[header[10] & 3];
    facts.channels = 2;  // always stereo
    facts.bits = 16;
    facts.frames = uint64_t{frames} * kFrameSamples;
    facts.bitrate = KilobitsPerSecond(size - start, facts.frames, facts.rate);
    return facts;
}

// A variable-length number of SV8: 7 bits a byte, most significant first,
// the top bit set on every byte but the last; at most 9 bytes read.
std::optional<uint64_t> Varlen(const uint8_t* bytes, std::size_t count, std::size_t& at) {
    uint64_t value = 0;
    for (int length = 0; length < 9 && at < count; ++length) {
        const uint8_t byte = bytes[at++];
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return value;
    }
    return std::nullopt;
}

constexpr int kMostPackets = 64;  // packets before the stream header
constexpr std::size_t kPacketHead = 2 + 9;

// SV8: the stream header's CRC, version 8, the samples and the silence at
// their start (both variable-length), then the rate, bands, channels and
// frames per block. Its length: the samples less that silence.
std::optional<SourceFacts> ProbeVersion8(const ByteReader& read, int64_t size, int64_t start) {
    int64_t at = start + 4;
    for (int packet = 0; packet < kMostPackets; ++packet) {
        uint8_t head[kPacketHead];
        const std::optional<std::size_t> got = read(at, head, sizeof head);
        if (!got || *got < 3) return std::nullopt;
        if (head[0] < 'A' || head[0] > 'Z' || head[1] < 'A' || head[1] > 'Z') return std::nullopt;
        std::size_t used = 2;
        const std::optional<uint64_t> length = Varlen(head, *got, used);  // the whole packet's, key and size included
        if (!length || *length < used || *length > static_cast<uint64_t>(size - at)) return std::nullopt;
        if (head[0] != 'S' || head[1] != 'H') {
            at += static_cast<int64_t>(*length);
            continue;
        }
        uint8_t body[4 + 1 + 9 + 9 + 2];
        const std::size_t bodyLength = std::min<std::size_t>(sizeof body, static_cast<std::size_t>(*length - used));
        if (bodyLength < 4 + 1 + 1 + 1 + 2 || !ReadExact(read, at + static_cast<int64_t>(used), body, bodyLength))
            return std::nullopt;
        if (body[4] != 8) return std::nullopt;
        std::size_t field = 5;
        const std::optional<uint64_t> samples = Varlen(body, bodyLength, field);
        const std::optional<uint64_t> silence = samples ? Varlen(body, bodyLength, field) : std::nullopt;
        if (!silence || field + 2 > bodyLength) return std::nullopt;
        const uint8_t rateAndBands = body[field];
        const uint8_t channelsAndFrames = body[field + 1];
        // The decoder's: one of the four rates, fewer than 32 bands, mono or stereo.
        if ((rateAndBands >> 5) >= 4 || (rateAndBands & 0x1F) + 1u >= kBands || (channelsAndFrames >> 4) > 1)
            return std::nullopt;
        SourceFacts facts;
        facts.format = SourceFormat::Musepack;
        facts.rate = kRates[rateAndBands >> 5];
        facts.channels = (channelsAndFrames >> 4) + 1;
        facts.bits = 16;
        facts.frames = *samples > *silence ? *samples - *silence : 0;
        facts.bitrate = KilobitsPerSecond(size - start, facts.frames, facts.rate);
        return facts;
    }
    return std::nullopt;
}

}  // namespace

std::optional<SourceFacts> ProbeMusepack(const ByteReader& read, int64_t size) {
    const int64_t start = AfterId3v2(read, size);
    uint8_t magic[4];
    if (!ReadExact(read, start, magic, sizeof magic)) return std::nullopt;
    if (std::memcmp(magic, "MP+", 3) == 0) return ProbeVersion7(read, size, start);
    if (std::memcmp(magic, "MPCK", 4) == 0) return ProbeVersion8(read, size, start);
    return std::nullopt;
}
