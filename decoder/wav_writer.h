// The decoder's output: a RIFF WAVE file, or the same on standard output.
//
// The header is written first. Its sizes are exact when the decoder knows the
// number of samples in advance; otherwise (or when they exceed what RIFF's
// 32-bit sizes can describe) they are 0xFFFFFFFF, so that a reader of a pipe
// reads to its end. Into a file, Finish goes back and writes the real sizes
// where they fit. Nothing but the format chunk and the samples is written.
//
// A decode may write only a range of its stream's frames, and one WAV may
// hold several such pieces of several sources in a row (a track of a CD
// image): the writer counts the frames each decoder hands it, drops those
// before the piece's first and tells the decoder when its end has come. A
// decoder that can seek goes near the first frame itself and says where it
// has landed (SkipTo).
#pragma once

#include "decoder/decode_error.h"
#include "decoder/frame_range.h"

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
    // Before a piece's decode: the range of its stream to write (the first
    // piece's is the whole stream unless it is given).
    void BeginPiece(const FrameRange& range);
    // Before the first Begin, for a WAV of several pieces: the header's
    // length, their sum when every piece has an end, else unknown.
    void Promise(std::optional<uint64_t> frames);
    // The header; frames is the number of sample frames of the stream when
    // known (the header gets the piece's share of them). A later piece's
    // decoder calls it again: its format must be the first piece's (else
    // DecodeError, Unsupported).
    void Begin(const PcmFormat& format, std::optional<uint64_t> frames);
    // The decoder's next frame is frame `position` of its stream (it has sought there).
    void SkipTo(uint64_t position);
    // Where a decoder that can seek should go: the piece's first frame.
    uint64_t piece_first() const { return range_.first; }
    // The frame of the stream that comes next (the frames handed over so far, with SkipTo's).
    uint64_t position() const;
    // The piece's end has been handed over: the decoder stops.
    bool PieceDone() const;
    // The stream ended before the piece's first frame or its end.
    bool PieceShort() const;
    // Samples, interleaved and little-endian as the format says.
    void Write(const void* bytes, size_t size);
    // Flushes, adds the pad byte RIFF asks for after odd data, and writes
    // the real sizes into a file.
    void Finish();

    uint64_t frames_written() const { return format_.FrameBytes() ? data_bytes_ / format_.FrameBytes() : 0; }
    uint32_t rate() const { return format_.rate; }

    // The first piece's format as its decoder gave it (before a mixdown).
    const PcmFormat& source_format() const { return mixed_from_ ? *mixed_from_ : format_; }

private:
    void Flush();
    void Put(const void* bytes, size_t size);
    void PutInRange(const unsigned char* bytes, size_t size);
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
    bool begun_ = false;
    FrameRange range_;
    uint64_t position_bytes_ = 0;  // of the piece's stream, in the decoder's frames
    bool promise_given_ = false;
    std::optional<uint64_t> promise_;
    uint64_t data_bytes_ = 0;
    std::vector<unsigned char> buffer_;
};
