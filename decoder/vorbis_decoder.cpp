// Ogg Vorbis through libvorbisfile, fed from the source by callbacks, to
// 16-bit samples with ov_read: the conversion of Debian's oggdec, which
// rounds each float sample to the nearest step and clips. The length comes
// from ov_pcm_total; a stream whose last page does not end it, or a gap in
// its pages, is an error.
#include "decoder/decoders.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <vector>

namespace {

// This callback has fread's shape and so no negative result: a read error, -1 from the source,
// comes back as zero items. The source counts bytes, hence the division by size.
size_t Read(void* buffer, size_t size, size_t count, void* data)
{
    long long got = static_cast<SourceFile*>(data)->Read(buffer, size * count);
    return got < 0 ? 0 : size_t(got) / size;
}

int Seek(void* data, ogg_int64_t offset, int whence)
{
    return static_cast<SourceFile*>(data)->Seek(offset, whence);
}

long Tell(void* data)
{
    return long(static_cast<SourceFile*>(data)->Tell());
}

std::string OpenErrorText(int error)
{
    switch (error) {
    case OV_EREAD: return "cannot read the file";
    case OV_ENOTVORBIS: return "no Vorbis stream";
    case OV_EVERSION: return "a Vorbis version this decoder does not know";
    case OV_EBADHEADER: return "a broken Vorbis header";
    }
    return "the Vorbis decoder cannot open it (error " + std::to_string(error) + ")";
}

// Owns the library's state, so that ov_clear runs on every way out of DecodeVorbis, a thrown
// DecodeError included.
struct VorbisFile {
    OggVorbis_File file = {};
    ~VorbisFile() { ov_clear(&file); }
};

}  // namespace

void DecodeVorbis(SourceFile& source, WavWriter& output, Salvage& salvage)
{
    const OggEnding ending = ReadOggEnding(source);
    VorbisFile vorbis;
    const ov_callbacks callbacks = {Read, Seek, nullptr, Tell};
    if (int error = ov_open_callbacks(&source, &vorbis.file, nullptr, 0, callbacks); error != 0) {
        if (!ending.end_of_stream)
            throw DecodeError(Exit::Truncated, "the stream ends early, in its headers");
        throw DecodeError(Exit::Unsupported, OpenErrorText(error));
    }
    OggVorbis_File* file = &vorbis.file;
    const vorbis_info* info = ov_info(file, 0);
    // Chained streams must keep one format: a WAV file has only one.
    for (long link = 1; link < ov_streams(file); link++) {
        const vorbis_info* next = ov_info(file, int(link));
        if (next->rate != info->rate || next->channels != info->channels)
            throw DecodeError(Exit::Unsupported, "its chained streams change the rate or the channels");
    }
    const uint32_t rate = uint32_t(info->rate);
    const unsigned channels = unsigned(info->channels);
    const ogg_int64_t total = ov_pcm_total(file, -1);
    if (total < 0)
        throw DecodeError(Exit::Unsupported, "no length in the stream");
    // A cut file, its last page's end: salvaged, it is played as far as it goes.
    if (!ending.end_of_stream && !salvage.on)
        throw DecodeError(Exit::Truncated, "the stream ends early at " + PositionText(uint64_t(total), rate));

    PcmFormat format;
    format.rate = rate;
    format.channels = uint16_t(channels);
    format.channel_mask = DefaultChannelMask(channels);
    output.Begin(format, uint64_t(total));

    // A range from a later frame: ov_pcm_seek lands on that very sample
    // (it decodes the packet before, whose overlap the first one needs).
    uint64_t frames = std::min(output.piece_first(), uint64_t(total));
    output.SkipTo(frames);
    if (frames > 0 && frames == uint64_t(total))
        return;  // nothing of the range is in the stream
    if (frames > 0) {
        if (const int sought = ov_pcm_seek(file, ogg_int64_t(frames)); sought != 0)
            throw DecodeError(Exit::Corrupt, "cannot seek to " + PositionText(frames, rate) + " (error " +
                                                 std::to_string(sought) + ")");
    }
    std::vector<int16_t> samples(64 * 1024);
    while (!output.PieceDone()) {
        int link = 0;
        long got = ov_read(file, reinterpret_cast<char*>(samples.data()), int(samples.size() * 2), 0, 2, 1, &link);
        if (got == 0)
            break;
        if (got == OV_HOLE && salvage.on) {
            salvage.broke(output.frames_written());
            continue;
        }
        if (got < 0)
            throw DecodeError(Exit::Corrupt, std::string(got == OV_HOLE ? "a gap in the stream (a damaged or lost page)"
                                                                        : "a broken packet") +
                                                 " at " + PositionText(frames, rate));
        size_t count = size_t(got) / 2 / channels;
        ReorderVorbisToWav(samples.data(), count, channels);
        output.Write(samples.data(), count * channels * 2);
        frames += count;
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
