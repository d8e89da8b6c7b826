#pragma once
// What the header probe decides, over the bytes of a file from any source:
// whether it starts with a WAV or AIFF header the encoder can take, and the
// figures of the job it gives. queue/probe.cpp opens the file and queues the
// job.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "decoder/wave_form.h"
#include "utils/byte_reader.h"
#include "queue/source_probe.h"
#include "queue/file_data.h"

// The 80-bit big-endian extended float of an AIFF sample rate, rounded to an
// integer (halves to even). Zero, infinity and not-a-number give 0; a value
// outside the signed 32-bit range gives nullopt.
std::optional<int32_t> ExtendedToInt(const std::array<uint8_t, 10>& bytes);

// quillet's limits: below 32000 Hz at most 160 kbps; above 22050 Hz at least 32 kbps.
int LimitBitrateBySampleRate(int bitrate, int32_t sampleRate);

// The estimated MP3 size in bytes at a bitrate: the source's size over its byte
// rate (the playing time in units of 8 seconds) times the bit rate, rounded
// halves to even and kept within 64 bits. 0 for a source without a byte rate.
int64_t EstimatedMp3Size(const WaveGroup& wave, int32_t bitrate);

// The largest file the probe takes: what a RIFF or FORM header can describe,
// its 8 bytes and a size of up to 4 GB in an unsigned 32-bit field.
constexpr int64_t kLargestSource = 8 + int64_t{0xFFFFFFFF};

// The fields of a recognised header.
struct ProbedHeader {
    bool recognised = false;
    int32_t channels = 0;
    int32_t bits = 0;
    int32_t rate = 0;
    WaveForm form;                  // the samples' form, for the program's encoderReadsWaveForm
    std::optional<uint64_t> frames; // sample frames, where the header tells (the data chunk, COMM)
};

// Reads the header of a file of `size` bytes: a "RIFF" "WAVE" header of at
// least 36 bytes that is not MPEG layer 3, or a "FORM" "AIFF" one with a
// readable "COMM" chunk (found by walking the chunks, else by a scan of the
// 4-byte groups) and a sample rate within 32 bits.
//
// A WAV file's chunks are walked from offset 12 (little-endian sizes, odd
// ones padded to even) for the "fmt " chunk before "data", so that "JUNK",
// "LIST", "bext", "fact" or "PEAK" chunks may come first; in the plain
// 44-byte layout that is the chunk at 12, read at the offsets it always was.
// A file in which the walk finds none is read at those offsets still.
// WAVE_FORMAT_EXTENSIBLE gives its sub-format and channel mask. "RF64" and
// "BW64" files are WAV files too, their data size in the "ds64" chunk; they
// have no fixed layout to fall back on. The frames are the data chunk's size
// (within the file) over the block size.
ProbedHeader ReadHeader(const ByteReader& read, int64_t size);


// What the program's settings make of a header.
struct ProbeRules {
    int32_t bitrate = 0;                     // the default options' bitrate
    bool limitsBitrateBySampleRate = false;  // quillet's limits apply
    std::span<const int> acceptedRates;      // the sample rates the encoder takes
    // The encoder resamples a decoded source of any rate from 8 to 192 kHz
    // (LAME); else a decoded source must have one of acceptedRates too.
    bool resamplesDecodedSources = false;
    // sourcedec writes decoded WAV and AIFF files as 16 bits (BladeEnc).
    bool decodesWaveToSixteenBits = false;
};

// A job's figures from its file.
struct ProbedJob {
    int32_t channels = 0;
    int32_t bits = 0;
    int32_t rate = 0;
    int32_t seconds = 0;  // playing time rounded to a multiple of 8
    int32_t bitrate = 0;  // the default bitrate within the program's limits
    int64_t mp3Size = 0;  // estimated MP3 size at that bitrate
};

// The job a file of `size` bytes with this header gives, or nothing when the
// encoder cannot take it: no recognised header, a file larger than
// kLargestSource, a zero field, a source bit rate beyond 32 bits, a playing
// time beyond 32 bits, an MP3 estimate beyond 64 bits, or a sample rate the
// encoder does not take.
std::optional<ProbedJob> ProbeFigures(const ProbedHeader& header, int64_t size, const ProbeRules& rules);

// The job a WAV or AIFF file gives when sourcedec decodes it for the
// encoder (the encoder does not read its form; see DecodedFormOf): the
// figures of the stream the decoder writes (a 44-byte header, stereo for
// more than two channels, the decoded bits): what the encoder gets, so that
// progress, speed, estimates and the encoder's stereo switches count it (a
// downmix shows as stereo, which a source of 3 channels would not by its
// own count). Nothing without a recognised,
// decodable header that tells its frames, or for a sample rate the encoder
// does not take (acceptedRates, as for the files it reads itself).
std::optional<ProbedJob> ProbeDecodedWaveFigures(const ProbedHeader& header, const ProbeRules& rules);
// The size of that stream, its header included (sixteenBits as for DecodedFormOf).
int64_t DecodedWaveSize(const ProbedHeader& header, bool sixteenBits = false);

// The job a compressed source of `size` bytes gives, by the same formulas as
// a WAV file's: its figures are those of the WAV stream the decoder yields
// (a 44-byte header and the samples at the source's bits, 16 for the lossy
// formats), so that playing time, MP3 estimate, speed and totals count the
// audio itself. A FLAC file that does not tell its length is taken as twice
// its size. Nothing for more than two channels (the encoders take one or
// two), an Ogg or MP3 stream without samples, a rate the encoder cannot take,
// or figures beyond what a WAV header's fields hold.
std::optional<ProbedJob> ProbeSourceFigures(const SourceFacts& facts, int64_t size, const ProbeRules& rules);
// The size of the WAV stream the decoder yields for the source (the header
// included), or twice the file's size where the length is unknown.
int64_t DecodedSize(const SourceFacts& facts, int64_t size);
