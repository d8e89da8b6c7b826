// One decoder per kind of source. Each reads the whole stream from the
// source, checks it as its library can (see each file) and writes it to the
// WAV writer, whose header it begins with the stream's format and, when the
// stream says, its length. Each throws DecodeError with the exit code and
// where the stream broke.
#pragma once

#include "decoder/source_file.h"
#include "decoder/wav_writer.h"

void DecodeFlac(SourceFile& source, WavWriter& output);
void DecodeVorbis(SourceFile& source, WavWriter& output);
void DecodeOpus(SourceFile& source, WavWriter& output);
void DecodeMp3(SourceFile& source, WavWriter& output);

struct Mp3Expectation;
// Checks a finished MP3 against its source's length (mp3_verify.cpp) and,
// with measure 1, measures its loudness, with 2 keeping its gating blocks
// too. Done (message: the measurement, empty without one), Damaged or
// TooShort (message: the reason); throws DecodeError when it cannot be opened.
Exit CheckMp3(const std::wstring& path, const Mp3Expectation& expected, int measure, std::string& message);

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
