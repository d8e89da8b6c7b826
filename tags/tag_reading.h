#pragma once
// What the tag readers of tags/ share among themselves: bounded reads, the
// texts' conversions, the tables that turn named values into SourceTags, and
// the ID3 readers: version 2, which MP3, WAV and AIFF files all carry, and
// version 1, at the end of MP3 files and of those with APEv2 tags. Not for
// use outside tags/.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tags/source_tags.h"

namespace tag_reading {

// Exactly count bytes at offset, or nothing.
std::optional<std::string> ReadExact(const ByteReader& read, int64_t offset, std::size_t count);

inline uint32_t Big16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
inline uint32_t Big24(const uint8_t* p) { return (uint32_t{p[0]} << 16) | Big16(p + 1); }
inline uint32_t Big32(const uint8_t* p) { return (Big16(p) << 16) | Big16(p + 2); }
inline uint32_t Little32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline const uint8_t* Bytes(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// The bytes without the NULs that end them (C strings, padding).
std::string_view WithoutTrailingNuls(std::string_view bytes);
// The text as UTF-8 where it is valid UTF-8, else read as Latin-1.
std::string Utf8OrLatin1(std::string_view bytes);
// UTF-16 units of the given byte order as UTF-8 (a lone surrogate as
// U+FFFD), up to a NUL unit where untilNul; an odd last byte is no character.
std::string Utf16Units(std::string_view bytes, bool bigEndian, bool untilNul = false);

// The values that are not empty, joined with "; " in their order.
std::string JoinedValues(const std::vector<std::string>& values);

// Keeps the front cover (picture type 3) where there is one, else the first
// picture; one over kLargestPicture is left out.
void TakePicture(std::optional<SourcePicture>& cover, std::optional<SourcePicture> picture);

// Values by field name, in the order the source gives them.
using NamedValues = std::map<std::string, std::vector<std::string>, std::less<>>;

// A text field and its names in order of preference: the values of the first
// name present are taken, joined with "; ".
struct TextNames {
    std::string SourceTags::*field;
    const char* names[3];
};
// A number field ("3", or "3/12" with its total) and the names of its total
// given apart, which wins over the total after a slash.
struct NumberNames {
    int32_t SourceTags::*number;
    int32_t SourceTags::*total;
    const char* names[2];
    const char* totalNames[2];
};
void TakeNamedValues(const NamedValues& values, std::span<const TextNames> texts, std::span<const NumberNames> numbers,
                     SourceTags& tags);

// Each empty field of `into` (text, number, cover) taken from `from`.
void FillMissing(SourceTags& into, const SourceTags& from);
// Whether any field holds something: a tag of empty fields is no tag.
bool HasAnything(const SourceTags& tags);

// The ID3v2 tag at offset `at`, whose bytes must lie before `end`; frames
// past `end` or past kLargestId3v2 bytes are not read.
constexpr std::size_t kLargestId3v2 = 32u << 20;
std::optional<SourceTags> ReadId3v2(const ByteReader& read, int64_t at, int64_t end);
// The offset after any ID3v2 tags at offset 0.
int64_t AfterId3v2(const ByteReader& read, int64_t size);
// The ID3v1 or v1.1 tag in the last 128 bytes, where they lie at or after `notBefore`.
std::optional<SourceTags> ReadId3v1(const ByteReader& read, int64_t size, int64_t notBefore);

// ---- FLAC and Vorbis comments (tags/vorbis_tags.cpp) ----

// FLAC metadata block types.
constexpr int kFlacStreamInfo = 0;
constexpr int kFlacVorbisComment = 4;
constexpr int kFlacCueSheet = 5;
constexpr int kFlacPicture = 6;

// Each metadata block of a FLAC stream (after any ID3v2 tags) of one of the
// given types, its body whole, in the stream's order. The walk ends at the
// last block, at one cut short, or after a bound of blocks. False when the
// bytes are no FLAC stream.
bool ForEachFlacBlock(const ByteReader& read, int64_t size, std::span<const int> types,
                      const std::function<void(int type, std::string_view body)>& take);

// A comment header's comments (after the packet type, or a FLAC
// VORBIS_COMMENT block): the texts by name in upper case, the pictures of
// METADATA_BLOCK_PICTURE (base64) by TakePicture.
struct VorbisComments {
    NamedValues values;
    std::optional<SourcePicture> cover;
};
void ReadVorbisComments(std::string_view bytes, VorbisComments& comments);

// ---- APEv2 (tags/ape_tags.cpp) ----

// The text items of the APE tag of a file (its footer at the end, before an
// ID3v1 tag and a Lyrics3v2 block where they are, else its header at the
// start) by key in upper case, each value's parts split at zeros; nothing
// when it has none.
std::optional<NamedValues> ReadApeTextItems(const ByteReader& read, int64_t size);

}  // namespace tag_reading
