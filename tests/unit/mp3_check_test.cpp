// The check of an MP3 as pure code: the frame walk over bytes made here
// (layer III frames, LAME's info frame with its CRCs), the info tag's fields,
// and the verdict of the decoded length against the source's.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "decoder/mp3_check.h"

namespace {

// MPEG-1 layer III, 128 kbps, 44100 Hz, joint stereo, no CRC: 417 bytes a frame.
constexpr size_t kFrame = 417;
// The third byte, 0x90, picks 128 kbps and 44100 Hz with no padding byte, so a frame is 144 *
// 128000 / 44100 = 417 bytes, rounded down. Frames made from this header all have the same length,
// which lets the tests reach frame n at n * kFrame.
const std::string kHeader = "\xFF\xFB\x90\x44";

std::string AudioFrame(char fill) { return kHeader + std::string(kFrame - 4, fill); }

// LAME's info frame: "Info" with frames, bytes, TOC and quality, then LAME's
// extension with the delay, the padding, the music's CRC and its own CRC.
std::string InfoFrame(uint32_t frames, uint32_t delay, uint32_t padding, uint16_t musicCrc) {
    // 32 bytes of side information follow the header in MPEG-1 stereo, so "Info" stands at offset
    // 36. The flags 0x0F announce all four fields after them; their literal holds NULs and so
    // needs its length.
    std::string frame = kHeader + std::string(32, '\0') + "Info" + std::string("\0\0\0\x0F", 4);
    // Numbers are written high byte first: 10 frames become 00 00 00 0A at offsets 44 to 47.
    for (int shift : {24, 16, 8, 0}) frame += static_cast<char>(frames >> shift);
    frame += std::string(4 + 100 + 4, '\0');
    std::string lame = "LAME3.100" + std::string(12, '\0');
    // Delay and padding share three bytes, 12 bits each, so neither may exceed 4095. Delay 576
    // (0x240) and padding 100 (0x064) give 24 00 64.
    lame += static_cast<char>(delay >> 4);
    lame += static_cast<char>(((delay & 0x0F) << 4) | (padding >> 8));
    lame += static_cast<char>(padding & 0xFF);
    lame += std::string(8, '\0');
    lame += static_cast<char>(musicCrc >> 8);
    lame += static_cast<char>(musicCrc & 0xFF);
    frame += lame;
    // The tag's own CRC covers the frame from its header up to this point, 190 bytes, so it must
    // be computed after all the other fields are in place. The zeros added below to fill the frame
    // lie outside it.
    const uint16_t crc = Mp3Crc16(0, reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
    frame += static_cast<char>(crc >> 8);
    frame += static_cast<char>(crc & 0xFF);
    return frame + std::string(kFrame - frame.size(), '\0');
}

// A LAME file of n audio frames (delay 576, padding 100); its music CRC holds.
std::string LameFile(int n) {
    // The music comes first because the info frame, which precedes it in the file, holds its CRC.
    // The count n leaves out the info frame, so the file is n + 1 frames long.
    std::string music;
    for (int i = 0; i < n; ++i) music += AudioFrame(static_cast<char>('a' + i % 20));
    const uint16_t crc = Mp3Crc16(0, reinterpret_cast<const uint8_t*>(music.data()), music.size());
    return InfoFrame(static_cast<uint32_t>(n), 576, 100, crc) + music;
}

// Walks a string as if it were a file. The reader gives fewer bytes than asked near the end and 0
// past it; testing the offset first also keeps the unsigned subtraction from wrapping.
Mp3Walk Walk(const std::string& bytes) {
    return WalkMp3Frames(
        [&bytes](uint64_t offset, uint8_t* into, size_t size) -> size_t {
            if (offset >= bytes.size()) return 0;
            const size_t got = std::min<size_t>(size, bytes.size() - offset);
            std::memcpy(into, bytes.data() + offset, got);
            return got;
        },
        bytes.size());
}

TEST(Mp3CheckTest, TheCrcIsLamesCrc16) {
    const char* check = "123456789";
    // 0xBB3D is the usual check value of this CRC-16 for the text "123456789", starting from 0.
    EXPECT_EQ(Mp3Crc16(0, reinterpret_cast<const uint8_t*>(check), 9), 0xBB3D);
}

TEST(Mp3CheckTest, TheWalkCountsTheFramesAfterTheInfoFrameUpToTheTagsOrTheEnd) {
    const std::string file = LameFile(10);
    // A ten-byte ID3v2 header whose last byte gives 5 bytes of content, so the first frame starts
    // at offset 15.
    const std::string id3v2 = std::string("ID3\x03\0\0\0\0\0\x05", 10) + "12345";
    // A frame counts only when it is whole: cutting 100 bytes, or leaving two bytes of the last
    // header, gives 9. The header broken at 5 * kFrame comes after the info frame and four audio
    // frames, hence 4. Zeros and an empty file have no frame at all, which is NoAudio and not
    // Broken.
    const struct {
        const char* name;
        std::string bytes;
        Mp3Walk::End end;
        uint64_t frames;
    } cases[] = {
        {"whole", file, Mp3Walk::End::Clean, 10},
        {"after an ID3v2 tag", id3v2 + file, Mp3Walk::End::Clean, 10},
        {"before an ID3v1 tag", file + "TAG" + std::string(125, ' '), Mp3Walk::End::Clean, 10},
        {"before an APE tag", file + "APETAGEX" + std::string(40, '\0'), Mp3Walk::End::Clean, 10},
        {"cut inside its last frame", file.substr(0, file.size() - 100), Mp3Walk::End::InsideFrame, 9},
        {"cut inside a header", file.substr(0, file.size() - kFrame + 2), Mp3Walk::End::InsideFrame, 9},
        {"junk after a frame", file + std::string(500, 'x'), Mp3Walk::End::Broken, 10},
        {"a broken header in the middle",
         file.substr(0, 5 * kFrame) + "\xFF\x00" + file.substr(5 * kFrame + 2), Mp3Walk::End::Broken, 4},
        {"zeros", std::string(5000, '\0'), Mp3Walk::End::NoAudio, 0},
        {"empty", "", Mp3Walk::End::NoAudio, 0},
    };
    for (const auto& c : cases) {
        const Mp3Walk walk = Walk(c.bytes);
        EXPECT_EQ(walk.end, c.end) << c.name;
        EXPECT_EQ(walk.frames, c.frames) << c.name;
    }
    const Mp3Walk whole = Walk(file);
    ASSERT_TRUE(whole.info);
    EXPECT_TRUE(whole.info->lame);
    EXPECT_EQ(whole.info->frames, 10u);
    EXPECT_EQ(whole.info->delay, 576u);
    EXPECT_EQ(whole.info->padding, 100u);
    EXPECT_EQ(whole.musicCrc, whole.info->musicCrc);
    EXPECT_EQ(whole.first.rate, 44100u);
    EXPECT_EQ(whole.first.samples, 1152u);

    std::string forged = file;
    // Offset 46 is the third byte of the frame count, so 10 becomes 266. The tag is still found
    // and read, but its CRC no longer matches.
    forged[4 + 32 + 8 + 2] ^= 1;  // the frame count, under LAME's CRC
    EXPECT_FALSE(Walk(forged).info->lame) << "an info tag whose CRC fails is not LAME's";
}

TEST(Mp3CheckTest, TheVerdictHoldsTheDecodedLengthToTheSources) {
    // Ten frames less LAME's delay and padding: 11520 - 676 sample frames.
    const Mp3Walk lame = Walk(LameFile(10));
    const uint64_t exact = 10 * 1152 - 676;
    Mp3Walk noTag = Walk(std::string(AudioFrame('q')) + AudioFrame('r') + AudioFrame('s'));
    std::string flipped = LameFile(10);
    // Frame 0 is the info frame, so this changes a byte in the third audio frame, well past its
    // header. The walk still passes all frames, and just the music's CRC can show the change.
    flipped[3 * kFrame + 200] ^= 0x10;
    // The decoded length is given by hand; nothing is decoded here. With LAME's tag at the same
    // rate the length must match exactly, and after resampling it may be one off: 21689 samples at
    // 88200 Hz are 10844.5 at 44100, and 10844 is sound. Without a tag, up to two frames and
    // kEncoderDelayAllowance may be extra, but nothing may be missing. The zeros match a source of
    // length 0 and are still damaged, as they hold no audio.
    const struct {
        const char* name;
        Mp3Walk walk;
        uint64_t decoded;
        std::string error;
        Mp3Expectation source;
        Mp3Verdict verdict;
    } cases[] = {
        {"LAME: exactly the source's", lame, exact, "", {exact, 44100}, Mp3Verdict::Sound},
        {"LAME: one sample short", lame, exact - 1, "", {exact, 44100}, Mp3Verdict::TooShort},
        {"LAME: one sample long", lame, exact + 1, "", {exact, 44100}, Mp3Verdict::Damaged},
        {"LAME resampled: one either way", lame, exact, "", {exact * 2 + 1, 88200}, Mp3Verdict::Sound},
        {"LAME resampled: two short", lame, exact - 2, "", {exact * 2, 88200}, Mp3Verdict::TooShort},
        {"a decoding error", lame, exact, "decoding failed", {exact, 44100}, Mp3Verdict::Damaged},
        {"a flipped byte: its music CRC", Walk(flipped), exact, "", {exact, 44100}, Mp3Verdict::Damaged},
        {"one frame fewer", Walk(LameFile(10).substr(0, 10 * kFrame)), exact - 1152, "", {exact, 44100},
         Mp3Verdict::TooShort},
        {"no tag: the source's", noTag, 3456, "", {3456, 44100}, Mp3Verdict::Sound},
        {"no tag: two frames and the delay more", noTag, 3456, "", {3456 - 2304 - kEncoderDelayAllowance, 44100},
         Mp3Verdict::Sound},
        {"no tag: one sample beyond", noTag, 3456, "", {3456 - 2304 - kEncoderDelayAllowance - 1, 44100},
         Mp3Verdict::Damaged},
        {"no tag: short", noTag, 3456, "", {3457, 44100}, Mp3Verdict::TooShort},
        {"zeros", Walk(std::string(5000, '\0')), 0, "", {0, 44100}, Mp3Verdict::Damaged},
    };
    for (const auto& c : cases) {
        const Mp3Judgement judgement = JudgeMp3(c.walk, c.decoded, c.error, c.source);
        EXPECT_EQ(judgement.verdict, c.verdict) << c.name << ": " << judgement.reason;
        // A reason is given exactly when the verdict is not Sound.
        EXPECT_EQ(judgement.reason.empty(), c.verdict == Mp3Verdict::Sound) << c.name;
    }
}

}  // namespace

TEST(Mp3CheckTest, ThePlaceholderOfAnInfoFrameIsFoundAsLameWritesIt) {
    const std::string music = AudioFrame('a') + AudioFrame('b');
    // A frame's header with nothing but zeros after it: the room held for the info frame before
    // its tag is filled in.
    const std::string headed = kHeader + std::string(kFrame - 4, '\0');
    const std::string id3v2 = std::string("ID3\x03\0\0\0\0\0\x05", 10) + "12345";
    using Seen = Mp3Placeholder::Seen;
    // NotYet means more bytes could still settle it; None means they could not. After a header the
    // zeros must end where its frame ends, at 417, so ten more are refused. Without a header their
    // length is judged by what a layer III frame can be: 10 is too short and 1500 too long.
    // audioStart counts from the start of the file, so an ID3v2 tag of 15 bytes moves it to 432.
    const struct {
        const char* name;
        std::string bytes;
        Seen seen;
        uint64_t audioStart;
    } cases[] = {
        {"a header and zeros, then audio", headed + music, Seen::Found, kFrame},
        {"zeros alone, then audio", std::string(kFrame, '\0') + music, Seen::Found, kFrame},
        {"after an ID3v2 tag", id3v2 + headed + music, Seen::Found, 15 + kFrame},
        {"the next header not written yet", headed + kHeader.substr(0, 2), Seen::NotYet, 0},
        {"the placeholder not whole yet", headed.substr(0, 200), Seen::NotYet, 0},
        {"the ID3v2 tag not whole yet", id3v2.substr(0, 12), Seen::NotYet, 0},
        {"too few bytes", std::string(4, '\0'), Seen::NotYet, 0},
        {"LAME's tag already written", LameFile(2), Seen::None, 0},
        {"no info frame: audio at once", music, Seen::None, 0},
        {"zeros beyond the header's frame", headed + std::string(10, '\0') + music, Seen::None, 0},
        {"zeros longer than any frame", std::string(1500, '\0') + music, Seen::None, 0},
        {"zeros shorter than any frame", std::string(10, '\0') + music, Seen::None, 0},
        {"no header after the placeholder", headed + "abcdefgh", Seen::None, 0},
    };
    for (const auto& c : cases) {
        const Mp3Placeholder found = FindMp3Placeholder(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(found.seen, c.seen) << c.name;
        // The table's 0 in the other rows is a filler, so audioStart is compared just for a
        // placeholder that was found.
        if (c.seen == Seen::Found) {
            EXPECT_EQ(found.audioStart, c.audioStart) << c.name;
        }
    }
}
