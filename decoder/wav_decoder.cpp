// WAV (RIFF, RF64, BW64) and AIFF files in the forms the encoders do not
// read (decoder/wave_form.h): float, A-law and µ-law, RF64, more than two
// channels. The chunks are walked for the format and the samples, which are
// written as the plain PCM of DecodedFormOf, more than two channels mixed
// down to stereo (decoder/downmix.h). A-law and µ-law expand by G.711's
// tables, float becomes 32-bit integers as ffmpeg converts it (times 2^31,
// rounded to nearest even, kept within range), so that the stream is the
// one Debian's ffmpeg decodes the file to (for an encoder of 16-bit samples
// alone, to 16 bits: integers lose their low bits, as in ffmpeg). A data chunk that claims more
// than the file holds ends with the file; a last partial frame is left out.
// Every PCM WAV and AIFF file decodes so too (a range of one goes through
// here): a range is read from its first frame's bytes on.
#include "decoder/decoders.h"
#include "decoder/downmix.h"
#include "decoder/wave_form.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct WaveSource {
    WaveForm form;
    uint32_t rate = 0;
    uint64_t data = 0;        // offset of the first sample
    uint64_t frames = 0;      // whole frames in the file
    bool big_endian = false;  // AIFF
};

uint32_t Little(const unsigned char* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; i--)
        value = (value << 8) | p[i];
    return value;
}

uint32_t Big(const unsigned char* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++)
        value = (value << 8) | p[i];
    return value;
}

WaveEncoding EncodingOf(uint32_t tag)
{
    switch (tag) {
    case 1: return WaveEncoding::Pcm;
    case 3: return WaveEncoding::Float;
    case 6: return WaveEncoding::ALaw;
    case 7: return WaveEncoding::MuLaw;
    default: return WaveEncoding::Other;
    }
}

[[noreturn]] void Unsupported(const std::string& what) { throw DecodeError(Exit::Unsupported, what); }

WaveSource ReadRiff(SourceFile& source, bool rf64)
{
    WaveSource wave;
    wave.form.container = rf64 ? WaveContainer::Rf64 : WaveContainer::Riff;
    unsigned char fmt[40] = {};
    bool have_fmt = false;
    uint64_t ds64_data = 0;
    bool have_ds64 = false;
    for (uint64_t at = 12; at + 8 <= source.size();) {
        unsigned char chunk[8];
        if (source.ReadAt(at, chunk, 8) != 8)
            break;
        uint64_t length = Little(chunk + 4, 4);
        if (rf64 && memcmp(chunk, "ds64", 4) == 0) {
            unsigned char sizes[16];
            if (length >= 16 && source.ReadAt(at + 8, sizes, 16) == 16) {
                ds64_data = Little(sizes + 8, 4) | uint64_t(Little(sizes + 12, 4)) << 32;
                have_ds64 = true;
            }
        } else if (memcmp(chunk, "fmt ", 4) == 0 && !have_fmt) {
            if (length < 16 || source.ReadAt(at + 8, fmt, std::min<uint64_t>(length, sizeof fmt)) < 16)
                Unsupported("a WAV format chunk cut short");
            have_fmt = true;
            uint32_t tag = Little(fmt, 2);
            wave.form.channels = Little(fmt + 2, 2);
            wave.rate = Little(fmt + 4, 4);
            wave.form.bits = Little(fmt + 14, 2);
            if (tag == 0xFFFE && length >= 40) {
                wave.form.extensible = true;
                wave.form.channelMask = Little(fmt + 20, 4);
                tag = Little(fmt + 24, 2);
            }
            wave.form.encoding = EncodingOf(tag);
        } else if (memcmp(chunk, "data", 4) == 0) {
            if (!have_fmt)
                Unsupported("WAV samples before their format chunk");
            if (rf64 && length == 0xFFFFFFFF && have_ds64)
                length = ds64_data;
            wave.data = at + 8;
            const uint64_t in_file = source.size() - wave.data;
            const uint64_t frame_bytes = uint64_t(wave.form.channels) * (wave.form.bits / 8);
            if (frame_bytes == 0)
                Unsupported("a WAV format without samples");
            wave.frames = std::min(length, in_file) / frame_bytes;
            return wave;
        }
        at += 8 + length + (length & 1);
    }
    Unsupported(have_fmt ? "a WAV file without samples" : "a WAV file without its format chunk");
}

WaveSource ReadAiff(SourceFile& source)
{
    WaveSource wave;
    wave.form.container = WaveContainer::Aiff;
    wave.big_endian = true;
    bool have_comm = false;
    for (uint64_t at = 12; at + 8 <= source.size();) {
        unsigned char chunk[8];
        if (source.ReadAt(at, chunk, 8) != 8)
            break;
        const uint64_t length = Big(chunk + 4, 4);
        if (memcmp(chunk, "COMM", 4) == 0) {
            unsigned char comm[18];
            if (length < 18 || source.ReadAt(at + 8, comm, 18) != 18)
                Unsupported("an AIFF COMM chunk cut short");
            wave.form.channels = Big(comm, 2);
            wave.form.bits = Big(comm + 6, 2);
            // The 80-bit extended rate: its exponent and the top 32 bits of its mantissa.
            const int exponent = int(Big(comm + 8, 2) & 0x7FFF) - 16383;
            const double mantissa = Big(comm + 10, 4);
            wave.rate = exponent < 0 || exponent > 31 ? 0 : uint32_t(std::lround(std::ldexp(mantissa, exponent - 31)));
            have_comm = true;
        } else if (memcmp(chunk, "SSND", 4) == 0 && have_comm) {
            unsigned char offset[4];
            if (length < 8 || source.ReadAt(at + 8, offset, 4) != 4)
                Unsupported("an AIFF SSND chunk cut short");
            wave.data = at + 16 + Big(offset, 4);
            const uint64_t in_file = wave.data < source.size() ? source.size() - wave.data : 0;
            const uint64_t claimed = length - 8 - std::min<uint64_t>(length - 8, Big(offset, 4));
            const uint64_t frame_bytes = uint64_t(wave.form.channels) * ((wave.form.bits + 7) / 8);
            if (frame_bytes == 0)
                Unsupported("an AIFF format without samples");
            wave.frames = std::min(claimed, in_file) / frame_bytes;
            return wave;
        }
        at += 8 + length + (length & 1);
    }
    Unsupported("an AIFF file without its COMM and SSND chunks");
}

// G.711 as ffmpeg's pcm codecs expand it (libavcodec/pcm_tablegen.h).
int ALawToLinear(unsigned char a)
{
    a ^= 0x55;
    int t = a & 0x0F;
    const int segment = (a & 0x70) >> 4;
    t = segment ? (t + t + 1 + 32) << (segment + 2) : (t + t + 1) << 3;
    return (a & 0x80) ? t : -t;
}

int MuLawToLinear(unsigned char u)
{
    u = ~u;
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return (u & 0x80) ? 0x84 - t : t - 0x84;
}

// A float sample as an integer of 32 or 16 bits, as ffmpeg's converter
// makes it: times 2^31 or 2^15, rounded to nearest even, kept within range.
int32_t FloatToInt(double x, uint32_t bits)
{
    if (std::isnan(x))
        return 0;
    const double top = std::ldexp(1.0, int(bits) - 1);
    const double scaled = std::nearbyint(x * top);
    if (scaled >= top - 1)
        return int32_t(top - 1);
    if (scaled <= -top)
        return int32_t(-top);
    return int32_t(scaled);
}

// One sample of the source as a signed integer at the output's bits.
int32_t SampleAt(const unsigned char* p, const WaveSource& wave, uint32_t out_bits)
{
    const uint32_t bytes = wave.form.bits / 8;
    switch (wave.form.encoding) {
    case WaveEncoding::ALaw: return ALawToLinear(*p);
    case WaveEncoding::MuLaw: return MuLawToLinear(*p);
    case WaveEncoding::Float: {
        if (bytes == 4) {
            const uint32_t raw = Little(p, 4);
            float value;
            memcpy(&value, &raw, 4);
            return FloatToInt(value, out_bits);
        }
        const uint64_t raw = Little(p, 4) | uint64_t(Little(p + 4, 4)) << 32;
        double value;
        memcpy(&value, &raw, 8);
        return FloatToInt(value, out_bits);
    }
    default: break;
    }
    uint32_t raw = wave.big_endian ? Big(p, int(bytes)) : Little(p, int(bytes));
    int32_t value;
    if (bytes == 1 && !wave.big_endian)
        value = int32_t(raw) - 128;  // WAV's 8-bit samples are unsigned
    else
        value = int32_t(raw << (32 - 8 * bytes)) >> (32 - 8 * bytes);
    // Fewer bits (16 for BladeEnc) drop the low ones, as ffmpeg's converter does.
    if (out_bits < 8 * bytes)
        return value >> (8 * bytes - out_bits);
    return out_bits > 8 * bytes ? value * (1 << (out_bits - 8 * bytes)) : value;
}

void PutSample(unsigned char*& at, int32_t value, uint32_t bits)
{
    if (bits == 8) {
        *at++ = uint8_t(value + 128);
        return;
    }
    for (uint32_t b = 0; b < bits / 8; b++)
        *at++ = uint8_t(uint32_t(value) >> (8 * b));
}

}  // namespace

void DecodeWave(SourceFile& source, WavWriter& output, bool sixteen_bits)
{
    unsigned char head[12] = {};
    if (source.ReadAt(0, head, 12) != 12)
        Unsupported("too short for a WAV or AIFF header");
    WaveSource wave;
    if (memcmp(head + 8, "WAVE", 4) == 0 && memcmp(head, "RIFF", 4) == 0)
        wave = ReadRiff(source, false);
    else if (memcmp(head + 8, "WAVE", 4) == 0 && (memcmp(head, "RF64", 4) == 0 || memcmp(head, "BW64", 4) == 0))
        wave = ReadRiff(source, true);
    else if (memcmp(head, "FORM", 4) == 0 && memcmp(head + 8, "AIFF", 4) == 0)
        wave = ReadAiff(source);
    else
        Unsupported("a RIFF or FORM file of another kind (AIFF-C, ...)");
    if (!DecodableWaveForm(wave.form) || (wave.big_endian && wave.form.encoding != WaveEncoding::Pcm))
        Unsupported("a WAV or AIFF sample form this decoder does not know");
    if (wave.rate == 0)
        Unsupported("a sample rate of 0");

    const DecodedForm out = DecodedFormOf(wave.form, sixteen_bits);
    PcmFormat format;
    format.rate = wave.rate;
    format.channels = uint16_t(out.channels);
    format.bits = format.valid_bits = uint16_t(out.bits);
    output.Begin(format, wave.frames);

    const unsigned channels = wave.form.channels;
    const uint32_t mask = wave.form.channelMask;
    const size_t frame_bytes = size_t(channels) * (wave.form.bits / 8);
    constexpr size_t kBlock = 4096;  // frames at a time
    std::vector<unsigned char> in(kBlock * frame_bytes);
    std::vector<int32_t> samples(kBlock * channels);
    std::vector<int16_t> samples16(kBlock * channels);
    std::vector<unsigned char> bytes(kBlock * out.channels * (out.bits / 8));
    // A range starts where its first frame's bytes are.
    uint64_t done = std::min(output.piece_first(), wave.frames);
    output.SkipTo(done);
    if (source.Seek((long long)(wave.data + done * frame_bytes), SEEK_SET) != 0)
        throw DecodeError(Exit::Unsupported, "cannot read the file");
    while (done < wave.frames && !output.PieceDone()) {
        const size_t count = size_t(std::min<uint64_t>(kBlock, wave.frames - done));
        const long long got = source.Read(in.data(), count * frame_bytes);
        if (got < 0)
            throw DecodeError(Exit::Unsupported, "cannot read the file at " + PositionText(done, wave.rate));
        if (size_t(got) < count * frame_bytes)
            throw DecodeError(Exit::Truncated, "the samples end early at " + PositionText(done, wave.rate));
        for (size_t i = 0; i < count * channels; i++)
            samples[i] = SampleAt(in.data() + i * (wave.form.bits / 8), wave, out.bits);
        if (channels > 2) {
            if (out.bits == 16) {
                for (size_t i = 0; i < count * channels; i++)
                    samples16[i] = int16_t(samples[i]);
                downmix::ToStereo(samples16.data(), count, channels, mask, samples16.data());
                for (size_t i = 0; i < count * 2; i++)
                    samples[i] = samples16[i];
            } else {
                downmix::ToStereo(samples.data(), count, channels, mask, out.bits, samples.data());
            }
        }
        unsigned char* at = bytes.data();
        for (size_t i = 0; i < count * out.channels; i++)
            PutSample(at, samples[i], out.bits);
        output.Write(bytes.data(), size_t(at - bytes.data()));
        done += count;
    }
}
