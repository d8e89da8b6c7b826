// The MP3 check's frame walk, LAME's info tag, the placeholder of a file
// still being written and the verdict: any bytes (an MP3 written by any
// encoder, or damaged anyhow) give a walk within the file and a verdict with
// its reason, never a crash or a read outside the bytes.
// The first 12 bytes are the source's length and the decoded length.

#include <cstdint>
#include <cstring>
#include <string>

#include "decoder/mp3_check.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 12) return 0;
    uint32_t sourceFrames = 0, decoded = 0, rate = 0;
    std::memcpy(&sourceFrames, data, 4);
    std::memcpy(&decoded, data + 4, 4);
    std::memcpy(&rate, data + 8, 4);
    const uint8_t* file = data + 12;
    const std::size_t length = size - 12;
    const Mp3Walk walk = WalkMp3Frames(
        [file, length](uint64_t offset, uint8_t* into, size_t count) -> size_t {
            FUZZ_CHECK(count <= 1441 + 12);
            if (offset >= length) return 0;
            const size_t got = count < length - offset ? count : static_cast<size_t>(length - offset);
            std::memcpy(into, file + offset, got);
            return got;
        },
        length);
    // The shortest layer III frame is 24 bytes (8 kbps at 24000 Hz).
    FUZZ_CHECK(walk.frames * 24 <= length);
    FUZZ_CHECK(walk.brokenAt <= length);
    if (walk.end != Mp3Walk::End::NoAudio) {
        FUZZ_CHECK(walk.first.samples == 1152 || walk.first.samples == 576);
        FUZZ_CHECK(walk.first.length >= 24 && walk.first.length <= 1441);
    }
    if (walk.info && walk.info->lame) FUZZ_CHECK(walk.info->delay < 4096 && walk.info->padding < 4096);
    // The placeholder of a file being written lies within the bytes, a frame header at its end.
    const Mp3Placeholder placeholder = FindMp3Placeholder(file, length);
    if (placeholder.seen == Mp3Placeholder::Seen::Found) {
        FUZZ_CHECK(placeholder.audioStart + 4 <= length && placeholder.audioStart > placeholder.tagLength);
        FUZZ_CHECK(ReadMp3FrameHeader(file + placeholder.audioStart).has_value());
    }
    Mp3Expectation expected;
    expected.sourceFrames = sourceFrames;
    expected.sourceRate = rate % 200000;
    const Mp3Judgement judgement = JudgeMp3(walk, decoded, (rate & 1) ? "" : "an error", expected);
    FUZZ_CHECK(judgement.reason.empty() == (judgement.verdict == Mp3Verdict::Sound));
    if (walk.end == Mp3Walk::End::NoAudio || walk.end == Mp3Walk::End::Broken)
        FUZZ_CHECK(judgement.verdict == Mp3Verdict::Damaged);
    return 0;
}
