// Vorbis comments ("NAME=value" texts, UTF-8) and FLAC PICTURE blocks: in a
// FLAC stream's metadata blocks, and in the comment header of an Ogg Vorbis
// or Opus stream (its pictures in METADATA_BLOCK_PICTURE, base64).

#include <algorithm>
#include <array>

#include "tags/source_tags.h"
#include "tags/tag_reading.h"

using namespace tag_reading;

namespace {

// A FLAC PICTURE block: picture type, MIME type, UTF-8 description (each text
// after its big-endian length), width, height, depth, colours, the image
// after its length. Nothing where a length goes past the block.
std::optional<SourcePicture> ParsePicture(std::string_view block) {
    const auto number = [&block]() -> std::optional<uint32_t> {
        if (block.size() < 4) return std::nullopt;
        const uint32_t value = Big32(Bytes(block));
        block.remove_prefix(4);
        return value;
    };
    const auto bytes = [&block, &number]() -> std::optional<std::string_view> {
        const std::optional<uint32_t> length = number();
        if (!length || *length > block.size()) return std::nullopt;
        const std::string_view taken = block.substr(0, *length);
        block.remove_prefix(*length);
        return taken;
    };
    const std::optional<uint32_t> type = number();
    const std::optional<std::string_view> mime = bytes();
    const std::optional<std::string_view> description = bytes();
    if (!type || *type > 20 || !mime || !description || block.size() < 16) return std::nullopt;  // 20: the last type
    block.remove_prefix(16);  // width, height, depth, colours
    const std::optional<std::string_view> image = bytes();
    if (!image) return std::nullopt;
    return SourcePicture{Utf8OrLatin1(*mime), static_cast<int32_t>(*type), Utf8OrLatin1(*description),
                         std::string(*image)};
}

// Base64 (the standard alphabet, "=" padding) decoded; nothing for another character.
std::optional<std::string> FromBase64(std::string_view text) {
    static const std::array<int8_t, 256> values = [] {
        std::array<int8_t, 256> table{};
        table.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(alphabet[i])] = i;
        return table;
    }();
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const int8_t value = values[static_cast<uint8_t>(c)];
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    if (count == 1) return std::nullopt;
    if (count == 2) out += static_cast<char>(bits >> 4);
    if (count == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
    }
    return out;
}

}  // namespace

// A comment header after its packet type: the vendor text and the comments,
// each "NAME=value" after its little-endian length. A length past the end
// ends the reading; the comments before it count.
void tag_reading::ReadVorbisComments(std::string_view bytes, VorbisComments& comments) {
    const auto text = [&bytes]() -> std::optional<std::string_view> {
        if (bytes.size() < 4) return std::nullopt;
        const uint32_t length = Little32(Bytes(bytes));
        if (length > bytes.size() - 4) return std::nullopt;
        const std::string_view taken = bytes.substr(4, length);
        bytes.remove_prefix(4 + std::size_t{length});
        return taken;
    };
    if (!text() || bytes.size() < 4) return;  // the vendor
    uint32_t count = Little32(Bytes(bytes));
    bytes.remove_prefix(4);
    for (; count > 0; --count) {  // each takes at least 4 bytes: bounded by the header's size
        const std::optional<std::string_view> comment = text();
        if (!comment) break;
        const std::size_t equals = comment->find('=');
        if (equals == std::string_view::npos) continue;
        std::string name(comment->substr(0, equals));
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const std::string_view value = comment->substr(equals + 1);
        if (name == "METADATA_BLOCK_PICTURE") {
            if (const std::optional<std::string> block = FromBase64(value)) TakePicture(comments.cover, ParsePicture(*block));
        } else {
            comments.values[name].push_back(Utf8OrLatin1(value));
        }
    }
}

namespace {

constexpr TextNames kVorbisTexts[] = {
    {&SourceTags::title, {"TITLE"}},
    {&SourceTags::artist, {"ARTIST"}},
    {&SourceTags::album, {"ALBUM"}},
    {&SourceTags::date, {"DATE", "YEAR"}},
    {&SourceTags::comment, {"COMMENT", "DESCRIPTION"}},
    {&SourceTags::genre, {"GENRE"}},
    {&SourceTags::albumArtist, {"ALBUMARTIST", "ALBUM ARTIST"}},
    {&SourceTags::composer, {"COMPOSER"}},
    {&SourceTags::copyright, {"COPYRIGHT"}},
};
constexpr NumberNames kVorbisNumbers[] = {
    {&SourceTags::trackNumber, &SourceTags::trackTotal, {"TRACKNUMBER"}, {"TRACKTOTAL", "TOTALTRACKS"}},
    {&SourceTags::discNumber, &SourceTags::discTotal, {"DISCNUMBER"}, {"DISCTOTAL", "TOTALDISCS"}},
};

std::optional<SourceTags> TagsOf(const VorbisComments& comments) {
    SourceTags tags;
    TakeNamedValues(comments.values, kVorbisTexts, kVorbisNumbers, tags);
    tags.cover = comments.cover;
    if (!HasAnything(tags)) return std::nullopt;
    return tags;
}

}  // namespace

// ---- FLAC ------------------------------------------------------------------------

bool tag_reading::ForEachFlacBlock(const ByteReader& read, int64_t size, std::span<const int> types,
                                   const std::function<void(int type, std::string_view body)>& take) {
    int64_t at = AfterId3v2(read, size);
    const std::optional<std::string> magic = ReadExact(read, at, 4);
    if (!magic || *magic != "fLaC") return false;
    at += 4;
    // Metadata blocks: a header (last-block flag, 7-bit type, 24-bit length) and
    // the body, at most 16 MB by its length field. A stream has a handful.
    constexpr int kMostBlocks = 1024;
    for (int block = 0; block < kMostBlocks; ++block) {
        const std::optional<std::string> header = ReadExact(read, at, 4);
        if (!header) break;
        const int type = Bytes(*header)[0] & 0x7F;
        const uint32_t length = Big24(Bytes(*header) + 1);
        if (std::ranges::find(types, type) != types.end()) {
            if (at + 4 + length > size) break;  // cut short: known before its bytes are taken
            const std::optional<std::string> body = ReadExact(read, at + 4, length);
            if (!body) break;  // cut short
            take(type, *body);
        }
        if (Bytes(*header)[0] & 0x80) break;  // the last block
        at += 4 + length;
    }
    return true;
}

std::optional<SourceTags> ReadFlacTags(const ByteReader& read, int64_t size) {
    constexpr int kTypes[] = {kFlacVorbisComment, kFlacPicture};
    VorbisComments comments;
    const bool flac = ForEachFlacBlock(read, size, kTypes, [&comments](int type, std::string_view body) {
        if (type == kFlacVorbisComment)
            ReadVorbisComments(body, comments);
        else
            TakePicture(comments.cover, ParsePicture(body));
    });
    if (!flac) return std::nullopt;
    return TagsOf(comments);
}

// ---- Ogg Vorbis and Opus ---------------------------------------------------------

std::optional<SourceTags> ReadOggTags(const ByteReader& read, int64_t size) {
    // Bounds: a comment header holds at most kLargestPicture in base64 and
    // texts, and the pages before its end lie within kScanned bytes.
    constexpr std::size_t kLargestPacket = kLargestPicture / 3 * 4 + (4u << 20);
    constexpr int64_t kScanned = 2 * static_cast<int64_t>(kLargestPacket);
    constexpr std::size_t kPageHeader = 27;

    std::optional<uint32_t> serial;  // of the first page's stream
    std::string packet;
    int packets = 0;  // complete packets of the stream so far
    bool vorbis = false;
    for (int64_t at = 0; at < std::min(size, kScanned);) {
        const std::optional<std::string> header = ReadExact(read, at, kPageHeader);
        if (!header || !header->starts_with("OggS") || (*header)[4] != '\0') return std::nullopt;
        const uint32_t pageSerial = Little32(Bytes(*header) + 14);
        const std::size_t segments = Bytes(*header)[26];
        const std::optional<std::string> lacing = ReadExact(read, at + kPageHeader, segments);
        if (!lacing) return std::nullopt;
        std::size_t bodyLength = 0;
        for (const char value : *lacing) bodyLength += static_cast<uint8_t>(value);
        const int64_t bodyAt = at + static_cast<int64_t>(kPageHeader + segments);
        at = bodyAt + static_cast<int64_t>(bodyLength);
        if (!serial) {
            if (!(Bytes(*header)[5] & 0x02)) return std::nullopt;  // the first page begins its stream
            serial = pageSerial;
        }
        if (pageSerial != *serial) continue;  // another stream's page
        const std::optional<std::string> body = ReadExact(read, bodyAt, bodyLength);
        if (!body) return std::nullopt;

        // A packet ends at a lacing value under 255; one of 255 goes on, on the next page too.
        std::size_t offset = 0;
        for (const char value : *lacing) {
            const auto piece = static_cast<uint8_t>(value);
            if (packet.size() + piece > kLargestPacket) return std::nullopt;
            packet.append(*body, offset, piece);
            offset += piece;
            if (piece == 255) continue;
            if (packets == 0) {  // the identification header
                vorbis = packet.starts_with("\x01vorbis");
                if (!vorbis && !packet.starts_with("OpusHead")) return std::nullopt;
            } else {  // the comment header
                const std::string_view kind = vorbis ? "\x03vorbis" : "OpusTags";
                if (!packet.starts_with(kind)) return std::nullopt;
                VorbisComments comments;
                ReadVorbisComments(std::string_view(packet).substr(kind.size()), comments);
                return TagsOf(comments);
            }
            ++packets;
            packet.clear();
        }
    }
    return std::nullopt;
}
