// The cue sheet an image holds: a text in its tags (FLAC's Vorbis comment,
// APEv2's item), else FLAC's CUESHEET block (the disc's catalog number, and
// each track's number, ISRC, kind and index points as sample offsets, for a
// CD's 75 frames a second) written out as a sheet's text.

#include "tags/embedded_cue.h"

#include <algorithm>
#include <cstdio>

#include "tags/tag_reading.h"

using namespace tag_reading;

namespace {

// The first value of the field that is not empty.
std::optional<std::string> FirstValue(const NamedValues& values, std::string_view name) {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    for (const std::string& value : found->second)
        if (!value.empty()) return value;
    return std::nullopt;
}

// The STREAMINFO block's sample rate (20 bits after the block and frame
// sizes); nothing for a block of another size or a rate of 0.
std::optional<uint32_t> StreamRate(std::string_view block) {
    constexpr std::size_t kStreamInfoSize = 34;
    if (block.size() != kStreamInfoSize) return std::nullopt;
    const uint32_t rate = Big24(Bytes(block) + 10) >> 4;
    if (rate == 0) return std::nullopt;
    return rate;
}

uint64_t Big64(const uint8_t* p) { return (uint64_t{Big32(p)} << 32) | Big32(p + 4); }

// A fixed-size text field (catalog number, ISRC) without its padding zeros,
// where it is letters and digits alone; empty otherwise.
std::string CodeOf(std::string_view field) {
    const std::string_view code = WithoutTrailingNuls(field);
    const bool plain = std::ranges::all_of(code, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    return plain ? std::string(code) : std::string();
}

// A sample offset as mm:ss:ff; nothing where it is no whole CD frame at the rate.
std::optional<std::string> TimeOf(uint64_t samples, uint32_t rate) {
    // Past any disc's length (and far from overflowing samples * 75).
    constexpr uint64_t kLatestSample = uint64_t{1} << 40;
    if (samples > kLatestSample || samples * 75 % rate != 0) return std::nullopt;
    const uint64_t frames = samples * 75 / rate;
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(frames / 75 / 60),
                  static_cast<unsigned long long>(frames / 75 % 60), static_cast<unsigned long long>(frames % 75));
    return text;
}

// The CUESHEET block as a sheet's text: its catalog number (128 bytes),
// lead-in samples (8), CD flag and reserved bytes (259), the track count (1);
// each track its offset (8), number (1), ISRC (12), flags (non-audio,
// pre-emphasis) and reserved bytes (14), index count (1); each index point
// its offset from the track's (8), number (1) and reserved bytes (3).
// Nothing where a count goes past the block, a track or index number is none
// a sheet can hold, or an offset is no whole CD frame.
std::optional<std::string> SheetOfBlock(std::string_view block, uint32_t rate) {
    constexpr std::size_t kHead = 128 + 8 + 259 + 1;
    constexpr std::size_t kTrackHead = 8 + 1 + 12 + 14 + 1;
    constexpr std::size_t kIndexPoint = 8 + 1 + 3;
    constexpr int kCdLeadOut = 170;
    constexpr int kLeadOut = 255;
    if (block.size() < kHead) return std::nullopt;
    std::string sheet;
    const std::string catalog = CodeOf(block.substr(0, 128));
    if (catalog.find_first_not_of('0') != std::string::npos) sheet += "CATALOG " + catalog + "\r\n";
    sheet += "FILE \"image\" WAVE\r\n";
    int tracks = Bytes(block)[kHead - 1];
    block.remove_prefix(kHead);
    bool anyTrack = false;
    for (; tracks > 0; --tracks) {
        if (block.size() < kTrackHead) return std::nullopt;
        const uint8_t* track = Bytes(block);
        const uint64_t trackOffset = Big64(track);
        const int number = track[8];
        const std::string isrc = CodeOf(block.substr(9, 12));
        const bool audio = !(track[21] & 0x80);
        const bool preEmphasis = track[21] & 0x40;
        int indexes = track[kTrackHead - 1];
        block.remove_prefix(kTrackHead);
        if (static_cast<std::size_t>(indexes) * kIndexPoint > block.size()) return std::nullopt;
        if (number == kCdLeadOut || number == kLeadOut) {  // where the disc ends: no track of the sheet
            block.remove_prefix(static_cast<std::size_t>(indexes) * kIndexPoint);
            continue;
        }
        if (number < 1 || number > 99 || indexes == 0) return std::nullopt;
        char line[40];
        std::snprintf(line, sizeof line, "  TRACK %02d %s\r\n", number, audio ? "AUDIO" : "MODE1/2352");
        sheet += line;
        if (preEmphasis) sheet += "    FLAGS PRE\r\n";
        if (!isrc.empty()) sheet += "    ISRC " + isrc + "\r\n";
        for (; indexes > 0; --indexes) {
            const uint64_t indexOffset = Big64(Bytes(block));
            const int indexNumber = Bytes(block)[8];
            block.remove_prefix(kIndexPoint);
            if (indexNumber > 99 || indexOffset > UINT64_MAX - trackOffset) return std::nullopt;
            const std::optional<std::string> time = TimeOf(trackOffset + indexOffset, rate);
            if (!time) return std::nullopt;
            std::snprintf(line, sizeof line, "    INDEX %02d %s\r\n", indexNumber, time->c_str());
            sheet += line;
        }
        anyTrack = true;
    }
    if (!anyTrack) return std::nullopt;
    return sheet;
}

std::optional<std::string> FlacSheet(const ByteReader& read, int64_t size) {
    constexpr int kTypes[] = {kFlacStreamInfo, kFlacVorbisComment, kFlacCueSheet};
    std::optional<uint32_t> rate;
    std::optional<std::string> comment;
    std::optional<std::string> block;  // the first CUESHEET block, read once the rate is known
    const bool flac = ForEachFlacBlock(read, size, kTypes, [&](int type, std::string_view body) {
        if (type == kFlacStreamInfo && !rate) {
            rate = StreamRate(body);
        } else if (type == kFlacVorbisComment && !comment) {
            VorbisComments comments;
            ReadVorbisComments(body, comments);
            comment = FirstValue(comments.values, "CUESHEET");
        } else if (type == kFlacCueSheet && !block) {
            block = std::string(body);
        }
    });
    if (!flac) return std::nullopt;
    if (comment) return comment;
    if (!block || !rate) return std::nullopt;
    return SheetOfBlock(*block, *rate);
}

// WavPack's blocks begin "wvpk", Monkey's Audio's descriptor "MAC " (or
// "MACF" for floating point), either perhaps after an ID3v2 tag.
bool IsWavPackOrMonkey(const ByteReader& read, int64_t size) {
    const std::optional<std::string> magic = ReadExact(read, AfterId3v2(read, size), 4);
    return magic && (*magic == "wvpk" || *magic == "MAC " || *magic == "MACF");
}

}  // namespace

std::optional<std::string> ReadEmbeddedCueSheet(const ByteReader& read, int64_t size) {
    if (IsWavPackOrMonkey(read, size)) {
        const std::optional<NamedValues> items = ReadApeTextItems(read, size);
        if (!items) return std::nullopt;
        return FirstValue(*items, "CUESHEET");
    }
    return FlacSheet(read, size);
}
