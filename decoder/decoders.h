// One decoder per kind of source. Each reads the whole stream from the
// source, checks it as its library can (see each file) and writes it to the
// WAV writer, whose header it begins with the stream's format and, when the
// stream says, its length. Each throws DecodeError with the exit code and
// where the stream broke.
#pragma once

#include "decoder/mp3_check.h"
#include "decoder/source_file.h"
#include "decoder/wav_writer.h"

#include <memory>
#include <optional>

void DecodeFlac(SourceFile& source, WavWriter& output);
void DecodeOggFlac(SourceFile& source, WavWriter& output);  // FLAC in Ogg, checked as native FLAC
// How a lossy decoder (Vorbis, Opus, MP3) meets a damaged stream. Off, it
// throws DecodeError as ever. On ("Damaged sources"), it decodes as far as
// its library plays the stream: it steps over a hole (a lost or damaged
// page) and a stream that ends early is played to its end, and the first
// sample where the stream broke is noted; a break the library cannot step
// over still throws, and the caller keeps what was written before it.
struct Salvage {
    bool on = false;
    std::optional<uint64_t> brokeAt;
    void broke(uint64_t sample)
    {
        if (!brokeAt)
            brokeAt = sample;
    }
};

void DecodeVorbis(SourceFile& source, WavWriter& output, Salvage& salvage);
void DecodeOpus(SourceFile& source, WavWriter& output, Salvage& salvage);
void DecodeMp3(SourceFile& source, WavWriter& output, Salvage& salvage);
// The kinds FFmpeg's libraries read (ReadByFfmpeg): MP4, ASF, WavPack,
// Monkey's Audio, TTA, Musepack. sixteen_bits as for DecodeWave.
void DecodeWithFfmpeg(SourceFile& source, SourceKind kind, WavWriter& output, bool sixteen_bits, Salvage& salvage);
// WAV (RIFF, RF64, BW64) and AIFF files of the forms the encoders do not read.
// sixteen_bits: every form as 16 bits, for an encoder that reads no other (BladeEnc).
void DecodeWave(SourceFile& source, WavWriter& output, bool sixteen_bits);

// Checks a finished MP3 against its source's length (mp3_verify.cpp) and,
// with measure 1, measures its loudness, with 2 keeping its gating blocks
// too. Done (message: the measurement, empty without one), Damaged or
// TooShort (message: the reason); throws DecodeError when it cannot be opened.
Exit CheckMp3(const std::wstring& path, const Mp3Expectation& expected, int measure, std::string& message);

// The check of an MP3 done as its encoder writes it (mp3_verify.cpp): a
// thread of its own reads the growing file, decodes what has come and
// measures it, so that once the encoder has ended only the
// file's last part and its first frame (LAME's tag, written last) remain.
// It is sure only of an MP3 that LAME wrote whole: a placeholder for its
// info frame first, the tag's frame count, delay and CRC holding at the
// end; of any other, the check after the end decides.
class Mp3Follow {
public:
    Mp3Follow(const std::wstring& path, int measure);
    ~Mp3Follow();  // an unfinished follow is given up
    Mp3Follow(const Mp3Follow&) = delete;
    Mp3Follow& operator=(const Mp3Follow&) = delete;

    const std::wstring& path() const;
    int measure() const;

    struct Result {
        Mp3Walk walk;
        uint64_t decodedFrames = 0;  // what the gapless decoding of the whole file gives
        std::string measurement;     // as CheckMp3's
    };
    // The file is whole (its encoder has ended): reads the rest; the result
    // when the follow is sure of it.
    std::optional<Result> Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Vorbis and Opus order 3 to 8 channels as Vorbis does (L C R ..., LFE
// last); WAV wants L R C LFE .... Channel c of a WAV frame is channel
// kVorbisToWav[n-1][c] of the decoder's frame of n channels. More than 8
// channels have no defined layout and keep their order.
inline constexpr unsigned char kVorbisToWav[8][8] = {
    {0},                       // mono
    {0, 1},                    // stereo
    {0, 2, 1},                 // L C R
    {0, 1, 2, 3},              // quadraphonic
    {0, 2, 1, 3, 4},           // 5.0
    {0, 2, 1, 5, 3, 4},        // 5.1
    {0, 2, 1, 6, 5, 3, 4},     // 6.1
    {0, 2, 1, 7, 5, 6, 3, 4},  // 7.1
};

// Puts interleaved frames of Vorbis's channel order into WAV's, in place.
inline void ReorderVorbisToWav(int16_t* samples, size_t frames, unsigned channels)
{
    if (channels < 3 || channels > 8)
        return;
    const unsigned char* from = kVorbisToWav[channels - 1];
    int16_t frame[8];
    for (size_t i = 0; i < frames; i++, samples += channels) {
        for (unsigned c = 0; c < channels; c++)
            frame[c] = samples[from[c]];
        for (unsigned c = 0; c < channels; c++)
            samples[c] = frame[c];
    }
}
