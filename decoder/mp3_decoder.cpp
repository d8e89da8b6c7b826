// MP3 (MPEG audio) through libmpg123, the DLL beside sourcedec.exe, fed from
// the source by reader callbacks, to 16-bit samples in the stream's own rate
// and channels, gapless as Debian's mpg123 decodes (the encoder's delay and
// padding from LAME's tag are cut off). mpg123_scan counts every frame
// first, so the header holds the exact length. A LAME tag that promises more
// frames than the file holds, or a frame cut off at the end, is a stream
// that ends early. Like mpg123 itself, the library steps over bytes that are
// no frame (tags, junk) to the next frame.
//
// An info frame whose count of frames cannot be the stream's (zero, or more
// frames than its own count of bytes holds: Mp3FrameCountPossible in
// queue/source_probe.h, the rule the probe follows) is no promise: the
// stream is decoded by its frames as Debian's mpg123 plays it (the encoder's
// delay cut off at the start where the count is too large, nothing at the
// end), and the header's length is the one the decode finds.
//
// 64-bit file offsets: the DLL has both kinds of its offset functions, and
// this file takes the "_64" ones.
#define _FILE_OFFSET_BITS 64
#include "decoder/decoders.h"

#include "decoder/mpg123_source.h"
#include "queue/source_probe.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::string LibraryError(mpg123_handle* handle)
{
    return mpg123_strerror(handle);
}

// Whether the stream's Xing or Info frame gives a count of frames that cannot
// be the stream's (libmpg123 reads no VBRI frame).
bool CountUnusable(SourceFile& source)
{
    const ByteReader read = [&source](int64_t offset, uint8_t* buffer, size_t count) -> std::optional<size_t> {
        if (offset < 0)
            return std::nullopt;
        return source.ReadAt(uint64_t(offset), buffer, count);
    };
    const std::optional<Mp3InfoFrame> info = FindMp3InfoFrame(read, int64_t(source.size()));
    return info && !info->vbri && !info->countPossible;
}

}  // namespace

void DecodeMp3(SourceFile& source, WavWriter& output, Salvage& salvage)
{
    mpg123_init();
    int error = MPG123_OK;
    Mpg123Handle owner(mpg123_new(nullptr, &error));
    mpg123_handle* mp3 = owner.get();
    if (!mp3)
        throw DecodeError(Exit::Unsupported, std::string("the MP3 decoder could not start: ") + mpg123_plain_strerror(error));
    // (Read before the library reads: ReadAt moves the file's position.)
    const bool counted = !CountUnusable(source);
    // Signed 16-bit samples.
    if (!OpenMpg123OnSource(mp3, source, MPG123_ENC_SIGNED_16))
        throw DecodeError(Exit::Unsupported, "the MP3 decoder cannot open it: " + LibraryError(mp3));

    // The frames a LAME tag promises, before the scan counts the real ones
    // (framelength also finds the first frame, or none at all).
    const off_t first_count = mpg123_framelength(mp3);
    if (first_count < 0)
        throw DecodeError(Exit::Unsupported, "no MPEG audio stream found");
    // An info frame whose count is unusable: the stream as mpg123 plays it,
    // without the scan (whose count of the real frames, short of the
    // header's, would turn off the cut of the encoder's delay too) and
    // without a length in advance.
    off_t tag_frames = -1, frame_count = 0, total = 0;
    if (counted) {
        long encoder_delay = -1;
        double unused = 0;
        mpg123_getstate(mp3, MPG123_ENC_DELAY, &encoder_delay, &unused);
        tag_frames = encoder_delay >= 0 ? first_count : -1;
        if (mpg123_scan(mp3) != MPG123_OK)
            throw DecodeError(Exit::Corrupt, "the frames cannot be counted: " + LibraryError(mp3));
        frame_count = mpg123_framelength(mp3);
        total = mpg123_length(mp3);
    }

    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mp3, &rate, &channels, &encoding) != MPG123_OK || total < 0)
        throw DecodeError(Exit::Unsupported, "no MPEG audio stream found: " + LibraryError(mp3));
    const bool cut = tag_frames > frame_count;
    if (cut && !salvage.on)
        throw DecodeError(Exit::Truncated, "the stream ends early at " + PositionText(uint64_t(total), uint32_t(rate)) +
                                               ": its LAME tag promises " + std::to_string(tag_frames) +
                                               " frames, the file holds " + std::to_string(frame_count));
    std::optional<uint64_t> length;
    if (counted && !cut)
        length = uint64_t(total);
    // Salvaged, a file that holds fewer frames than its tag promises is played
    // as mpg123 plays it: opened anew without the scan (whose count, short of
    // the tag's, would turn off the cut of the encoder's delay), to its end.
    if (cut) {
        mpg123_close(mp3);
        if (source.Seek(0, SEEK_SET) != 0 || !OpenMpg123OnSource(mp3, source, MPG123_ENC_SIGNED_16))
            throw DecodeError(Exit::Unsupported, "the MP3 decoder cannot open it again: " + LibraryError(mp3));
    }
    PcmFormat format;
    format.rate = uint32_t(rate);
    format.channels = uint16_t(channels);
    output.Begin(format, length);

    // A range from a later frame, in a stream whose frames the scan has
    // counted: mpg123_seek goes to that sample of the gapless decode. It
    // decodes frames before it first, unheard: as many as the bit reservoir
    // may reach back over (511 bytes: 8 of the smallest frames) and one more,
    // whose overlap the first frame needs (its own 4 are too few at low
    // bitrates); and from a frame whose number is a multiple of 8, for the
    // synthesis filter's buffer turns by 2 or 4 steps of 16 with each frame,
    // and the rounding of its sums with it: from there on it turns as in the
    // whole decode, and the samples are the same. A stream without a count
    // is decoded from its start, the frames before the range dropped.
    constexpr long kFramesBeforeASeek = 10, kFilterTurn = 8;
    uint64_t frames = 0;
    if (length && output.piece_first() > 0) {
        frames = std::min(output.piece_first(), *length);
        output.SkipTo(frames);
        if (frames == *length)
            return;  // nothing of the range is in the stream
        const auto seek = [&](long before) {
            mpg123_param(mp3, MPG123_PREFRAMES, before, 0);
            if (const off_t at = mpg123_seek(mp3, off_t(frames), SEEK_SET); at != off_t(frames))
                throw DecodeError(Exit::Corrupt, "cannot seek to " + PositionText(frames, uint32_t(rate)) + ": " +
                                                     LibraryError(mp3));
        };
        seek(kFramesBeforeASeek);
        // The frame that holds the range's first sample; from the start again, with the frames before it to match.
        const off_t target = mpg123_tellframe(mp3);
        const long before = kFramesBeforeASeek + long(((target - kFramesBeforeASeek) % kFilterTurn + kFilterTurn) % kFilterTurn);
        if (target > kFramesBeforeASeek && before != kFramesBeforeASeek) {
            if (mpg123_seek(mp3, 0, SEEK_SET) != 0)
                throw DecodeError(Exit::Corrupt, "cannot seek to the start: " + LibraryError(mp3));
            seek(before);
        }
    }
    std::vector<unsigned char> samples(256 * 1024);
    const size_t frame_bytes = size_t(channels) * 2;
    for (;;) {
        size_t got = 0;
        int result = mpg123_read(mp3, samples.data(), samples.size(), &got);
        output.Write(samples.data(), got);
        frames += got / frame_bytes;
        if (output.PieceDone())
            return;
        if (result == MPG123_DONE)
            break;
        if (result == MPG123_NEW_FORMAT) {
            long new_rate = 0;
            int new_channels = 0;
            mpg123_getformat(mp3, &new_rate, &new_channels, &encoding);
            if (new_rate != rate || new_channels != channels)
                throw DecodeError(Exit::Corrupt, "the rate or the channels change at " + PositionText(frames, uint32_t(rate)));
        } else if (result != MPG123_OK) {
            throw DecodeError(source.AtEnd() ? Exit::Truncated : Exit::Corrupt,
                              (source.AtEnd() ? "the stream ends early at " : LibraryError(mp3) + " at ") +
                                  PositionText(frames, uint32_t(rate)));
        }
    }
    if (cut)
        salvage.broke(output.frames_written());
    if (length && frames != *length)
        throw DecodeError(frames < *length ? Exit::Truncated : Exit::Corrupt,
                          "the stream gave " + std::to_string(frames) + " samples, its frames promised " +
                              std::to_string(*length));
}
