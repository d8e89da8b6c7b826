// The check of an MP3 file that an encoder has just written, as pure code
// over its bytes: the walk along its frames (every header valid, each frame
// followed by the next up to the tags or the end of the file), LAME's info
// tag (its frame count, the encoder's delay and padding, the CRC of the
// music) and the verdict on the decoded length against the source's.
// sourcedec's check request (decode_main.cpp) decodes the same file with
// libmpg123 and hands the figures to JudgeMp3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// One MPEG audio layer III frame header.
struct Mp3FrameHeader {
    int version = 0;          // 1: MPEG-1, 2: MPEG-2, 25: MPEG-2.5
    uint32_t rate = 0;        // Hz
    uint32_t channels = 0;
    uint32_t samples = 0;     // sample frames per frame: 1152 or 576
    uint32_t length = 0;      // bytes, the header included
    bool crc = false;         // a CRC-16 follows the header
};

// The four bytes as a layer III header; nothing for any other bytes
// (a free-format bitrate included: our encoders never write one).
std::optional<Mp3FrameHeader> ReadMp3FrameHeader(const uint8_t* bytes);

// The length of an ID3v2 tag at the start of bytes (0 without one).
uint64_t Id3v2TagLength(const uint8_t* bytes, size_t size);

// LAME's info tag in the first frame (a "Xing" or "Info" frame).
struct Mp3InfoTag {
    std::optional<uint32_t> frames;  // audio frames after this one
    bool lame = false;               // LAME's extension is there and its CRC holds
    uint32_t delay = 0;              // the encoder's delay and padding, in sample frames
    uint32_t padding = 0;
    uint16_t musicCrc = 0;           // CRC-16 of every frame after this one
};

// The info tag of the frame (its whole bytes), if it holds one.
std::optional<Mp3InfoTag> ReadMp3InfoTag(const uint8_t* frame, size_t size, const Mp3FrameHeader& header);

// The CRC-16 that LAME keeps of the music and of its tag (the reflected
// polynomial 0x8005), continued from crc over the bytes.
uint16_t Mp3Crc16(uint16_t crc, const uint8_t* bytes, size_t size);

// Reads up to size bytes at offset; the number read.
using Mp3ByteReader = std::function<size_t(uint64_t offset, uint8_t* into, size_t size)>;

struct Mp3Walk {
    enum class End {
        Clean,        // the last frame ends at the end of the file or at a tag (ID3, APE, Lyrics)
        InsideFrame,  // the file ends inside its last frame
        Broken,       // bytes that are no frame follow a frame before the end
        NoAudio,      // no frame at all where the audio begins
    };
    End end = End::NoAudio;
    uint64_t brokenAt = 0;              // where the chain broke (InsideFrame, Broken)
    Mp3FrameHeader first;               // the first frame's header
    uint64_t frames = 0;                // whole audio frames, an info frame not counted
    std::optional<Mp3InfoTag> info;
    uint16_t musicCrc = 0;              // CRC-16 of the whole frames after an info frame
    bool formatChanges = false;         // a frame of another version, rate or channels
};

// Walks the frames of a file of size bytes from its start (after an ID3v2 tag).
Mp3Walk WalkMp3Frames(const Mp3ByteReader& read, uint64_t size);

// Where the audio of an MP3 that LAME is still writing begins: LAME writes
// its info frame first as a placeholder (after an ID3v2 tag), a frame
// header and zeros to that frame's end, or zeros alone, and fills it in
// once the stream has ended; its first audio frame follows.
struct Mp3Placeholder {
    enum class Seen {
        NotYet,  // too few bytes to tell
        Found,   // the placeholder, then a frame header at audioStart
        None,    // no such placeholder: the first frame is something else
    };
    Seen seen = Seen::NotYet;
    uint64_t tagLength = 0;   // the ID3v2 tag's bytes before the placeholder
    uint64_t audioStart = 0;  // the first audio frame (Found)
};
Mp3Placeholder FindMp3Placeholder(const uint8_t* bytes, size_t size);

// What the check knows of the source.
struct Mp3Expectation {
    uint64_t sourceFrames = 0;  // sample frames of the source (per channel)
    uint32_t sourceRate = 0;    // Hz
};

enum class Mp3Verdict { Sound, Damaged, TooShort };

struct Mp3Judgement {
    Mp3Verdict verdict = Mp3Verdict::Sound;
    std::string reason;  // one line, for a verdict other than Sound
};

// The encoder's delay that an MP3 without LAME's tag may add, beyond its two
// frames of slack: LAME's own (576 + 529) bounds BladeEnc's.
inline constexpr uint64_t kEncoderDelayAllowance = 1105;

// The verdict on the walk and the decode (decodedFrames: the sample frames
// libmpg123 gave; decodeError: its error text, empty when it decoded the
// stream to its end). With LAME's tag the decoded length must be the
// source's exactly (one sample frame either way where the rate changed);
// without it, at least the source's and at most two frames and the encoder's
// delay more. A cut-off stream whose length falls short is too short; any
// other flaw is damage.
Mp3Judgement JudgeMp3(const Mp3Walk& walk, uint64_t decodedFrames, const std::string& decodeError,
                      const Mp3Expectation& expected);
