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
#include <windows.h>

#include <algorithm>
#include <atomic>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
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

// The follow: LAME 3.100's delay, assumed from the start (the tag that tells
// it comes last) and checked at the end; libmpg123's own decoder delay that
// its gapless cut adds on both sides; the sample frames held back from the
// meter until the padding is known (it is 12 bits).
namespace {
constexpr uint32_t kLameDelay = 576;
constexpr uint64_t kMpg123Delay = 529;
constexpr uint64_t kHeldBack = 4096;
// How long the follow waits when nothing new is in the file.
constexpr DWORD kFollowPollMs = 20;
}  // namespace

struct Mp3Follow::State {
    std::wstring path;
    int measure = 0;
    HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // set once finished or given up
    std::atomic<bool> whole{false};
    std::atomic<bool> givenUp{false};
    std::thread thread;

    // The follow thread's own, read by Finish after the thread has ended.
    std::vector<uint8_t> bytes;  // the file as read so far
    Mp3Placeholder placeholder;
    bool unsure = false;
    Mpg123Handle decoder;
    std::unique_ptr<LoudnessMeter> meter;
    unsigned channels = 0;
    long rate = 0;
    uint64_t decoded = 0;       // sample frames decoded without the gapless cut
    uint64_t metered = 0;       // of them, the ones handed to the meter or skipped
    std::vector<float> held;    // the decoded samples from metered on
    std::optional<Result> result;

    void Run();
    void Decode(const uint8_t* data, size_t size);
    void Meter(uint64_t upTo);
    void Conclude();
};

void Mp3Follow::State::Run()
{
    HANDLE file = INVALID_HANDLE_VALUE;
    for (;;) {
        const bool last = whole.load();
        if (givenUp.load() || unsure)
            break;
        if (file == INVALID_HANDLE_VALUE)
            file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER size{};
        if (file != INVALID_HANDLE_VALUE && GetFileSizeEx(file, &size)) {
            if (uint64_t(size.QuadPart) < bytes.size()) {
                unsure = true;  // the file was cut: not the one the encoder writes on
                break;
            }
            while (bytes.size() < uint64_t(size.QuadPart)) {
                const size_t had = bytes.size();
                const size_t want = size_t(std::min<uint64_t>(uint64_t(size.QuadPart) - had, 1 << 20));
                bytes.resize(had + want);
                LARGE_INTEGER at{};
                at.QuadPart = LONGLONG(had);
                DWORD got = 0;
                if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
                    !ReadFile(file, bytes.data() + had, DWORD(want), &got, nullptr) || got == 0) {
                    bytes.resize(had);
                    break;
                }
                bytes.resize(had + got);
                if (placeholder.seen == Mp3Placeholder::Seen::NotYet) {
                    placeholder = FindMp3Placeholder(bytes.data(), bytes.size());
                    if (placeholder.seen == Mp3Placeholder::Seen::None)
                        unsure = true;
                    else if (placeholder.seen == Mp3Placeholder::Seen::Found)
                        Decode(bytes.data() + placeholder.audioStart, bytes.size() - placeholder.audioStart);
                } else {
                    Decode(bytes.data() + had, got);
                }
                if (unsure)
                    break;
            }
        }
        if (last || unsure)
            break;
        WaitForSingleObject(wake, kFollowPollMs);
    }
    if (!unsure && whole.load() && !givenUp.load()) {
        // The first bytes again: LAME has written its tag over the placeholder.
        LARGE_INTEGER start{};
        DWORD got = 0;
        const DWORD head = DWORD(placeholder.audioStart);
        if (file == INVALID_HANDLE_VALUE || placeholder.seen != Mp3Placeholder::Seen::Found ||
            !SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !ReadFile(file, bytes.data(), head, &got, nullptr) ||
            got != head)
            unsure = true;
        else
            Conclude();
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

void Mp3Follow::State::Decode(const uint8_t* data, size_t size)
{
    if (!decoder) {
        int error = MPG123_OK;
        decoder.reset(mpg123_new(nullptr, &error));
        if (!decoder) {
            unsure = true;
            return;
        }
        // The same decoding as the check's, less its gapless cut: the follow makes that itself.
        mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_param(decoder.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
        mpg123_format_none(decoder.get());
        const long* rates = nullptr;
        size_t rate_count = 0;
        mpg123_rates(&rates, &rate_count);
        for (size_t i = 0; i < rate_count; i++)
            mpg123_format(decoder.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (mpg123_open_feed(decoder.get()) != MPG123_OK) {
            unsure = true;
            return;
        }
    }
    if (mpg123_feed(decoder.get(), data, size) != MPG123_OK) {
        unsure = true;
        return;
    }
    std::vector<unsigned char> out(64 * 1024);
    for (;;) {
        size_t got = 0;
        const int code = mpg123_read(decoder.get(), out.data(), out.size(), &got);
        if (code == MPG123_NEW_FORMAT) {
            long new_rate = 0;
            int new_channels = 0, encoding = 0;
            mpg123_getformat(decoder.get(), &new_rate, &new_channels, &encoding);
            if (rate != 0 || new_channels <= 0) {
                unsure = true;
                return;
            }
            rate = new_rate;
            channels = unsigned(new_channels);
            if (measure > 0)
                meter = std::make_unique<LoudnessMeter>(channels, (unsigned long)rate, measure > 1);
        }
        if (channels > 0 && got > 0) {
            const size_t frames = got / (sizeof(float) * channels);
            const float* samples = reinterpret_cast<const float*>(out.data());
            held.insert(held.end(), samples, samples + frames * channels);
            decoded += frames;
            if (decoded > kHeldBack)
                Meter(decoded - kHeldBack);
        }
        if (code == MPG123_NEED_MORE)
            return;
        if (code != MPG123_OK && code != MPG123_NEW_FORMAT) {
            unsure = true;
            return;
        }
    }
}

// Hands the held samples up to sample frame upTo to the meter, after the
// ones that the gapless cut drops at the start.
void Mp3Follow::State::Meter(uint64_t upTo)
{
    if (upTo <= metered)
        return;
    const uint64_t begin = kLameDelay + kMpg123Delay;
    uint64_t from = std::max(metered, begin);
    if (meter && upTo > from)
        meter->Add(held.data() + (from - metered) * channels, size_t(upTo - from));
    held.erase(held.begin(), held.begin() + ptrdiff_t((upTo - metered) * channels));
    metered = upTo;
}

void Mp3Follow::State::Conclude()
{
    const Mp3Walk walk = WalkMp3Frames(
        [this](uint64_t offset, uint8_t* into, size_t size) -> size_t {
            if (offset >= bytes.size())
                return 0;
            const size_t got = size_t(std::min<uint64_t>(size, bytes.size() - offset));
            std::memcpy(into, bytes.data() + offset, got);
            return got;
        },
        bytes.size());
    // Sure only of what LAME wrote whole, its tag over the placeholder, and
    // libmpg123 decoding each of its frames.
    const std::optional<Mp3InfoTag>& tag = walk.info;
    if (walk.end != Mp3Walk::End::Clean || walk.formatChanges || !tag || !tag->lame || !tag->frames ||
        *tag->frames != walk.frames || tag->musicCrc != walk.musicCrc || tag->delay != kLameDelay ||
        Id3v2TagLength(bytes.data(), bytes.size()) != placeholder.tagLength ||
        placeholder.tagLength + walk.first.length != placeholder.audioStart || !decoder ||
        decoded != walk.frames * walk.first.samples || long(walk.first.rate) != rate)
        return;
    // libmpg123's gapless cut: from the delay on, up to the padding.
    const uint64_t begin = kLameDelay + kMpg123Delay;
    const uint64_t cut = decoded + kMpg123Delay;
    const uint64_t end = tag->padding >= cut ? 0 : std::min(decoded, cut - tag->padding);
    if (end < metered || end < begin)
        return;
    Meter(end);
    Result whole_result;
    whole_result.walk = walk;
    whole_result.decodedFrames = end - begin;
    if (meter)
        whole_result.measurement = meter->Result();
    result = std::move(whole_result);
}

Mp3Follow::Mp3Follow(const std::wstring& path, int measure) : state_(std::make_unique<State>())
{
    state_->path = path;
    state_->measure = measure;
    mpg123_init();
    state_->thread = std::thread([state = state_.get()] {
        try {
            state->Run();
        } catch (...) {
            // Whatever went wrong, the check after the end decides.
            state->unsure = true;
            state->result.reset();
        }
    });
}

Mp3Follow::~Mp3Follow()
{
    state_->givenUp = true;
    SetEvent(state_->wake);
    if (state_->thread.joinable())
        state_->thread.join();
    CloseHandle(state_->wake);
}

const std::wstring& Mp3Follow::path() const { return state_->path; }

int Mp3Follow::measure() const { return state_->measure; }

std::optional<Mp3Follow::Result> Mp3Follow::Finish()
{
    state_->whole = true;
    SetEvent(state_->wake);
    if (state_->thread.joinable())
        state_->thread.join();
    return state_->unsure ? std::nullopt : std::move(state_->result);
}
