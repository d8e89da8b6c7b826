// The sources read through FFmpeg's libraries (the DLLs beside this
// program, built by scripts/build-ffmpeg.sh with only these formats):
// AAC and ALAC in MP4, WMA 1, 2, Pro and Lossless in ASF, WavPack (its
// lossless or hybrid stream, without a correction file), Monkey's Audio,
// TTA and Musepack SV7 and SV8. libavformat reads the container from the
// source through callbacks, libavcodec decodes its first audio stream, and
// libswresample puts each frame into interleaved samples, as ffmpeg's own
// conversions do.
//
// Samples are the decoder's own, each at its own rate: a lossless stream's
// integers at their bits (in the next whole byte: 20-bit ALAC as 24) and
// WavPack's float samples as 32-bit integers (times 2^31, rounded, within
// range: LAME misreads float WAV files, and 32 bits keep a float's 24-bit
// precision); a lossy stream (AAC, WMA, Musepack) as 16 bits, as the Vorbis,
// Opus and MP3 decoders give them (rounded to nearest, within range: the
// finer steps would carry only what the MP3 cannot keep, at twice the bytes
// through the encoder's pipe). With sixteen_bits (BladeEnc) every stream is
// written as 16 bits: the low bits dropped, floats rounded to nearest. The stream's speaker layout
// goes into the WAV's channel mask, by which the writer mixes more than two
// channels down when it is asked to.
//
// The length is not promised in the header (a container's duration is not
// its decoder's exact count); the writer counts. A stream that ends well
// before its container's duration, or a packet the demuxer finds cut off,
// is cut short; a packet the decoder cannot decode is corruption. With
// salvage on, a lossy stream (AAC, WMA, Musepack) steps over broken packets
// and is played to where it ends, the first break noted.
//
// A range of WavPack, TTA or ALAC goes by a seek of the container to the
// last packet before its first frame, whose timestamp tells its frame
// (each packet of these decodes alone); the frames before the range are
// dropped and the decode stops at its end. The other formats are decoded
// from their start: a lossy decoder's output after a seek is not the whole
// decode's (its warm-up, the encoder's delay), and exactness comes first.
#include "decoder/decoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

namespace {

// libavformat's read callbacks over the source.
int ReadPacket(void* data, uint8_t* buffer, int size)
{
    const long long got = static_cast<SourceFile*>(data)->Read(buffer, size_t(size));
    if (got < 0)
        return AVERROR(EIO);
    return got == 0 ? AVERROR_EOF : int(got);
}

int64_t SeekTo(void* data, int64_t offset, int whence)
{
    auto& source = *static_cast<SourceFile*>(data);
    if (whence & AVSEEK_SIZE)
        return int64_t(source.size());
    if (source.Seek(offset, whence & ~AVSEEK_FORCE) != 0)
        return -1;
    return source.Tell();
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct IoCloser {
    void operator()(AVIOContext* io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct ResamplerCloser {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

std::string ErrorText(int error)
{
    if (error == AVERROR_PATCHWELCOME)
        return "a form of the stream this decoder does not know";
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The demuxer that reads the kind; the sniff has told the container.
const AVInputFormat* DemuxerOf(SourceKind container)
{
    switch (container) {
    case SourceKind::Mp4: return av_find_input_format("mov");
    case SourceKind::Asf: return av_find_input_format("asf");
    case SourceKind::WavPack: return av_find_input_format("wv");
    case SourceKind::Monkey: return av_find_input_format("ape");
    case SourceKind::Tta: return av_find_input_format("tta");
    case SourceKind::Musepack7: return av_find_input_format("mpc");
    case SourceKind::Musepack8: return av_find_input_format("mpc8");
    default: return nullptr;
    }
}

bool LossyCodec(AVCodecID codec)
{
    return codec == AV_CODEC_ID_AAC || codec == AV_CODEC_ID_WMAV1 || codec == AV_CODEC_ID_WMAV2 ||
           codec == AV_CODEC_ID_WMAPRO || codec == AV_CODEC_ID_MUSEPACK7 || codec == AV_CODEC_ID_MUSEPACK8;
}

// The WAV's bits for the decoder's samples, and the packed form libswresample gives them in.
struct OutputForm {
    uint16_t bits = 16;
    AVSampleFormat packed = AV_SAMPLE_FMT_S16;
};
OutputForm OutputFormOf(AVSampleFormat format, int raw_bits, bool sixteen_bits)
{
    if (sixteen_bits)
        return {16, AV_SAMPLE_FMT_S16};
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: return {8, AV_SAMPLE_FMT_U8};
    case AV_SAMPLE_FMT_S16: return {16, AV_SAMPLE_FMT_S16};
    case AV_SAMPLE_FMT_S32: return {uint16_t(raw_bits > 0 && raw_bits <= 24 ? 24 : 32), AV_SAMPLE_FMT_S32};
    default: return {32, AV_SAMPLE_FMT_S32};  // float and double
    }
}

// The speaker mask of a layout in FFmpeg's native order, whose bits are WAV's; 0 where it has none.
uint32_t ChannelMaskOf(const AVChannelLayout& layout)
{
    if (layout.order != AV_CHANNEL_ORDER_NATIVE || layout.u.mask >> 32)
        return 0;
    return uint32_t(layout.u.mask);
}

class FfmpegRun {
public:
    FfmpegRun(SourceFile& source, WavWriter& output, bool sixteen_bits, Salvage& salvage)
        : source_(source), output_(output), sixteen_bits_(sixteen_bits), salvage_(salvage)
    {
    }

    void Run(SourceKind container)
    {
        Open(container);
        std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!packet || !frame_)
            throw std::bad_alloc();
        if (output_.piece_first() > 0 && SeeksExactly(codec_->codec_id))
            SeekBefore(output_.piece_first());
        bool cut = false;
        while (!output_.PieceDone()) {
            if (restart_) {
                // The seek landed where the timestamps cannot be trusted: the stream from its start.
                restart_ = false;
                if (avformat_seek_file(format_.get(), stream_, INT64_MIN, 0, 0, 0) < 0)
                    throw DecodeError(Exit::Corrupt, "cannot read the stream again from its start");
                avcodec_flush_buffers(codec_.get());
                output_.SkipTo(0);
            }
            const int read = av_read_frame(format_.get(), packet.get());
            if (read == AVERROR_EOF && restart_)
                continue;
            if (read == AVERROR_EOF)
                break;
            if (read < 0) {
                // A demuxer that fails where the file ends has met a file cut short.
                if (avio_tell(io_.get()) >= int64_t(source_.size()))
                    cut = true;
                else
                    Broken(Exit::Corrupt, "the container is damaged (" + ErrorText(read) + ")");
                break;
            }
            if (packet->stream_index == stream_) {
                // A packet that the file's end cuts off (the demuxer gives what there was, marked
                // corrupt) is not decoded: its decoder would call the stream damaged.
                const bool pastEnd = packet->pos >= 0 && uint64_t(packet->pos) + uint64_t(packet->size) >= source_.size();
                if ((packet->flags & AV_PKT_FLAG_CORRUPT) && pastEnd)
                    cut = true;
                else
                    Send(packet.get());
            }
            av_packet_unref(packet.get());
            if (cut)
                break;
        }
        if (output_.PieceDone())
            return;  // the range's end is written: the rest of the stream is not its concern
        Send(nullptr);  // the decoder's last frames
        if (!output_begun_)
            Broken(cut ? Exit::Truncated : Exit::Corrupt, "no audio could be decoded");
        if (cut || EndsEarly())
            Broken(Exit::Truncated, "the stream ends early, at " + PositionText(output_.position(), rate_));
    }

private:
    // The lossless codecs whose packets decode alone, each at its
    // timestamp's sample: a seek lands on a packet before the range, and
    // its timestamp tells the frame it starts with. (Monkey's Audio is
    // left out until a file of it can be made here to show it so.)
    static bool SeeksExactly(AVCodecID codec)
    {
        return codec == AV_CODEC_ID_WAVPACK || codec == AV_CODEC_ID_TTA || codec == AV_CODEC_ID_ALAC;
    }

    // Goes to the last packet that starts at or before the frame; the first
    // frame decoded after it says where the stream is (Put).
    void SeekBefore(uint64_t first)
    {
        const AVStream* stream = format_->streams[stream_];
        const int rate = stream->codecpar->sample_rate;
        if (rate <= 0)
            return;
        start_ts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const int64_t target = start_ts_ + av_rescale_q(int64_t(first), AVRational{1, rate}, stream->time_base);
        if (avformat_seek_file(format_.get(), stream_, INT64_MIN, target, target, 0) < 0) {
            restart_ = true;
            return;
        }
        avcodec_flush_buffers(codec_.get());
        sought_ = true;
    }

    void Open(SourceKind container)
    {
        const AVInputFormat* demuxer = DemuxerOf(container);
        constexpr int kBufferSize = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        if (!demuxer || !buffer)
            throw DecodeError(Exit::Unsupported, "no reader for this kind of file");
        source_.Seek(0, SEEK_SET);
        io_.reset(avio_alloc_context(buffer, kBufferSize, 0, &source_, ReadPacket, nullptr, SeekTo));
        if (!io_) {
            av_free(buffer);
            throw std::bad_alloc();
        }
        AVFormatContext* context = avformat_alloc_context();
        if (!context)
            throw std::bad_alloc();
        context->pb = io_.get();
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        const int opened = avformat_open_input(&context, nullptr, demuxer, nullptr);
        if (opened < 0)  // the context is freed on failure
            throw DecodeError(Exit::Unsupported,
                              "not a readable file of its kind (" + ErrorText(opened) + ")");
        format_.reset(context);

        // The first audio stream; a video stream makes it a video file (a cover picture is none).
        for (unsigned i = 0; i < format_->nb_streams; i++) {
            const AVStream* stream = format_->streams[i];
            const AVMediaType type = stream->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                throw DecodeError(Exit::Unsupported, "a video file");
            if (type == AVMEDIA_TYPE_AUDIO && stream_ < 0)
                stream_ = int(i);
        }
        if (stream_ < 0)
            throw DecodeError(Exit::Unsupported, "no audio stream");
        for (unsigned i = 0; i < format_->nb_streams; i++)
            if (int(i) != stream_)
                format_->streams[i]->discard = AVDISCARD_ALL;
        const AVStream* stream = format_->streams[stream_];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec)
            throw DecodeError(Exit::Unsupported, "an audio codec this decoder does not have");
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_)
            throw std::bad_alloc();
        if (avcodec_parameters_to_context(codec_.get(), stream->codecpar) < 0)
            throw std::bad_alloc();
        // A lossless stream's checksums (TTA's and Monkey's Audio's frame CRCs) are checked and a
        // mismatch fails it, as FLAC's do; the lossy decoders keep their own tolerance.
        lossy_ = LossyCodec(stream->codecpar->codec_id);
        if (!lossy_)
            codec_->err_recognition |= AV_EF_CRCCHECK | AV_EF_EXPLODE;
        const int started = avcodec_open2(codec_.get(), codec, nullptr);
        if (started < 0)
            throw DecodeError(Exit::Unsupported, "the audio stream cannot be decoded (" + ErrorText(started) + ")");
        raw_bits_ = stream->codecpar->bits_per_raw_sample;
        // The container's length, where it tells one: the stream's, else the file's.
        const int rate = stream->codecpar->sample_rate;
        if (stream->duration > 0 && rate > 0)
            expected_frames_ = uint64_t(av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate}));
        else if (format_->duration > 0 && rate > 0)
            expected_frames_ = uint64_t(av_rescale(format_->duration, rate, AV_TIME_BASE));
    }

    // Hands the decoder a packet (nullptr: the end) and writes what it gives back.
    void Send(const AVPacket* packet)
    {
        int sent = avcodec_send_packet(codec_.get(), packet);
        if (sent == AVERROR(EAGAIN))
            sent = 0;  // not expected with these decoders: the frames are drained below
        if (sent < 0 && sent != AVERROR_EOF)
            Damaged(sent);
        for (;;) {
            const int received = avcodec_receive_frame(codec_.get(), frame_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            if (received < 0) {
                Damaged(received);
                return;
            }
            Put(*frame_);
            av_frame_unref(frame_.get());
        }
    }

    // A packet the decoder failed: corruption, stepped over with salvage on.
    void Damaged(int error)
    {
        Broken(Exit::Corrupt, "the decoder failed at " + PositionText(output_.position(), rate_) + " (" +
                                  ErrorText(error) + ")");
    }

    // A break: thrown, or with salvage on for a lossy stream noted and stepped over.
    void Broken(Exit code, const std::string& what)
    {
        if (salvage_.on && lossy_ && output_begun_) {
            salvage_.broke(output_.frames_written());
            return;
        }
        throw DecodeError(code, what);
    }

    // The stream stopped more than a few of its frames short of its container's duration.
    bool EndsEarly() const
    {
        if (!expected_frames_)
            return false;
        const uint64_t slack = 2 * uint64_t(codec_->frame_size > 0 ? codec_->frame_size : 4096) + rate_ / 10;
        return output_.position() + slack < *expected_frames_;
    }

    void Begin(AVFrame& frame)  // (swr_alloc_set_opts2 takes its layouts as non-const)
    {
        const int channels = frame.ch_layout.nb_channels;
        if (channels < 1 || channels > 18 || frame.sample_rate < 1)
            throw DecodeError(Exit::Unsupported, "a stream of " + std::to_string(channels) + " channels at " +
                                                     std::to_string(frame.sample_rate) + " Hz");
        const AVSampleFormat format = AVSampleFormat(frame.format);
        // The decoders tell their bits once they have read the stream's first frame.
        const int raw_bits = codec_->bits_per_raw_sample > 0 ? codec_->bits_per_raw_sample : raw_bits_;
        const OutputForm form = OutputFormOf(format, raw_bits, sixteen_bits_ || lossy_);
        SwrContext* resampler = nullptr;
        if (swr_alloc_set_opts2(&resampler, &frame.ch_layout, form.packed, frame.sample_rate, &frame.ch_layout, format,
                                frame.sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            swr_free(&resampler);
            throw DecodeError(Exit::Unsupported, "the decoder's samples cannot be converted");
        }
        resampler_.reset(resampler);
        packed_ = form.packed;
        format_in_ = format;
        rate_ = uint32_t(frame.sample_rate);
        channels_ = channels;
        PcmFormat pcm;
        pcm.rate = rate_;
        pcm.channels = uint16_t(channels);
        pcm.bits = form.bits;
        pcm.valid_bits = form.bits;
        pcm.channel_mask = channels > 2 ? ChannelMaskOf(frame.ch_layout) : 0;
        if (pcm.channel_mask && unsigned(__builtin_popcount(pcm.channel_mask)) != unsigned(channels))
            pcm.channel_mask = 0;
        if (channels > 2 && !pcm.channel_mask)
            pcm.channel_mask = DefaultChannelMask(unsigned(channels));
        output_.Begin(pcm, std::nullopt);
        output_begun_ = true;
        wav_bytes_ = form.bits / 8;
    }

    void Put(AVFrame& frame)
    {
        if (!output_begun_)
            Begin(frame);
        else if (uint32_t(frame.sample_rate) != rate_ || frame.ch_layout.nb_channels != channels_ ||
                 frame.format != format_in_)
            throw DecodeError(Exit::Unsupported, "the stream changes its rate or channels at " +
                                                     PositionText(output_.position(), rate_));
        if (frame.nb_samples <= 0)
            return;
        if (sought_) {
            // The first frame after a seek: where it stands in the stream, by its timestamp.
            sought_ = false;
            const AVStream* stream = format_->streams[stream_];
            const int64_t pts = frame.best_effort_timestamp;
            const int64_t at = pts == AV_NOPTS_VALUE ? -1
                                                     : av_rescale_q(pts - start_ts_, stream->time_base,
                                                                    AVRational{1, int(rate_)});
            if (at < 0 || uint64_t(at) > output_.piece_first()) {
                restart_ = true;
                return;
            }
            output_.SkipTo(uint64_t(at));
        }
        if (restart_)
            return;
        const int sample_bytes = av_get_bytes_per_sample(packed_);
        converted_.resize(size_t(frame.nb_samples) * size_t(channels_) * size_t(sample_bytes));
        uint8_t* into[1] = {converted_.data()};
        const int got = swr_convert(resampler_.get(), into, frame.nb_samples,
                                    const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
        if (got < 0)
            throw DecodeError(Exit::Corrupt, "the decoder's samples cannot be converted");
        const size_t samples = size_t(got) * size_t(channels_);
        if (int(wav_bytes_) == sample_bytes) {
            output_.Write(converted_.data(), samples * wav_bytes_);
            return;
        }
        // 24 bits of the 32 that hold them: the top three bytes of each little-endian sample.
        for (size_t i = 0; i < samples; i++)
            std::memmove(converted_.data() + 3 * i, converted_.data() + 4 * i + 1, 3);
        output_.Write(converted_.data(), samples * 3);
    }

    SourceFile& source_;
    WavWriter& output_;
    const bool sixteen_bits_;
    Salvage& salvage_;
    std::unique_ptr<AVIOContext, IoCloser> io_;
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    std::unique_ptr<SwrContext, ResamplerCloser> resampler_;
    std::unique_ptr<AVFrame, FrameCloser> frame_;
    int stream_ = -1;
    int64_t start_ts_ = 0;  // the stream's first timestamp, frame 0 of its decode
    bool sought_ = false;   // a seek was made: the next frame's timestamp tells where it is
    bool restart_ = false;  // the seek cannot be trusted: decoded from the start instead
    bool lossy_ = false;
    int raw_bits_ = 0;
    std::optional<uint64_t> expected_frames_;
    bool output_begun_ = false;
    AVSampleFormat packed_ = AV_SAMPLE_FMT_S16;
    int format_in_ = -1;
    uint32_t rate_ = 0;
    int channels_ = 0;
    unsigned wav_bytes_ = 2;
    std::vector<uint8_t> converted_;
};

}  // namespace

namespace {

// FFmpeg's DLLs are delay-loaded (decoder/CMakeLists.txt): loaded here from
// this program's own folder before their first call, so that a missing one
// fails the source with a message, not the program with an exception.
void LoadFfmpeg()
{
    static bool loaded = false;
    if (loaded)
        return;
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    for (const wchar_t* dll : {L"avutil-57.dll", L"swresample-4.dll", L"avcodec-59.dll", L"avformat-59.dll"}) {
        if (!LoadLibraryExW((folder + dll).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))
            throw DecodeError(Exit::Unsupported, "FFmpeg's libraries are missing beside the decoder (" +
                                                     std::string(dll, dll + wcslen(dll)) + ")");
    }
    loaded = true;
}

}  // namespace

void DecodeWithFfmpeg(SourceFile& source, SourceKind container, WavWriter& output, bool sixteen_bits,
                      Salvage& salvage)
{
    LoadFfmpeg();
    // The libraries' own messages would go to standard error, which carries one line per failure.
    av_log_set_level(AV_LOG_QUIET);
    FfmpegRun(source, output, sixteen_bits, salvage).Run(container);
}
