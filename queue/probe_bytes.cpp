#include "queue/probe_bytes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "utils/numbers.h"

namespace {

constexpr uint16_t kMpegLayer3FormatTag = 85;

// Reads exactly count bytes at offset; false when the source is shorter.
bool ReadExactly(const ByteReader& read, int64_t offset, uint8_t* buffer, std::size_t count) {
    const std::optional<std::size_t> got = read(offset, buffer, count);
    return got && *got == count;
}

uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t Little32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t Big32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// A 4-byte group as text up to its first NUL.
std::string GroupText(const uint8_t* group) {
    std::size_t length = 0;
    while (length < 4 && group[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(group), length);
}

// Offset of the first 4-byte group equal to "COMM" at 12, 16, 20, ...,
// or -1 when the file ends first.
int64_t FindCommGroup(const ByteReader& read, int64_t size) {
    constexpr std::size_t kBlock = 64 * 1024;  // a multiple of 4, so groups never straddle blocks
    std::vector<uint8_t> buffer(kBlock);
    for (int64_t offset = 12; offset + 4 <= size; offset += kBlock) {
        const auto want = static_cast<std::size_t>(std::min<int64_t>(kBlock, size - offset));
        const std::optional<std::size_t> got = read(offset, buffer.data(), want);
        if (!got || *got == 0) return -1;
        for (std::size_t at = 0; at + 4 <= *got; at += 4)
            if (std::equal(buffer.begin() + at, buffer.begin() + at + 4, "COMM")) return offset + at;
        if (*got < want) return -1;
    }
    return -1;
}

// Offset of the "COMM" chunk found by walking the chunks behind the form
// header (identifier, big-endian size, data padded to an even length), or -1.
// This finds the chunk behind chunks of any even length, such as a comment.
int64_t FindCommChunk(const ByteReader& read, int64_t size) {
    int64_t offset = 12;
    while (offset + 8 <= size) {
        uint8_t chunk[8];
        if (!ReadExactly(read, offset, chunk, sizeof chunk)) return -1;
        if (std::equal(chunk, chunk + 4, "COMM")) return offset;
        const int64_t length = Big32(chunk + 4);
        offset += 8 + length + (length & 1);
    }
    return -1;
}

constexpr uint16_t kPcmFormatTag = 1;
constexpr uint16_t kFloatFormatTag = 3;
constexpr uint16_t kALawFormatTag = 6;
constexpr uint16_t kMuLawFormatTag = 7;
constexpr uint16_t kExtensibleFormatTag = 0xFFFE;
// The sub-format GUIDs of WAVE_FORMAT_EXTENSIBLE are a format tag followed by these 14 bytes.
constexpr uint8_t kSubFormatGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

WaveEncoding EncodingOfTag(uint16_t tag) {
    switch (tag) {
    case kPcmFormatTag: return WaveEncoding::Pcm;
    case kFloatFormatTag: return WaveEncoding::Float;
    case kALawFormatTag: return WaveEncoding::ALaw;
    case kMuLawFormatTag: return WaveEncoding::MuLaw;
    default: return WaveEncoding::Other;
    }
}

uint64_t Little64(const uint8_t* p) {
    return static_cast<uint32_t>(Little32(p)) | (static_cast<uint64_t>(static_cast<uint32_t>(Little32(p + 4))) << 32);
}

// Where a WAV file's chunks put its format and its samples: offsets of the
// chunks' data, -1 where there is none.
struct WaveChunks {
    int64_t fmt = -1;
    int64_t fmtSize = 0;
    int64_t data = -1;
    uint64_t dataSize = 0;
};

// Walks the chunks from offset 12 up to the "data" chunk: the "fmt " chunk
// counts only before it. In an RF64 file a 32-bit size of 0xFFFFFFFF is the
// "ds64" chunk's (which comes first) for the data chunk. Stops at the file's
// end and after a bounded number of chunks (a file of tiny chunks is no
// sound file anyone made).
WaveChunks WalkWaveChunks(const ByteReader& read, int64_t size, bool rf64) {
    constexpr int kMostChunks = 1024;
    WaveChunks found;
    std::optional<uint64_t> ds64DataSize;
    int64_t offset = 12;
    for (int n = 0; n < kMostChunks && offset + 8 <= size; ++n) {
        uint8_t chunk[8];
        if (!ReadExactly(read, offset, chunk, sizeof chunk)) break;
        uint64_t length = static_cast<uint32_t>(Little32(chunk + 4));
        if (rf64 && std::equal(chunk, chunk + 4, "ds64")) {
            uint8_t sizes[16];  // the RIFF size, then the data size, 64 bits each
            if (length >= 16 && ReadExactly(read, offset + 8, sizes, sizeof sizes)) ds64DataSize = Little64(sizes + 8);
        } else if (std::equal(chunk, chunk + 4, "fmt ") && found.fmt < 0) {
            found.fmt = offset + 8;
            found.fmtSize = static_cast<int64_t>(length);
        } else if (std::equal(chunk, chunk + 4, "data")) {
            if (rf64 && length == 0xFFFFFFFF && ds64DataSize) length = *ds64DataSize;
            found.data = offset + 8;
            found.dataSize = length;
            break;
        }
        // Beyond the file's end the walk is over anyway.
        if (length > static_cast<uint64_t>(size)) break;
        offset += 8 + static_cast<int64_t>(length) + static_cast<int64_t>(length & 1);
    }
    return found;
}

}  // namespace

std::optional<int32_t> ExtendedToInt(const std::array<uint8_t, 10>& b) {
    const int exponent = ((b[0] & 0x7F) << 8) | b[1];
    const bool negative = (b[0] & 0x80) != 0;
    const uint32_t hi = Big32(&b[2]);
    const uint32_t lo = Big32(&b[6]);
    if (exponent == 0 && hi == 0 && lo == 0) return 0;
    if (exponent == 0x7FFF) return 0;  // infinity or not-a-number

    const double first = std::ldexp(static_cast<double>(hi), exponent - 16414);
    const double value = first + std::ldexp(static_cast<double>(lo), exponent - 16446);
    // Beyond this no rounding can bring the value into range (and it keeps
    // infinities and huge values away from the integer conversion).
    if (!(value < 4294967296.0)) return std::nullopt;
    int64_t rounded = RoundEven(value);
    if (negative) rounded = -rounded;
    if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

int LimitBitrateBySampleRate(int bitrate, int32_t sampleRate) {
    if (sampleRate < 32000 && bitrate > 160) bitrate = 160;
    if (sampleRate > 22050 && bitrate < 32) bitrate = 32;
    return bitrate;
}

int64_t EstimatedMp3Size(const WaveGroup& wave, int32_t bitrate) {
    const long double byteRate = static_cast<long double>(wave.Channels) * wave.Bits * wave.Rate;
    if (byteRate <= 0) return 0;
    const long double exact = wave.Size / byteRate * (static_cast<long double>(bitrate) * 1000);
    // Compared before rounding: a value beyond 64 bits has no integer to become.
    if (!(exact < kLargestInt64)) return std::numeric_limits<int64_t>::max();
    return exact < 0 ? 0 : RoundEven(exact);
}

ProbedHeader ReadHeader(const ByteReader& read, int64_t size) {
    ProbedHeader header;
    uint8_t start[36] = {};
    const std::optional<std::size_t> got = read(0, start, sizeof start);
    if (!got || *got < 12) return header;
    const std::string type = GroupText(start) + GroupText(start + 8);

    if (type == "RIFFWAVE" || type == "RF64WAVE" || type == "BW64WAVE") {
        const bool rf64 = type != "RIFFWAVE";
        const WaveChunks chunks = WalkWaveChunks(read, size, rf64);
        if (chunks.fmt < 0 && rf64) return header;
        // Without a format chunk found, the fixed offsets of the plain layout.
        const int64_t fmt = chunks.fmt >= 0 ? chunks.fmt : 20;
        uint8_t fields[40] = {};  // WAVEFORMATEX up to the bits, then the extensible part
        const std::optional<std::size_t> have = read(fmt, fields, sizeof fields);
        // A header cut short before the bits-per-sample field is not a WAV header.
        if (!have || *have < 16 || fmt + 16 > size) return header;
        const uint16_t tag = Little16(fields);
        if (tag == kMpegLayer3FormatTag) return header;
        header.channels = Little16(fields + 2);
        header.rate = Little32(fields + 4);
        header.bits = Little16(fields + 14);
        header.recognised = true;

        WaveForm& form = header.form;
        form.container = rf64 ? WaveContainer::Rf64 : WaveContainer::Riff;
        form.channels = Little16(fields + 2);
        form.bits = Little16(fields + 14);
        form.encoding = EncodingOfTag(tag);
        const int64_t fmtSize = chunks.fmt >= 0 ? chunks.fmtSize : 16;
        if (tag == kExtensibleFormatTag) {
            form.extensible = true;
            form.encoding = WaveEncoding::Other;
            if (fmtSize >= 40 && *have >= 40 && std::equal(fields + 26, fields + 40, kSubFormatGuidTail)) {
                form.channelMask = static_cast<uint32_t>(Little32(fields + 20));
                form.encoding = EncodingOfTag(Little16(fields + 24));
            }
        }
        const uint16_t blockAlign = Little16(fields + 12);
        if (chunks.data >= 0 && blockAlign != 0) {
            // A data chunk that claims more than the file holds ends with the file.
            const uint64_t inFile = static_cast<uint64_t>(std::max<int64_t>(0, size - chunks.data));
            header.frames = std::min(chunks.dataSize, inFile) / blockAlign;
        }
    } else if (type == "FORMAIFF") {
        // The chunk walk first; the scan of 4-byte groups still serves files
        // whose chunk sizes are damaged.
        int64_t comm = FindCommChunk(read, size);
        if (comm < 0) comm = FindCommGroup(read, size);
        if (comm < 0) return header;
        uint8_t fields[22];  // chunk size, channels, frames, bits, extended rate
        if (!ReadExactly(read, comm + 4, fields, sizeof fields)) return header;
        std::array<uint8_t, 10> extended;
        std::copy(fields + 12, fields + 22, extended.begin());
        const std::optional<int32_t> rate = ExtendedToInt(extended);
        if (!rate) return header;
        header.channels = Big16(fields + 4);
        header.bits = Big16(fields + 10);
        header.rate = *rate;
        header.recognised = true;
        header.form.container = WaveContainer::Aiff;
        header.form.channels = static_cast<uint32_t>(header.channels);
        header.form.bits = static_cast<uint32_t>(header.bits);
        header.frames = Big32(fields + 6);
    }
    return header;
}

namespace {

// The figures of a stream of `size` bytes with this header, whatever its size.
std::optional<ProbedJob> FiguresOfStream(const ProbedHeader& header, int64_t size, const ProbeRules& rules) {
    if (header.channels == 0 || header.bits == 0 || header.rate == 0) return std::nullopt;
    // The bits per second of the source must fit the 32-bit product.
    const int64_t product = int64_t{header.channels} * header.bits * header.rate;
    if (product <= 0 || product > std::numeric_limits<int32_t>::max()) return std::nullopt;

    ProbedJob job;
    job.channels = header.channels;
    job.bits = header.bits;
    job.rate = header.rate;
    job.bitrate = rules.bitrate;
    if (rules.limitsBitrateBySampleRate) job.bitrate = LimitBitrateBySampleRate(job.bitrate, header.rate);
    // size / product is the playing time divided by 8: the estimate
    // is rounded to a multiple of 8 seconds.
    const long double eighths = static_cast<long double>(size) / static_cast<long double>(product);
    const long double mp3Exact = eighths * (static_cast<long double>(job.bitrate) * 1000);
    constexpr long double kMax = std::numeric_limits<int32_t>::max();
    // Estimates that the fields cannot hold (32-bit seconds, a 64-bit MP3
    // size) come only from absurd headers or bitrates.
    if (eighths * 8 > kMax + 4.0L || !(mp3Exact < kLargestInt64) || !(mp3Exact > -kLargestInt64)) return std::nullopt;
    const int64_t secondsValue = RoundEven(eighths) * 8;
    if (secondsValue > kMax) return std::nullopt;
    job.seconds = static_cast<int32_t>(secondsValue);
    job.mp3Size = RoundEven(mp3Exact);

    if (std::find(rules.acceptedRates.begin(), rules.acceptedRates.end(), header.rate) == rules.acceptedRates.end())
        return std::nullopt;
    return job;
}

}  // namespace

std::optional<ProbedJob> ProbeFigures(const ProbedHeader& header, int64_t size, const ProbeRules& rules) {
    if (!header.recognised || size > kLargestSource) return std::nullopt;
    // The encoders read no RF64 file: only its decoded stream is taken.
    if (header.form.container == WaveContainer::Rf64) return std::nullopt;
    return FiguresOfStream(header, size, rules);
}

int64_t DecodedWaveSize(const ProbedHeader& header, bool sixteenBits) {
    const DecodedForm out = DecodedFormOf(header.form, sixteenBits);
    const uint64_t frameBytes = uint64_t{out.channels} * (out.bits / 8);
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - 44);
    const uint64_t frames = header.frames.value_or(0);
    if (frameBytes != 0 && frames > limit / frameBytes) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(44 + frames * frameBytes);
}

std::optional<ProbedJob> ProbeDecodedWaveFigures(const ProbedHeader& header, const ProbeRules& rules) {
    if (!header.recognised || !header.frames || !DecodableWaveForm(header.form)) return std::nullopt;
    if (header.form.channels != static_cast<uint32_t>(header.channels)) return std::nullopt;
    const DecodedForm out = DecodedFormOf(header.form, rules.decodesWaveToSixteenBits);
    ProbedHeader stream = header;
    stream.channels = static_cast<int32_t>(out.channels);
    stream.bits = static_cast<int32_t>(out.bits);
    return FiguresOfStream(stream, DecodedWaveSize(header, rules.decodesWaveToSixteenBits), rules);
}

int64_t DecodedSize(const SourceFacts& facts, int64_t size) {
    if (facts.frames == 0) return size > std::numeric_limits<int64_t>::max() / 2 ? size : size * 2;
    const uint64_t frameBytes = static_cast<uint64_t>(facts.channels) * static_cast<uint64_t>((facts.bits + 7) / 8);
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - 44);
    if (frameBytes == 0 || facts.frames > limit / frameBytes) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(44 + facts.frames * frameBytes);
}

std::optional<ProbedJob> ProbeSourceFigures(const SourceFacts& facts, int64_t size, const ProbeRules& rules) {
    if (facts.channels < 1 || facts.channels > 2) return std::nullopt;
    // FLAC and WavPack may leave the length untold (a stream written as it was recorded).
    if (facts.frames == 0 && facts.format != SourceFormat::Flac && facts.format != SourceFormat::WavPack)
        return std::nullopt;
    const bool rateTaken = rules.resamplesDecodedSources
                               ? facts.rate >= 8000 && facts.rate <= 192000
                               : std::find(rules.acceptedRates.begin(), rules.acceptedRates.end(), facts.rate) !=
                                     rules.acceptedRates.end();
    if (!rateTaken) return std::nullopt;
    ProbedHeader header;
    header.recognised = true;
    header.channels = facts.channels;
    header.bits = (facts.bits + 7) / 8 * 8;
    header.rate = facts.rate;
    // The rate is checked above: the stream's rules take it.
    const int rate[] = {facts.rate};
    ProbeRules streamRules = rules;
    streamRules.acceptedRates = rate;
    // A decoded stream may be longer than a RIFF header can describe.
    return FiguresOfStream(header, DecodedSize(facts, size), streamRules);
}
