// The check of a finished MP3 and the measurement of its loudness, in one
// decoding: the frame walk and LAME's tag by mp3_check.cpp, the decoding by
// libmpg123 (gapless, 32-bit float samples, never resampled), the loudness by
// libebur128 (ITU-R BS.1770-4 with its gating, and the sample peak).
//
// The gating blocks of the album's loudness: libebur128 forms one 400 ms
// block every 100 ms; fed 100 ms at a time, its momentary loudness after each
// step is that block's. Each block above the absolute gate (-70 LUFS) is
// counted in a bin of 0.01 LU, so that a track's blocks travel as a short
// list however long the track is, and the album's loudness is gated over
// all its tracks' blocks together.
#define _FILE_OFFSET_BITS 64
#include "decoder/decoders.h"
#include "decoder/mp3_check.h"

#include "decoder/mpg123_source.h"

#include <ebur128.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

struct StateDeleter {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

// The loudness of a track as it is decoded.
class LoudnessMeter {
public:
    LoudnessMeter(unsigned channels, unsigned long rate, bool keepsBlocks)
        : state_(ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK)), channels_(channels),
          step_((rate + 5) / 10), keepsBlocks_(keepsBlocks)
    {
        if (!state_)
            throw DecodeError(Exit::Corrupt, "the loudness meter could not start");
    }

    void Add(const float* samples, size_t frames)
    {
        if (!keepsBlocks_) {
            ebur128_add_frames_float(state_.get(), samples, frames);
            return;
        }
        while (frames > 0) {
            const size_t take = std::min(frames, step_ - pending_);
            ebur128_add_frames_float(state_.get(), samples, take);
            samples += take * channels_;
            frames -= take;
            pending_ += take;
            if (pending_ < step_)
                continue;
            pending_ = 0;
            // The first block is whole after four steps.
            if (++steps_ < 4)
                continue;
            double loudness = 0;
            if (ebur128_loudness_momentary(state_.get(), &loudness) == EBUR128_SUCCESS && loudness >= -70.0)
                ++bins_[long(std::lround((loudness + 70.0) * 100.0))];
        }
    }

    // "LOUDNESS PEAK", then "BIN:COUNT" for each bin of blocks when they are kept;
    // "silent PEAK" when no block lies above the gate.
    std::string Result()
    {
        double loudness = -HUGE_VAL;
        ebur128_loudness_global(state_.get(), &loudness);
        double peak = 0;
        for (unsigned channel = 0; channel < channels_; channel++) {
            double channel_peak = 0;
            if (ebur128_sample_peak(state_.get(), channel, &channel_peak) == EBUR128_SUCCESS)
                peak = std::max(peak, channel_peak);
        }
        char text[64];
        if (std::isfinite(loudness))
            snprintf(text, sizeof text, "%.4f %.8f", loudness, peak);
        else
            snprintf(text, sizeof text, "silent %.8f", peak);
        std::string result = text;
        for (const auto& [bin, count] : bins_) {
            snprintf(text, sizeof text, " %ld:%llu", bin, (unsigned long long)count);
            result += text;
        }
        return result;
    }

private:
    std::unique_ptr<ebur128_state, StateDeleter> state_;
    unsigned channels_;
    size_t step_;
    bool keepsBlocks_;
    size_t pending_ = 0;  // frames of the current 100 ms step
    uint64_t steps_ = 0;
    std::map<long, uint64_t> bins_;
};

struct Decoded {
    uint64_t frames = 0;
    std::string error;  // empty when the stream decoded to its end
};

Decoded DecodeForCheck(SourceFile& source, int measure, std::string& measurement)
{
    mpg123_init();
    int error = MPG123_OK;
    Mpg123Handle owner(mpg123_new(nullptr, &error));
    mpg123_handle* mp3 = owner.get();
    Decoded decoded;
    if (!mp3) {
        decoded.error = std::string("the MP3 decoder could not start: ") + mpg123_plain_strerror(error);
        return decoded;
    }
    if (!OpenMpg123OnSource(mp3, source, MPG123_ENC_FLOAT_32)) {
        decoded.error = std::string("the MP3 decoder cannot open it: ") + mpg123_strerror(mp3);
        return decoded;
    }
    std::unique_ptr<LoudnessMeter> meter;
    long rate = 0;
    int channels = 0;
    std::vector<unsigned char> samples(256 * 1024);
    for (;;) {
        size_t got = 0;
        const int result = mpg123_read(mp3, samples.data(), samples.size(), &got);
        if (result == MPG123_NEW_FORMAT) {
            long new_rate = 0;
            int new_channels = 0, encoding = 0;
            mpg123_getformat(mp3, &new_rate, &new_channels, &encoding);
            if (rate != 0 && (new_rate != rate || new_channels != channels)) {
                decoded.error = "the rate or the channels change at " + PositionText(decoded.frames, uint32_t(rate));
                return decoded;
            }
            rate = new_rate;
            channels = new_channels;
            if (measure > 0 && !meter)
                meter = std::make_unique<LoudnessMeter>(unsigned(channels), (unsigned long)rate, measure > 1);
        }
        if (channels > 0 && got > 0) {
            const size_t frames = got / (sizeof(float) * size_t(channels));
            if (meter)
                meter->Add(reinterpret_cast<const float*>(samples.data()), frames);
            decoded.frames += frames;
        }
        if (result == MPG123_DONE)
            break;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            decoded.error = std::string(mpg123_strerror(mp3)) + " at " + PositionText(decoded.frames, uint32_t(rate));
            return decoded;
        }
    }
    if (meter)
        measurement = meter->Result();
    return decoded;
}

// The file's bytes for the frame walk, read in large blocks: the walk asks
// for every frame's few hundred bytes in turn.
class BlockReader {
public:
    explicit BlockReader(SourceFile& file) : file_(file), block_(1 << 20) {}

    size_t Read(uint64_t offset, uint8_t* into, size_t size)
    {
        if (offset < start_ || offset + size > start_ + filled_) {
            start_ = offset;
            filled_ = file_.ReadAt(offset, block_.data(), block_.size());
        }
        if (offset >= start_ + filled_)
            return 0;
        const size_t got = std::min<uint64_t>(size, start_ + filled_ - offset);
        std::memcpy(into, block_.data() + (offset - start_), got);
        return got;
    }

private:
    SourceFile& file_;
    std::vector<uint8_t> block_;
    uint64_t start_ = 0;
    size_t filled_ = 0;
};

}  // namespace

Exit CheckMp3(const std::wstring& path, const Mp3Expectation& expected, int measure, std::string& message)
{
    SourceFile file(path);
    BlockReader blocks(file);
    const Mp3Walk walk = WalkMp3Frames(
        [&blocks](uint64_t offset, uint8_t* into, size_t size) { return blocks.Read(offset, into, size); }, file.size());
    std::string measurement;
    Decoded decoded;
    if (walk.end != Mp3Walk::End::NoAudio && walk.end != Mp3Walk::End::Broken) {
        file.Seek(0, SEEK_SET);
        decoded = DecodeForCheck(file, measure, measurement);
    }
    const Mp3Judgement judgement = JudgeMp3(walk, decoded.frames, decoded.error, expected);
    switch (judgement.verdict) {
    case Mp3Verdict::Sound:
        message = measurement;
        return Exit::Done;
    case Mp3Verdict::TooShort:
        message = "too short: " + judgement.reason;
        return Exit::TooShort;
    case Mp3Verdict::Damaged:
        break;
    }
    message = "damaged: " + judgement.reason;
    return Exit::Damaged;
}
