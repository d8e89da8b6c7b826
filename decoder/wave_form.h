// The form of a WAV or AIFF file's samples, as the header probe reads it and
// the WAV decoder decodes it, and the form the decoder writes it in. Pure and
// header-only: the probe (in the programs) and sourcedec share the rule, so
// that a job's figures are those of the stream the decoder writes.
#pragma once

#include <cstdint>

enum class WaveEncoding {
    Pcm,    // integer PCM (WAV: unsigned at 8 bits, signed above; AIFF: signed)
    Float,  // IEEE float of 32 or 64 bits
    ALaw,   // G.711 A-law, 8 bits
    MuLaw,  // G.711 µ-law, 8 bits
    Other,  // any other format tag: the encoder gets the file as it is
};

enum class WaveContainer { Riff, Rf64, Aiff };

struct WaveForm {
    WaveContainer container = WaveContainer::Riff;
    WaveEncoding encoding = WaveEncoding::Pcm;
    bool extensible = false;   // WAVE_FORMAT_EXTENSIBLE: the encoding is its sub-format
    uint32_t channels = 0;
    uint32_t bits = 0;         // bits per sample in the file
    uint32_t channelMask = 0;  // WAVE_FORMAT_EXTENSIBLE's speaker positions, 0 where there are none
};

// The most channels the decoder mixes down: one per speaker position.
constexpr uint32_t kMostDecodedChannels = 18;

// Whether the WAV decoder can decode the form: integer PCM of 8 to 32 bits
// (whole bytes), float of 32 or 64 bits, A-law and µ-law, 1 to 18 channels.
inline bool DecodableWaveForm(const WaveForm& form) {
    if (form.channels < 1 || form.channels > kMostDecodedChannels) return false;
    switch (form.encoding) {
    case WaveEncoding::Pcm: return form.bits % 8 == 0 && form.bits >= 8 && form.bits <= 32;
    case WaveEncoding::Float: return form.bits == 32 || form.bits == 64;
    case WaveEncoding::ALaw:
    case WaveEncoding::MuLaw: return form.bits == 8;
    case WaveEncoding::Other: return false;
    }
    return false;
}

// The plain PCM the decoder writes for a decodable form, which LAME reads as
// Debian's lame does: A-law and µ-law as 16 bits (what they expand to);
// float as 32-bit integers (lame.exe misreads float WAV files; 32 bits keep
// a 32-bit float's 24-bit precision at any level, and 64-bit float has no
// more that an MP3 could carry); integer PCM at its own bits, except that a
// mixdown of 8-bit samples is written as 16 bits (WAV's 8 bits are
// unsigned, and the mix needs the finer steps). More than two channels are
// mixed down to stereo (decoder/downmix.h). With sixteenBits (an encoder
// that reads 16-bit samples alone, BladeEnc) every form is written as 16
// bits, rounded to nearest.
struct DecodedForm {
    uint32_t channels = 0;
    uint32_t bits = 0;
};
inline DecodedForm DecodedFormOf(const WaveForm& form, bool sixteenBits = false) {
    DecodedForm out;
    out.channels = form.channels > 2 ? 2 : form.channels;
    if (sixteenBits) {
        out.bits = 16;
        return out;
    }
    switch (form.encoding) {
    case WaveEncoding::ALaw:
    case WaveEncoding::MuLaw: out.bits = 16; break;
    case WaveEncoding::Float: out.bits = 32; break;
    default: out.bits = form.bits == 8 && form.channels > 2 ? 16 : form.bits; break;
    }
    return out;
}
