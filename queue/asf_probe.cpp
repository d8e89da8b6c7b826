// ASF (Windows Media) files of WMA audio: the header object's file
// properties and stream properties (also those the header extension embeds
// in extended stream properties), nothing past the header.

#include <algorithm>
#include <vector>

#include "queue/source_probe.h"
#include "tags/asf_objects.h"

namespace {

// The stream properties read here: the stream type, the flags and the
// type-specific data come within these bytes of any real one.
constexpr std::size_t kStreamPropertiesRead = 4096;
// An extended stream properties object's names and payload extensions before
// an embedded stream properties object are short; a larger one is not read.
constexpr std::size_t kExtendedStreamPropertiesRead = 1u << 20;
constexpr uint16_t kEncryptedStream = 0x8000;  // the stream properties' "encrypted content" flag
constexpr uint32_t kBroadcast = 0x01;          // the file properties' flag: a live stream, its duration unknown

constexpr uint16_t kWma1 = 0x0160;
constexpr uint16_t kWma2 = 0x0161;
constexpr uint16_t kWmaPro = 0x0162;
constexpr uint16_t kWmaLossless = 0x0163;

struct WaveFormat {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    std::optional<uint16_t> extraBits;  // the depth in WMA Pro's and Lossless's codec data
};

struct Stream {
    enum Kind { Audio, Video, Other } kind = Other;
    bool encrypted = false;
    std::optional<WaveFormat> format;  // an audio stream's, where its type-specific data holds one
};

struct FileProperties {
    uint64_t playDuration = 0;  // 100-ns units, the preroll included
    uint64_t preroll = 0;       // ms
    bool broadcast = false;
};

// WAVEFORMATEX: tag, channels, rate, average bytes per second, block align,
// bits per sample, then (optional) the size of the codec data and the data.
std::optional<WaveFormat> ParseWaveFormat(std::string_view bytes) {
    asf::Fields fields(bytes);
    WaveFormat format;
    format.tag = fields.U16();
    format.channels = fields.U16();
    format.rate = fields.U32();
    format.bytesPerSecond = fields.U32();
    format.blockAlign = fields.U16();
    format.bits = fields.U16();
    if (!fields.ok()) return std::nullopt;
    const uint16_t extraSize = fields.U16();
    // WMA Pro's and Lossless's codec data of 18 bytes starts with the depth their decoders use.
    if (fields.ok() && extraSize >= 18 && fields.left() >= 2) format.extraBits = fields.U16();
    return format;
}

// A stream properties object's body: stream type, error correction type, time
// offset, the lengths of the type-specific and error correction data, flags,
// reserved, then the data. Nothing where the lengths overrun it.
std::optional<Stream> ParseStreamProperties(std::string_view body, uint64_t length) {
    asf::Fields fields(body);
    const asf::Guid type = fields.ReadGuid();
    fields.Skip(16 + 8);
    const uint32_t typeSpecific = fields.U32();
    const uint32_t errorCorrection = fields.U32();
    const uint16_t flags = fields.U16();
    fields.Skip(4);
    constexpr uint64_t kFixed = 16 + 16 + 8 + 4 + 4 + 2 + 4;
    if (!fields.ok() || uint64_t{typeSpecific} + errorCorrection > length - kFixed) return std::nullopt;
    Stream stream;
    stream.encrypted = (flags & kEncryptedStream) != 0;
    if (type == asf::kAudioMedia) {
        stream.kind = Stream::Audio;
        // The read part of a longer body holds the start of the data, which is all that is needed.
        stream.format = ParseWaveFormat(fields.Take(std::min<uint64_t>(typeSpecific, fields.left())));
    } else if (type == asf::kVideoMedia || type == asf::kJfifMedia || type == asf::kDegradableJpegMedia) {
        stream.kind = Stream::Video;
    }
    return stream;
}

std::optional<Stream> ReadStreamProperties(const ByteReader& read, const asf::Object& object) {
    const std::optional<std::string> body = asf::BodyStart(read, object, kStreamPropertiesRead);
    if (!body) return std::nullopt;
    return ParseStreamProperties(*body, object.length);
}

// The stream properties object an extended stream properties object may end
// with: after its 64 bytes of fixed fields, its stream names and its payload
// extension systems. Nothing without one (or where it cannot be read).
std::optional<Stream> EmbeddedStream(const ByteReader& read, const asf::Object& object) {
    if (object.length > kExtendedStreamPropertiesRead) return std::nullopt;
    const std::optional<std::string> body = asf::BodyStart(read, object, kExtendedStreamPropertiesRead);
    if (!body) return std::nullopt;
    asf::Fields fields(*body);
    fields.Skip(60);
    const uint16_t names = fields.U16();
    const uint16_t extensions = fields.U16();
    for (uint16_t i = 0; i < names && fields.ok(); ++i) {
        fields.Skip(2);  // language index
        fields.Skip(fields.U16());
    }
    for (uint16_t i = 0; i < extensions && fields.ok(); ++i) {
        fields.Skip(16 + 2);  // extension system GUID, data size
        fields.Skip(fields.U32());
    }
    if (!fields.ok() || fields.left() < asf::kObjectHeader) return std::nullopt;
    if (fields.ReadGuid() != asf::kStreamProperties) return std::nullopt;
    const uint64_t size = fields.U64();
    if (size < asf::kObjectHeader || size - asf::kObjectHeader > fields.left()) return std::nullopt;
    return ParseStreamProperties(fields.Take(size - asf::kObjectHeader), size - asf::kObjectHeader);
}

// File ID, file size, creation date, data packets, play duration, send
// duration, preroll, flags, packet sizes, bitrate.
std::optional<FileProperties> ReadFileProperties(const ByteReader& read, const asf::Object& object) {
    const std::optional<std::string> body = asf::BodyStart(read, object, 80);
    if (!body) return std::nullopt;
    asf::Fields fields(*body);
    fields.Skip(16 + 8 + 8 + 8);
    FileProperties properties;
    properties.playDuration = fields.U64();
    fields.Skip(8);
    properties.preroll = fields.U64();
    properties.broadcast = (fields.U32() & kBroadcast) != 0;
    if (!fields.ok()) return std::nullopt;
    return properties;
}

// The samples per channel of the play duration less the preroll, in whole
// milliseconds as FFmpeg's demuxer gives the stream's duration. An estimate:
// for files of FFmpeg's WMA 1 and 2 encoders (8 to 48 kHz) the decoder gives
// one codec frame fewer (512 to 2048 samples, at most 64 ms); the job counts
// what the decoder gives.
uint64_t FramesOf(const FileProperties& file, uint32_t rate) {
    if (file.broadcast) return 0;
    const uint64_t milliseconds = file.playDuration / 10000;
    if (milliseconds <= file.preroll) return 0;
    const uint64_t played = milliseconds - file.preroll;
    return played / 1000 * rate + played % 1000 * rate / 1000;
}

std::optional<SourceFacts> FactsOf(const WaveFormat& format) {
    SourceFacts facts;
    facts.rate = static_cast<int32_t>(format.rate);
    facts.channels = format.channels;
    if (format.channels == 0 || format.rate == 0 || format.rate > 192000) return std::nullopt;
    switch (format.tag) {
    case kWma1:
    case kWma2:
        // FFmpeg's WMA decoders take at most two channels at 50 kHz, and need the bitrate.
        if (format.channels > 2 || format.rate > 50000 || format.bytesPerSecond == 0) return std::nullopt;
        facts.format = SourceFormat::Wma;
        break;
    case kWmaPro:
        if (format.channels > 8) return std::nullopt;
        facts.format = SourceFormat::WmaPro;
        break;
    case kWmaLossless: {
        // The decoder takes the depth from the codec data where it holds one.
        const uint16_t bits = format.extraBits.value_or(format.bits);
        if (format.channels > 8 || format.blockAlign == 0 || (bits != 16 && bits != 24)) return std::nullopt;
        facts.format = SourceFormat::WmaLossless;
        facts.bits = bits;
        break;
    }
    default:
        return std::nullopt;  // WMA Voice, MP3 and the others
    }
    if (facts.format != SourceFormat::WmaLossless) {
        facts.bits = 32;
        facts.floatSamples = true;
        facts.bitrate = static_cast<int32_t>((uint64_t{format.bytesPerSecond} * 8 + 500) / 1000);
    }
    facts.mixedToStereo = format.channels > 2;
    return facts;
}

}  // namespace

std::optional<SourceFacts> ProbeAsf(const ByteReader& read, int64_t size) {
    const std::optional<asf::Objects> header = asf::HeaderObjects(read, size);
    if (!header || !header->whole) return std::nullopt;
    std::optional<FileProperties> file;
    std::vector<Stream> streams;
    const auto take = [&streams](std::optional<Stream> stream) {
        if (!stream) return false;
        streams.push_back(*stream);
        return true;
    };
    for (const asf::Object& object : header->objects) {
        if (object.guid == asf::kFileProperties) {
            if (!(file = ReadFileProperties(read, object))) return std::nullopt;
        } else if (object.guid == asf::kStreamProperties) {
            if (!take(ReadStreamProperties(read, object))) return std::nullopt;
        } else if (object.guid == asf::kContentEncryption || object.guid == asf::kExtendedContentEncryption) {
            return std::nullopt;
        } else if (object.guid == asf::kHeaderExtension) {
            const asf::Objects extension = asf::ExtensionObjects(read, object);
            if (!extension.whole) return std::nullopt;
            for (const asf::Object& inner : extension.objects) {
                if (inner.guid == asf::kAdvancedContentEncryption) return std::nullopt;
                if (inner.guid == asf::kExtendedStreamProperties) take(EmbeddedStream(read, inner));
            }
        }
    }
    if (!file) return std::nullopt;
    for (const Stream& stream : streams)
        if (stream.kind == Stream::Video || stream.encrypted) return std::nullopt;
    for (const Stream& stream : streams) {
        if (stream.kind != Stream::Audio) continue;
        // The first audio stream decides.
        if (!stream.format) return std::nullopt;
        std::optional<SourceFacts> facts = FactsOf(*stream.format);
        if (facts) facts->frames = FramesOf(*file, stream.format->rate);
        return facts;
    }
    return std::nullopt;
}
