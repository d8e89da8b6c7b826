/*
 * Takes a decoder's interleaved samples, cuts them to the wanted range of frames, mixes them down
 * where asked and sends header and data through one buffer to a file or stream. The calls go Open,
 * BeginPiece, Begin, Write as often as needed, then Finish; further pieces repeat the middle
 * three. Inside, Write passes to PutInRange, then Put, by way of PutMixed for a mixdown. Two
 * counters stay apart: position_bytes_ follows the source stream, in the decoder's format, and
 * data_bytes_ counts what goes into the output. A failed write throws.
 */
#include "decoder/wav_writer.h"

#include "decoder/downmix.h"

#include <algorithm>
#include <cstring>

namespace {

// Large writes: a pipe to the encoder or a file gets a few hundred per minute of audio.
constexpr size_t kBufferBytes = 1 << 20;
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Low byte first, whatever the machine's byte order: 44100 (0xAC44) becomes 44 AC. The pointer is
// taken by reference, so successive calls fill the header in sequence.
void Put16(unsigned char*& at, uint16_t value)
{
    at[0] = value & 0xFF;
    at[1] = value >> 8;
    at += 2;
}

void Put32(unsigned char*& at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        *at++ = (value >> (8 * i)) & 0xFF;
}

void PutTag(unsigned char*& at, const char* tag)
{
    memcpy(at, tag, 4);
    at += 4;
}

// "44100 Hz, 2 channels, 16 bits", for the message of a piece that does not match.
std::string FormText(const PcmFormat& format)
{
    return std::to_string(format.rate) + " Hz, " + std::to_string(format.channels) + " channels, " +
           std::to_string(format.valid_bits) + " bits";
}

}  // namespace

uint32_t DefaultChannelMask(unsigned channels)
{
    // 3: L R C; 4: L R BL BR; 5: L R C BL BR; 6: 5 with LFE; 7: L R C LFE BC SL SR; 8: L R C LFE BL BR SL SR.
    static const uint32_t masks[9] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
    return channels < 9 ? masks[channels] : 0;
}

WavWriter::WavWriter(const std::wstring& path, const std::string& name)
    : path_(path), name_(name), to_stream_(path == L"-")
{
}

WavWriter::WavWriter(HANDLE stream, const std::string& name) : name_(name), to_stream_(true), handle_(stream) {}

WavWriter::~WavWriter()
{
    if (handle_ == INVALID_HANDLE_VALUE || to_stream_)
        return;
    // Closed before the deletion: the file was opened without delete sharing, so DeleteFileW would
    // fail while the handle is open.
    CloseHandle(handle_);
    if (!finished_)
        DeleteFileW(path_.c_str());
}

void WavWriter::Fail(const char* doing)
{
    // Read first, since building the message could change the thread's last error.
    DWORD error = GetLastError();
    const char* reason = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ? "the pipe is closed"
                         : error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? "the disk is full"
                         : error == ERROR_ACCESS_DENIED ? "access is denied"
                         : error == ERROR_PATH_NOT_FOUND ? "its folder does not exist"
                         : nullptr;
    std::string text = std::string("cannot ") + doing + " " + name_ + ": ";
    text += reason ? reason : "Windows error " + std::to_string(error);
    throw DecodeError(Exit::OutputFailed, text);
}

void WavWriter::Open()
{
    if (to_stream_ && handle_ != INVALID_HANDLE_VALUE)
        return;
    if (to_stream_) {
        handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
        if (handle_ == INVALID_HANDLE_VALUE || handle_ == nullptr) {
            handle_ = INVALID_HANDLE_VALUE;
            // GetStdHandle returns null without setting an error when the process has no standard
            // output, so Fail is given one to report.
            SetLastError(ERROR_INVALID_HANDLE);
            Fail("write");
        }
        return;
    }
    handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        Fail("create");
}

void WavWriter::PutHeader(uint64_t data_bytes, bool sizes_known)
{
    bool extensible = format_.channels > 2 || format_.valid_bits != format_.bits;
    uint32_t format_bytes = extensible ? 40 : 16;
    // Counts everything after the size field, the pad byte included: 333 mono frames of 24 bits
    // are 999 bytes, so 4 + 24 + 8 + 999 + 1 = 1036. The data chunk's own size stays 999.
    uint64_t riff_bytes = 4 + (8 + format_bytes) + 8 + data_bytes + (data_bytes & 1);
    bool fits = sizes_known && riff_bytes <= 0xFFFFFFFFu;

    // The longest form: 12 bytes of RIFF and WAVE, 8 + 40 of format chunk, 8 of data chunk header.
    // The plain form takes 44.
    unsigned char header[68];
    unsigned char* at = header;
    PutTag(at, "RIFF");
    Put32(at, fits ? uint32_t(riff_bytes) : kUnknownSize);
    PutTag(at, "WAVE");
    PutTag(at, "fmt ");
    Put32(at, format_bytes);
    Put16(at, extensible ? kFormatExtensible : kFormatPcm);
    Put16(at, format_.channels);
    Put32(at, format_.rate);
    Put32(at, format_.rate * format_.FrameBytes());
    Put16(at, uint16_t(format_.FrameBytes()));
    Put16(at, format_.bits);
    if (extensible) {
        static const unsigned char kPcmSubformat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        // The bytes of the extension that follow: 2 for the valid bits, 4 for the mask, 16 for the
        // sub-format.
        Put16(at, 22);
        Put16(at, format_.valid_bits);
        Put32(at, format_.channel_mask);
        memcpy(at, kPcmSubformat, sizeof kPcmSubformat);
        at += sizeof kPcmSubformat;
    }
    PutTag(at, "data");
    Put32(at, fits ? uint32_t(data_bytes) : kUnknownSize);
    buffer_.insert(buffer_.end(), header, at);
}

// Only the position in the source starts again; data_bytes_ runs on, as the pieces share one data
// chunk.
void WavWriter::BeginPiece(const FrameRange& range)
{
    range_ = range;
    position_bytes_ = 0;
}

void WavWriter::Promise(std::optional<uint64_t> frames)
{
    // A flag of its own, because an empty promise also counts: it makes Begin leave the length
    // unknown rather than take the first piece's for the whole.
    promise_given_ = true;
    promise_ = frames;
}

void WavWriter::Begin(const PcmFormat& format, std::optional<uint64_t> frames)
{
    if (begun_) {
        // A later piece: its samples go on in the first one's header.
        const PcmFormat& first = source_format();
        if (format.rate != first.rate || format.channels != first.channels || format.bits != first.bits ||
            format.valid_bits != first.valid_bits)
            throw DecodeError(Exit::Unsupported, "a piece of " + FormText(format) + ", the first piece is of " +
                                                     FormText(first));
        return;
    }
    begun_ = true;
    // The promise goes first, then the range's end, then the stream's length less the skipped
    // frames: 1000 frames from frame 300 on leave 700. A range that starts past the stream's
    // length leaves it unknown.
    if (promise_given_)
        frames = promise_;
    else if (range_.end)
        frames = *range_.end - range_.first;
    else if (frames)
        frames = *frames >= range_.first ? std::optional<uint64_t>(*frames - range_.first) : std::nullopt;
    format_ = format;
    if (mix_to_stereo_ && format.channels > 2) {
        mixed_from_ = format;
        format_.channels = 2;
        format_.channel_mask = 0;
    }
    buffer_.reserve(kBufferBytes);
    if (frames)
        promised_bytes_ = *frames * format_.FrameBytes();
    PutHeader(promised_bytes_.value_or(0), promised_bytes_.has_value());
}

// With 4-byte frames and a range of 100 to 200, the wanted bytes are 400 to 800. A call with 300
// bytes at position 300 covers 300 to 600, so its last 200 bytes are passed on. Dropped bytes move
// the position too, which PieceDone and PieceShort rely on.
void WavWriter::Write(const void* bytes, size_t size)
{
    // The part of these bytes that lies within the piece's range of the stream.
    const uint64_t frame = source_format().FrameBytes();
    const uint64_t from = range_.first * frame;
    const uint64_t to = range_.end ? *range_.end * frame : UINT64_MAX;
    const uint64_t at = position_bytes_;
    position_bytes_ += size;
    const uint64_t begin = std::max(at, from), end = std::min(at + size, to);
    if (begin < end)
        PutInRange(static_cast<const unsigned char*>(bytes) + (begin - at), size_t(end - begin));
}

void WavWriter::PutInRange(const unsigned char* bytes, size_t size)
{
    if (mixed_from_)
        PutMixed(bytes, size);
    else
        Put(bytes, size);
}

// Needs the first Begin before it: until then a frame has 0 bytes and the position would stay 0.
void WavWriter::SkipTo(uint64_t position)
{
    position_bytes_ = position * source_format().FrameBytes();
}

uint64_t WavWriter::position() const
{
    const uint64_t frame = source_format().FrameBytes();
    return frame ? position_bytes_ / frame : 0;
}

bool WavWriter::PieceDone() const
{
    return begun_ && range_.end && position() >= *range_.end;
}

bool WavWriter::PieceShort() const
{
    return position() < range_.first || (range_.end && position() < *range_.end);
}

void WavWriter::PutMixed(const unsigned char* from, size_t size)
{
    const PcmFormat& in = *mixed_from_;
    const size_t in_frame = in.FrameBytes(), width = in.bits / 8, channels = in.channels;
    std::vector<unsigned char> bytes;
    // A call may end inside a frame: of 30 bytes in 12-byte frames, two frames are mixed and 6
    // bytes wait here. They are joined with the new bytes in a local vector, because partial_ is
    // refilled below from the memory that `from` points to.
    if (!partial_.empty()) {
        bytes = partial_;
        bytes.insert(bytes.end(), from, from + size);
        partial_.clear();
        from = bytes.data();
        size = bytes.size();
    }
    const size_t frames = size / in_frame;
    partial_.assign(from + frames * in_frame, from + size);
    if (frames == 0)
        return;
    // Each sample as a signed value of its container's bits, mixed, put back.
    mix_samples_.resize(frames * channels);
    for (size_t i = 0; i < mix_samples_.size(); i++, from += width) {
        if (width == 1) {
            mix_samples_[i] = int32_t(from[0]) - 128;  // 8-bit WAV samples are unsigned
        } else {
            uint32_t value = 0;
            for (size_t b = 0; b < width; b++)
                value |= uint32_t(from[b]) << (8 * b);
            // Extends the sign: the 24-bit 0xFFFFFE is shifted up to 0xFFFFFE00 and back down to
            // -2.
            mix_samples_[i] = int32_t(value << (32 - 8 * width)) >> (32 - 8 * width);
        }
    }
    downmix::ToStereo(mix_samples_.data(), frames, unsigned(channels), in.channel_mask, in.bits, mix_samples_.data());
    std::vector<unsigned char> out(frames * 2 * width);
    unsigned char* to = out.data();
    for (size_t i = 0; i < frames * 2; i++) {
        const uint32_t value = uint32_t(mix_samples_[i]);
        if (width == 1) {
            *to++ = uint8_t(value + 128);
        } else {
            for (size_t b = 0; b < width; b++)
                *to++ = uint8_t(value >> (8 * b));
        }
    }
    Put(out.data(), out.size());
}

// A full buffer is flushed at once, so there is room whenever the loop begins and for Finish's pad
// byte.
void WavWriter::Put(const void* bytes, size_t size)
{
    const unsigned char* from = static_cast<const unsigned char*>(bytes);
    data_bytes_ += size;
    while (size > 0) {
        size_t room = kBufferBytes - buffer_.size();
        size_t part = size < room ? size : room;
        buffer_.insert(buffer_.end(), from, from + part);
        from += part;
        size -= part;
        if (buffer_.size() == kBufferBytes)
            Flush();
    }
}

void WavWriter::Flush()
{
    size_t done = 0;
    while (done < buffer_.size()) {
        DWORD wrote = 0;
        DWORD part = DWORD(buffer_.size() - done);
        // A write may take only part of the bytes, hence the loop; one that takes none counts as
        // failed, or the loop would not end.
        if (!WriteFile(handle_, buffer_.data() + done, part, &wrote, nullptr) || wrote == 0)
            Fail("write");
        done += wrote;
    }
    buffer_.clear();
}

void WavWriter::Finish()
{
    // RIFF pads odd data to an even size. A pipe whose header has no sizes
    // gets no pad byte: its reader would take it for a sample.
    bool sizes_in_header = promised_bytes_ && *promised_bytes_ == data_bytes_;
    if ((data_bytes_ & 1) && (sizes_in_header || !to_stream_))
        buffer_.push_back(0);
    // The samples must be out before the file pointer moves, or they would land at the file's
    // start.
    Flush();
    if (!to_stream_ && !sizes_in_header) {
        LARGE_INTEGER start = {};
        if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN))
            Fail("write");
        // The header's length depends on the format alone, so this one covers the first exactly
        // and leaves the samples untouched.
        PutHeader(data_bytes_, true);
        Flush();
    }
    // Set last: a failure above leaves the file to be deleted by the destructor.
    finished_ = true;
}
