// FLAC through libFLAC's stream decoder, fed from the source by callbacks:
// native FLAC, and FLAC in Ogg (`.oga`) through the library's Ogg decoder,
// which checks each page and hands over the same frames.
// Samples keep the source's bits (in the next whole byte, as WAV keeps them,
// shifted up when the source's bits are no multiple of 8). Every frame's CRC
// is checked by the library; its MD5 signature of the whole stream is checked
// at the end of a whole decode; the number of samples must be STREAMINFO's
// when it has one.
#include "decoder/decoders.h"

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace {

struct FlacRun {
    FlacRun(SourceFile& source, WavWriter& output) : source(source), output(output) {}
    SourceFile& source;
    WavWriter& output;
    FLAC__StreamMetadata_StreamInfo info = {};
    bool have_info = false;
    uint32_t channel_mask = 0;  // from a WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment
    PcmFormat format;
    uint64_t frames = 0;        // sample frames written
    bool read_failed = false;
    bool seeking = false;       // a seek's search, whose stray frames are no damage
    bool decoder_error = false;
    FLAC__StreamDecoderErrorStatus error_status = {};
    uint64_t error_at = 0;
    std::exception_ptr failure;  // raised in a callback, thrown after the library returns
    std::vector<unsigned char> bytes;
};

const char* ErrorText(FLAC__StreamDecoderErrorStatus status)
{
    switch (status) {
    case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return "lost sync";
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return "bad frame header";
    case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return "frame CRC mismatch";
    case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM: return "unparseable stream";
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA: return "bad metadata";
    }
    return "decoder error";
}

// On entry *bytes is the room in the buffer, on return the count delivered. A failed read is noted
// in read_failed, so that DecodeFlac can tell it from a broken stream.
FLAC__StreamDecoderReadStatus OnRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
{
    auto& run = *static_cast<FlacRun*>(data);
    long long got = run.source.Read(buffer, *bytes);
    if (got < 0) {
        run.read_failed = true;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    *bytes = size_t(got);
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
{
    auto& run = *static_cast<FlacRun*>(data);
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
        // Copied, because the library's metadata object is valid only during this callback.
        run.info = metadata->data.stream_info;
        run.have_info = true;
    } else if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
        // flac keeps a WAV source's own speaker positions in this comment.
        static const char kMask[] = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=";
        const auto& comments = metadata->data.vorbis_comment;
        for (uint32_t i = 0; i < comments.num_comments; i++) {
            std::string entry(reinterpret_cast<const char*>(comments.comments[i].entry), comments.comments[i].length);
            // sizeof counts the closing NUL, hence the - 1; an entry with nothing after the equals
            // sign is passed over. Base 0 takes both hexadecimal and decimal, so "0x3F" and "63"
            // give the same mask. Text that is no number gives 0, which DecodeFlac treats as no
            // mask.
            if (entry.size() > sizeof kMask - 1 && _strnicmp(entry.c_str(), kMask, sizeof kMask - 1) == 0)
                run.channel_mask = uint32_t(strtoul(entry.c_str() + sizeof kMask - 1, nullptr, 0));
        }
    }
}

// The callbacks a seek needs, given only for a range that does not start at 0
// (a whole stream's decode reads as it always has).
FLAC__StreamDecoderSeekStatus OnSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
{
    auto& run = *static_cast<FlacRun*>(data);
    return offset <= run.source.size() && run.source.Seek((long long)offset, SEEK_SET) == 0
               ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
               : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus OnTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
{
    const long long at = static_cast<FlacRun*>(data)->source.Tell();
    if (at < 0)
        return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    *offset = FLAC__uint64(at);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus OnLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
{
    *length = static_cast<FlacRun*>(data)->source.size();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool OnEof(const FLAC__StreamDecoder*, void* data)
{
    return static_cast<FlacRun*>(data)->source.AtEnd();
}

void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
{
    auto& run = *static_cast<FlacRun*>(data);
    if (run.seeking)
        return;
    // Bytes after the last of STREAMINFO's samples (a tag some programs
    // append) are no audio: the stream itself is whole.
    if (run.have_info && run.info.total_samples && run.frames == run.info.total_samples)
        return;
    if (!run.decoder_error) {
        run.decoder_error = true;
        run.error_status = status;
        run.error_at = run.frames;
    }
}

FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const channels[], void* data)
{
    auto& run = *static_cast<FlacRun*>(data);
    // After an error the library can find sync again and deliver a later frame. Stopping here
    // keeps audio from beyond the gap out of the output.
    if (run.decoder_error || run.failure)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const uint32_t count = frame->header.blocksize;
    // With 1000 samples promised and 900 written, a block of 200 would make 1100, so the whole
    // block is refused and none of it is written. A total of 0 is unknown and sets no limit.
    if (run.info.total_samples && run.frames + count > run.info.total_samples) {
        run.failure = std::make_exception_ptr(DecodeError(
            Exit::Corrupt, "more samples than STREAMINFO's " + std::to_string(run.info.total_samples) + " at " +
                               PositionText(run.frames, run.info.sample_rate)));
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // The WAV header is already written with one format, so a frame that differs cannot follow it.
    if (frame->header.channels != run.format.channels || frame->header.bits_per_sample != run.format.valid_bits) {
        run.failure = std::make_exception_ptr(DecodeError(
            Exit::Corrupt, "a frame of another format at " + PositionText(run.frames, run.info.sample_rate)));
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // For a 20-bit source bits is 24, so width is 3 bytes and shift is 4.
    const unsigned width = run.format.bits / 8, shift = run.format.bits - run.format.valid_bits;
    const unsigned channel_count = run.format.channels;
    run.bytes.resize(size_t(count) * channel_count * width);
    unsigned char* at = run.bytes.data();
    for (uint32_t i = 0; i < count; i++) {
        for (unsigned c = 0; c < channel_count; c++) {
            // Made unsigned before the shift, so negative samples move up bit by bit. At 20 bits,
            // -1 becomes 0xFFFFFFF0, whose low three bytes are -16 in 24 bits.
            uint32_t sample = uint32_t(channels[c][i]) << shift;
            if (width == 1) {
                *at++ = uint8_t(sample + 128);  // 8-bit WAV samples are unsigned
            } else {
                // Lowest byte first, as WAV stores its samples.
                for (unsigned b = 0; b < width; b++)
                    *at++ = uint8_t(sample >> (8 * b));
            }
        }
    }
    try {
        run.output.Write(run.bytes.data(), run.bytes.size());
    } catch (const DecodeError&) {
        run.failure = std::current_exception();
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // Counted only after the write succeeded, so positions in messages never run ahead of the
    // output.
    run.frames += count;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

struct DecoderDeleter {
    void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};

void DecodeFlacStream(SourceFile& source, WavWriter& output, bool in_ogg);

}  // namespace

void DecodeFlac(SourceFile& source, WavWriter& output)
{
    DecodeFlacStream(source, output, false);
}

void DecodeOggFlac(SourceFile& source, WavWriter& output)
{
    DecodeFlacStream(source, output, true);
}

namespace {

void DecodeFlacStream(SourceFile& source, WavWriter& output, bool in_ogg)
{
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder(FLAC__stream_decoder_new());
    if (!decoder)
        throw DecodeError(Exit::Unsupported, "out of memory");
    FlacRun run(source, output);
    FLAC__stream_decoder_set_md5_checking(decoder.get(), true);
    FLAC__stream_decoder_set_metadata_respond(decoder.get(), FLAC__METADATA_TYPE_VORBIS_COMMENT);
    const auto init = in_ogg ? FLAC__stream_decoder_init_ogg_stream : FLAC__stream_decoder_init_stream;
    const uint64_t first = output.piece_first();
    const bool seeks = first > 0;
    if (init(decoder.get(), OnRead, seeks ? OnSeek : nullptr, seeks ? OnTell : nullptr, seeks ? OnLength : nullptr,
             seeks ? OnEof : nullptr, OnWrite, OnMetadata, OnError, &run) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        throw DecodeError(Exit::Unsupported, "the FLAC decoder could not start");

    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder.get()) || !run.have_info ||
        run.decoder_error) {
        if (run.read_failed)
            throw DecodeError(Exit::Unsupported, "cannot read the file");
        if (source.AtEnd())
            throw DecodeError(Exit::Truncated, "the stream ends early, in its header");
        throw DecodeError(Exit::Unsupported, run.decoder_error ? std::string(ErrorText(run.error_status)) + " in the header"
                                                               : "no FLAC stream information");
    }
    const auto& info = run.info;
    run.format.rate = info.sample_rate;
    run.format.channels = uint16_t(info.channels);
    run.format.valid_bits = uint16_t(info.bits_per_sample);
    run.format.bits = uint16_t((info.bits_per_sample + 7) / 8 * 8);
    run.format.channel_mask = run.channel_mask ? run.channel_mask : DefaultChannelMask(info.channels);
    // STREAMINFO's 0 samples means "not known" (flac writing to a pipe).
    std::optional<uint64_t> length;
    if (info.total_samples)
        length = info.total_samples;
    output.Begin(run.format, length);

    // A range from a later frame: libFLAC goes there by the seek table (or
    // by a search of the file without one) and hands over the frame that
    // holds it from that sample on. It checks no MD5 signature after a seek;
    // the frames' CRCs still are. A stream that cannot be sought is decoded
    // from its start, the frames before the range dropped.
    if (seeks && info.total_samples && first >= info.total_samples) {
        output.SkipTo(info.total_samples);  // nothing of the range is in the stream
        return;
    }
    if (seeks) {
        run.seeking = true;
        run.frames = first;
        output.SkipTo(first);
        const bool sought = FLAC__stream_decoder_seek_absolute(decoder.get(), first);
        run.seeking = false;
        if (run.failure)
            std::rethrow_exception(run.failure);
        if (!sought) {
            run.frames = 0;
            output.SkipTo(0);
            if (!FLAC__stream_decoder_reset(decoder.get()) ||
                !FLAC__stream_decoder_process_until_end_of_metadata(decoder.get()))
                throw DecodeError(Exit::Unsupported, "cannot read the file again from its start");
        }
    }

    while (!output.PieceDone() && FLAC__stream_decoder_process_single(decoder.get()) && !run.decoder_error &&
           !run.failure && FLAC__stream_decoder_get_state(decoder.get()) != FLAC__STREAM_DECODER_END_OF_STREAM) {
    }
    if (run.failure)
        std::rethrow_exception(run.failure);
    if (run.read_failed)
        throw DecodeError(Exit::Unsupported, "cannot read the file at " + PositionText(run.frames, info.sample_rate));
    // The range's end is written: the rest of the stream (and its MD5 signature) is not its concern.
    if (output.PieceDone() && !run.decoder_error)
        return;
    bool short_of_length = !info.total_samples || run.frames < info.total_samples;
    // A frame that breaks where the file ends was cut off with it.
    if (run.decoder_error && !(short_of_length && source.AtEnd()))
        throw DecodeError(Exit::Corrupt, std::string(ErrorText(run.error_status)) + " at " +
                                             PositionText(run.error_at, info.sample_rate));
    if (run.decoder_error || (info.total_samples && run.frames < info.total_samples))
        throw DecodeError(Exit::Truncated, "the stream ends early at " + PositionText(run.frames, info.sample_rate) +
                                               (info.total_samples ? " of " + std::to_string(info.total_samples) : ""));
    // finish() compares the MD5 signature of the decoded samples with STREAMINFO's (when it has one).
    if (!FLAC__stream_decoder_finish(decoder.get()))
        throw DecodeError(Exit::Corrupt, "MD5 signature mismatch: the decoded audio is not what was encoded");
}

}  // namespace
