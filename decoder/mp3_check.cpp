/*
 * Checks an MP3 by its frame structure and weighs the result against the source it was encoded
 * from. WalkMp3Frames steps from header to header after a leading ID3v2 tag, counting frames and
 * summing their CRC, and reads the info tag from the first frame. JudgeMp3 then compares that
 * walk, the decoded length and the decoder's error with what was expected. FindMp3Placeholder
 * stands apart from both: it looks at a buffer of leading bytes for a blank first frame and the
 * audio after it.
 */
#include "decoder/mp3_check.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

uint32_t Big32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t Big16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The longest layer III frame: 320 kbps at 32000 Hz, or 160 kbps at 8000 Hz, with padding.
constexpr size_t kLongestFrame = 1441;

// Bytes after the audio that are a tag, not a broken frame.
bool IsTagAt(const uint8_t* bytes, size_t size)
{
    auto starts = [&](const char* marker) {
        const size_t length = std::strlen(marker);
        // The size test comes first, so a marker longer than the bytes at hand is never compared
        // past their end.
        return size >= length && std::memcmp(bytes, marker, length) == 0;
    };
    return starts("TAG") || starts("ID3") || starts("APETAGEX") || starts("LYRICSBEGIN");
}

std::string Number(uint64_t value) { return std::to_string(value); }

}  // namespace

uint64_t Id3v2TagLength(const uint8_t* bytes, size_t size)
{
    if (size < 10 || std::memcmp(bytes, "ID3", 3) != 0)
        return 0;
    uint32_t length = 0;
    for (int i = 6; i < 10; i++) {
        if (bytes[i] & 0x80)
            return 0;
        // Each size byte carries 7 bits: 00 00 02 01 is 2 * 128 + 1 = 257, so the tag takes 267
        // bytes with its header, or 277 with a footer. The result may lie beyond the buffer;
        // callers must check it.
        length = length << 7 | bytes[i];
    }
    return 10 + uint64_t(length) + ((bytes[5] & 0x10) ? 10 : 0);
}

// Reads four bytes without a size to check, so the caller must have them.
std::optional<Mp3FrameHeader> ReadMp3FrameHeader(const uint8_t* p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version_bits = (p[1] >> 3) & 3;
    if (version_bits == 1 || ((p[1] >> 1) & 3) != 1)  // a reserved version; layer III only
        return std::nullopt;
    const int bitrate_index = p[2] >> 4;
    const int rate_index = (p[2] >> 2) & 3;
    // Bitrate index 0 (free format) names no bitrate, so the frame's length could not be computed;
    // the other two values are reserved.
    if (bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
        return std::nullopt;
    static constexpr uint32_t kMpeg1Rates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr uint32_t kMpeg2Rates[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr uint32_t kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    Mp3FrameHeader frame;
    // 25 stands for MPEG 2.5.
    frame.version = version_bits == 3 ? 1 : version_bits == 2 ? 2 : 25;
    const bool mpeg1 = frame.version == 1;
    const uint32_t bitrate = mpeg1 ? kMpeg1Rates[bitrate_index] : kMpeg2Rates[bitrate_index];
    frame.rate = kSampleRates[mpeg1 ? 0 : frame.version == 2 ? 1 : 2][rate_index];
    frame.channels = (p[3] >> 6) == 3 ? 1 : 2;
    frame.samples = mpeg1 ? 1152 : 576;
    frame.crc = (p[1] & 1) == 0;
    // 128 kbps at 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, 418 with padding. The division
    // must round down before the padding byte is added. No table entry gives more than
    // kLongestFrame, which the walk's buffer relies on.
    frame.length = (mpeg1 ? 144 : 72) * bitrate * 1000 / frame.rate + ((p[2] >> 1) & 1);
    return frame;
}

// Passing the last result back in as crc continues the sum, which is how the walk adds up its
// frames one by one.
uint16_t Mp3Crc16(uint16_t crc, const uint8_t* bytes, size_t size)
{
    // A byte at a time through a table: the whole music of a file is summed once per check.
    static const auto table = [] {
        std::array<uint16_t, 256> entries{};
        for (unsigned byte = 0; byte < 256; byte++) {
            uint16_t value = uint16_t(byte);
            for (int bit = 0; bit < 8; bit++)
                value = (value & 1) ? uint16_t((value >> 1) ^ 0xA001) : uint16_t(value >> 1);
            entries[byte] = value;
        }
        return entries;
    }();
    for (size_t i = 0; i < size; i++)
        crc = uint16_t((crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

std::optional<Mp3InfoTag> ReadMp3InfoTag(const uint8_t* frame, size_t size, const Mp3FrameHeader& header)
{
    // The tag sits where the frame's main data would start, after the side information: at byte 36
    // for MPEG-1 stereo without a CRC, at 21 for mono.
    const size_t side_info = header.version == 1 ? (header.channels == 1 ? 17 : 32) : (header.channels == 1 ? 9 : 17);
    size_t at = 4 + (header.crc ? 2 : 0) + side_info;
    if (at + 8 > size || (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0))
        return std::nullopt;
    Mp3InfoTag tag;
    const uint32_t flags = Big32(frame + at + 4);
    at += 8;
    if (flags & 1) {
        if (at + 4 > size)
            return tag;
        tag.frames = Big32(frame + at);
        at += 4;
    }
    // The optional fields are skipped by their flags. With all four set and the tag at byte 36,
    // the extension starts at 156, and its CRC at 190 covers bytes 0 to 189.
    at += (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
    // LAME's extension: 36 bytes, the last two the CRC of the frame up to them.
    if (at + 36 > size || Mp3Crc16(0, frame, at + 34) != Big16(frame + at + 34))
        return tag;
    const uint8_t* lame = frame + at;
    tag.lame = true;
    // Two 12-bit numbers share three bytes: 24 04 5C is a delay of 0x240 = 576 and a padding of
    // 0x45C = 1116.
    tag.delay = uint32_t(lame[21]) << 4 | lame[22] >> 4;
    tag.padding = uint32_t(lame[22] & 0x0F) << 8 | lame[23];
    tag.musicCrc = Big16(lame + 32);
    return tag;
}

Mp3Walk WalkMp3Frames(const Mp3ByteReader& read, uint64_t size)
{
    Mp3Walk walk;
    uint8_t start[10] = {};
    uint64_t at = Id3v2TagLength(start, read(0, start, sizeof start));
    std::vector<uint8_t> frame(kLongestFrame);
    bool first = true;
    for (;;) {
        // Twelve bytes hold the longest tag marker, LYRICSBEGIN, as well as a frame header.
        uint8_t head[12] = {};
        const size_t got = read(at, head, sizeof head);
        // Reading nothing before size is reached is no clean end; it falls through to the missing
        // header below.
        if (got == 0 && at >= size) {
            walk.end = first ? Mp3Walk::End::NoAudio : Mp3Walk::End::Clean;
            return walk;
        }
        // Tags count as the end only after a frame; one standing where the first frame should be
        // gives NoAudio.
        if (!first && IsTagAt(head, got)) {
            walk.end = Mp3Walk::End::Clean;
            return walk;
        }
        const std::optional<Mp3FrameHeader> header = got >= 4 ? ReadMp3FrameHeader(head) : std::nullopt;
        if (!header) {
            walk.brokenAt = at;
            walk.end = first ? Mp3Walk::End::NoAudio
                       : got < 4 ? Mp3Walk::End::InsideFrame
                                 : Mp3Walk::End::Broken;
            return walk;
        }
        if (read(at, frame.data(), header->length) < header->length) {
            walk.brokenAt = at;
            walk.end = first ? Mp3Walk::End::NoAudio : Mp3Walk::End::InsideFrame;
            if (first)
                walk.first = *header;
            return walk;
        }
        if (first) {
            walk.first = *header;
            // Bitrate may differ from frame to frame, so it is not compared.
            walk.info = ReadMp3InfoTag(frame.data(), header->length, *header);
        } else if (header->version != walk.first.version || header->rate != walk.first.rate ||
                   header->channels != walk.first.channels) {
            walk.formatChanges = true;
        }
        // A first frame with an info tag carries no music and is left out of both the count and
        // the CRC, as the tag's own figures leave it out. Without a tag the first frame counts
        // like the others.
        if (!first || !walk.info) {
            walk.frames++;
            walk.musicCrc = Mp3Crc16(walk.musicCrc, frame.data(), header->length);
        }
        first = false;
        at += header->length;
    }
}

// Leaves seen at its initial value while the buffer is too short to decide, so a caller can ask
// again with more bytes.
Mp3Placeholder FindMp3Placeholder(const uint8_t* bytes, size_t size)
{
    Mp3Placeholder placeholder;
    if (size < 10)
        return placeholder;
    placeholder.tagLength = Id3v2TagLength(bytes, size);
    const uint64_t start = placeholder.tagLength;
    if (start + 4 > size)
        return placeholder;
    // The placeholder is a frame header and zeros up to that frame's end, or zeros alone.
    const std::optional<Mp3FrameHeader> header = ReadMp3FrameHeader(bytes + start);
    uint64_t at = header ? start + 4 : start;
    // The run stops one byte past kLongestFrame, enough to tell that it is too long.
    while (at < size && at - start <= kLongestFrame && bytes[at] == 0)
        at++;
    const uint64_t zeros_end = header ? start + header->length : at;
    // Zeros longer than a frame, beyond the header's frame, or a byte other than zero before its end.
    if (at - start > kLongestFrame || at > zeros_end || (at < zeros_end && at < size) ||
        (!header && at - start < 24 && at < size)) {
        placeholder.seen = Mp3Placeholder::Seen::None;
        return placeholder;
    }
    if (zeros_end + 4 > size)
        return placeholder;  // not yet whole
    // Zeros alone prove nothing; a valid frame header must come right after them.
    if (ReadMp3FrameHeader(bytes + zeros_end)) {
        placeholder.seen = Mp3Placeholder::Seen::Found;
        placeholder.audioStart = zeros_end;
    } else {
        placeholder.seen = Mp3Placeholder::Seen::None;
    }
    return placeholder;
}

// The order of the tests decides the verdict: a file that is cut off and also decodes short is
// TooShort, and only one of sufficient length is reported as Damaged for its broken end or a
// decoder error.
Mp3Judgement JudgeMp3(const Mp3Walk& walk, uint64_t decodedFrames, const std::string& decodeError,
                      const Mp3Expectation& expected)
{
    auto damaged = [](const std::string& reason) { return Mp3Judgement{Mp3Verdict::Damaged, reason}; };
    if (walk.end == Mp3Walk::End::NoAudio)
        return damaged("no MPEG audio frame where its audio begins");
    if (walk.end == Mp3Walk::End::Broken)
        return damaged("no frame header at byte " + Number(walk.brokenAt));
    if (walk.formatChanges)
        return damaged("the version, rate or channels change between frames");

    // The source's length at the MP3's rate: LAME resamples where its bitrate asks for it.
    uint64_t wanted = expected.sourceFrames;
    uint64_t slack = 0;
    if (expected.sourceRate != 0 && walk.first.rate != expected.sourceRate) {
        // Adding half the divisor rounds to nearest: 100000 frames from 44100 to 32000 Hz become
        // 72562. The slack of 1 allows for a resampler that rounds otherwise.
        wanted = (expected.sourceFrames * walk.first.rate + expected.sourceRate / 2) / expected.sourceRate;
        slack = 1;
    }
    const bool exact = walk.info && walk.info->lame && walk.info->frames;
    // Without a verified LAME tag and its frame count, encoder delay and padding may remain in the
    // output, so two frames of samples and the allowance are accepted on top.
    const uint64_t longest = exact ? wanted + slack : wanted + slack + 2 * uint64_t(walk.first.samples) + kEncoderDelayAllowance;
    const std::string lengths = "it decodes to " + Number(decodedFrames) + " samples, the source has " + Number(wanted);
    // The slack is added on the left because wanted - slack would wrap around at 0.
    if (decodedFrames + slack < wanted)
        return {Mp3Verdict::TooShort, lengths};
    if (exact && walk.frames < *walk.info->frames)
        return {Mp3Verdict::TooShort, "it holds " + Number(walk.frames) + " frames, its LAME tag promises " +
                                          Number(*walk.info->frames)};
    if (walk.end == Mp3Walk::End::InsideFrame)
        return damaged("it ends inside the frame at byte " + Number(walk.brokenAt));
    if (!decodeError.empty())
        return damaged(decodeError);
    if (decodedFrames > longest)
        return damaged(lengths);
    // Fewer frames were handled above, so this catches surplus ones.
    if (exact && walk.frames != *walk.info->frames)
        return damaged("it holds " + Number(walk.frames) + " frames, its LAME tag promises " +
                       Number(*walk.info->frames));
    if (exact && walk.musicCrc != walk.info->musicCrc)
        return damaged("the CRC of its frames is not the one in its LAME tag");
    return {};
}
