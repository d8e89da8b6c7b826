// Ogg Opus through opusfile, fed from the source by callbacks, at Opus's own
// 48000 Hz. The length comes from op_pcm_total; a stream whose last page does
// not end it, or a gap in its pages, is an error.
//
// To 16 bits as Debian's opusdec converts with --no-dither: op_read_float,
// opus_pcm_soft_clip (Opus may overshoot full scale; the soft clip bends
// those peaks back instead of cutting them flat), then each sample rounded to
// the nearest step. opusfile's op_read would add shaped dither noise, as
// opusdec does by default: noise an MP3 encoder would only spend bits on.
#include "decoder/decoders.h"

#include <opus/opusfile.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

int Read(void* data, unsigned char* buffer, int size)
{
    return int(static_cast<SourceFile*>(data)->Read(buffer, size_t(size)));
}

int Seek(void* data, opus_int64 offset, int whence)
{
    return static_cast<SourceFile*>(data)->Seek(offset, whence);
}

opus_int64 Tell(void* data)
{
    return static_cast<SourceFile*>(data)->Tell();
}

std::string ErrorText(int error)
{
    switch (error) {
    case OP_EREAD: return "cannot read the file";
    case OP_ENOTFORMAT: return "no Opus stream";
    case OP_EVERSION: return "an Opus version this decoder does not know";
    case OP_EBADHEADER: return "a broken Opus header";
    case OP_ENOTAUDIO: return "no audio in the stream";
    case OP_EBADPACKET: return "a broken packet";
    case OP_EBADLINK: return "a broken link between chained streams";
    case OP_EBADTIMESTAMP: return "a broken timestamp";
    case OP_HOLE: return "a gap in the stream (a damaged or lost page)";
    case OP_EIMPL: return "a feature this decoder does not have";
    }
    return "Opus error " + std::to_string(error);
}

struct OpusFileCloser {
    void operator()(OggOpusFile* file) const { op_free(file); }
};

// Rounded to the nearest step (lrintf: half to even), within 16 bits.
int16_t ToSample(float value)
{
    return int16_t(lrintf(fminf(fmaxf(value * 32768.0f, -32768.0f), 32767.0f)));
}

}  // namespace

void DecodeOpus(SourceFile& source, WavWriter& output, Salvage& salvage)
{
    constexpr uint32_t kRate = 48000;
    const OggEnding ending = ReadOggEnding(source);
    const OpusFileCallbacks callbacks = {Read, Seek, Tell, nullptr};
    int error = 0;
    std::unique_ptr<OggOpusFile, OpusFileCloser> opus(op_open_callbacks(&source, &callbacks, nullptr, 0, &error));
    if (!opus) {
        if (!ending.end_of_stream)
            throw DecodeError(Exit::Truncated, "the stream ends early, in its headers");
        throw DecodeError(Exit::Unsupported, ErrorText(error));
    }
    OggOpusFile* file = opus.get();
    const OpusHead* head = op_head(file, 0);
    const unsigned channels = unsigned(head->channel_count);
    // Chained streams must keep one layout: a WAV file has only one.
    for (int link = 1; link < op_link_count(file); link++) {
        const OpusHead* next = op_head(file, link);
        if (next->channel_count != head->channel_count || next->mapping_family != head->mapping_family)
            throw DecodeError(Exit::Unsupported, "its chained streams change the channels");
    }
    const ogg_int64_t total = op_pcm_total(file, -1);
    if (total < 0)
        throw DecodeError(Exit::Unsupported, "no length in the stream");
    // A cut file, its last page's end: salvaged, it is played as far as it goes.
    if (!ending.end_of_stream && !salvage.on)
        throw DecodeError(Exit::Truncated, "the stream ends early at " + PositionText(uint64_t(total), kRate));

    // Families 0 and 1 order their channels as Vorbis does; others have no known layout.
    const bool vorbis_order = head->mapping_family <= 1;
    PcmFormat format;
    format.rate = kRate;
    format.channels = uint16_t(channels);
    format.channel_mask = vorbis_order ? DefaultChannelMask(channels) : 0;
    output.Begin(format, uint64_t(total));

    std::vector<float> decoded(120 * 48 * 8);  // 120 ms, Opus's longest packet, of 8 channels
    if (channels > 8)
        decoded.resize(120 * 48 * channels);
    std::vector<int16_t> samples(decoded.size());
    std::vector<float> soft_clip_state(channels);
    // A range is decoded from the stream's start, the frames before it
    // dropped: after op_pcm_seek the decoder's state is warmed up on 80 ms
    // alone, and its samples differ from the whole decode's for a second.
    if (output.piece_first() > 0 && output.piece_first() >= uint64_t(total)) {
        output.SkipTo(uint64_t(total));
        return;  // nothing of the range is in the stream
    }
    uint64_t frames = 0;
    while (!output.PieceDone()) {
        int got = op_read_float(file, decoded.data(), int(decoded.size()), nullptr);
        if (got == 0)
            break;
        if (got == OP_HOLE && salvage.on) {
            salvage.broke(output.frames_written());
            continue;
        }
        if (got < 0)
            throw DecodeError(Exit::Corrupt, ErrorText(got) + " at " + PositionText(frames, kRate));
        opus_pcm_soft_clip(decoded.data(), got, int(channels), soft_clip_state.data());
        const size_t count = size_t(got) * channels;
        for (size_t i = 0; i < count; i++)
            samples[i] = ToSample(decoded[i]);
        if (vorbis_order)
            ReorderVorbisToWav(samples.data(), size_t(got), channels);
        output.Write(samples.data(), count * 2);
        frames += size_t(got);
    }
    if (output.PieceDone())
        return;
    if (!ending.end_of_stream)
        salvage.broke(output.frames_written());
    if (frames != uint64_t(total))
        throw DecodeError(frames < uint64_t(total) ? Exit::Truncated : Exit::Corrupt,
                          "the stream gave " + std::to_string(frames) + " samples, its end promised " +
                              std::to_string(total));
}
