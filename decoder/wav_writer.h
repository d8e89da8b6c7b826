// The decoder's output: a RIFF WAVE file, or the same on standard output.
//
// The header is written first. Its sizes are exact when the decoder knows the
// number of samples in advance; otherwise (or when they exceed what RIFF's
// 32-bit sizes can describe) they are 0xFFFFFFFF, so that a reader of a pipe
// reads to its end. Into a file, Finish goes back and writes the real sizes
// where they fit. Nothing but the format chunk and the samples is written.
#pragma once

#include "decoder/decode_error.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PcmFormat {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 16;         // bits per sample in the file: 8, 16, 24 or 32
    uint16_t valid_bits = 16;   // of those, the ones that carry the signal
    uint32_t channel_mask = 0;  // speaker positions of more than two channels (0: unknown)

    uint32_t FrameBytes() const { return uint32_t(channels) * (bits / 8); }
};

// The speaker positions WAV files give 3 to 8 channels in WAV's order: the
// layouts FLAC defines, and those of Vorbis and Opus once reordered.
uint32_t DefaultChannelMask(unsigned channels);

class WavWriter {
public:
    // path: the file to write, or "-" for standard output; name: the
    // output as messages name it.
    WavWriter(const std::wstring& path, const std::string& name);
    // A stream given as a handle (a pipe to the encoder), written as standard
    // output is. The writer never closes it: its owner does.
    WavWriter(HANDLE stream, const std::string& name);
    // A file that was not finished (a failed decode) is deleted.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the file (throws DecodeError, OutputFailed).
    void Open();
    // Before Begin: frames of more than two channels (in WAV's order, their
    // speakers as the format's channel mask says) are written mixed down to
    // stereo (decoder/downmix.h), at the same rate and bits.
    void MixToStereo() { mix_to_stereo_ = true; }
    // The header; frames is the number of sample frames when known.
    void Begin(const PcmFormat& format, std::optional<uint64_t> frames);
    // Samples, interleaved and little-endian as the format says.
    void Write(const void* bytes, size_t size);
    // Flushes, adds the pad byte RIFF asks for after odd data, and writes
    // the real sizes into a file.
    void Finish();

    uint64_t frames_written() const { return format_.FrameBytes() ? data_bytes_ / format_.FrameBytes() : 0; }
    uint32_t rate() const { return format_.rate; }

private:
    void Flush();
    void Put(const void* bytes, size_t size);
    void PutMixed(const unsigned char* from, size_t size);
    void PutHeader(uint64_t data_bytes, bool sizes_known);
    [[noreturn]] void Fail(const char* doing);

    std::wstring path_;
    std::string name_;
    bool to_stream_ = false;  // standard output or a given handle: no seeking, never closed here
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool finished_ = false;
    PcmFormat format_;
    bool mix_to_stereo_ = false;
    std::optional<PcmFormat> mixed_from_;  // the decoder's format, where it is mixed down
    std::vector<unsigned char> partial_;   // the start of a frame still to be mixed
    std::vector<int32_t> mix_samples_;
    std::optional<uint64_t> promised_bytes_;
    uint64_t data_bytes_ = 0;
    std::vector<unsigned char> buffer_;
};
