#pragma once
// The object structure of ASF (Windows Media) files, which the probe
// (queue/asf_probe.cpp) and the tag reader (tags/asf_tags.cpp) share: the
// header object at the start holds child objects, each a GUID, a 64-bit size
// (its 24-byte header included) and a body; the header extension object holds
// more of them. Pure, over a ByteReader: only the object headers are read
// here, a body when its reader asks for it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/byte_reader.h"

namespace asf {

// A GUID in the order of its bytes on disk: the first three fields little-endian, the last eight as written.
using Guid = std::array<uint8_t, 16>;

namespace detail {
consteval uint8_t HexDigit(char c) {
    return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
}
consteval uint8_t HexByte(const char* text, int at) {
    return static_cast<uint8_t>(HexDigit(text[at]) << 4 | HexDigit(text[at + 1]));
}
}  // namespace detail

// A GUID as the format's documents write it ("75B22630-668E-11CF-A6D9-00AA0062CE6C", upper case).
consteval Guid GuidOf(const char (&text)[37]) {
    using detail::HexByte;
    return {HexByte(text, 6),  HexByte(text, 4),  HexByte(text, 2),  HexByte(text, 0),
            HexByte(text, 11), HexByte(text, 9),  HexByte(text, 16), HexByte(text, 14),
            HexByte(text, 19), HexByte(text, 21), HexByte(text, 24), HexByte(text, 26),
            HexByte(text, 28), HexByte(text, 30), HexByte(text, 32), HexByte(text, 34)};
}

inline constexpr Guid kHeaderObject = GuidOf("75B22630-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr Guid kFileProperties = GuidOf("8CABDCA1-A947-11CF-8EE4-00C00C205365");
inline constexpr Guid kStreamProperties = GuidOf("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
inline constexpr Guid kHeaderExtension = GuidOf("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
inline constexpr Guid kExtendedStreamProperties = GuidOf("14E6A5CB-C672-4332-8399-A96952065B5A");
inline constexpr Guid kContentDescription = GuidOf("75B22633-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr Guid kExtendedContentDescription = GuidOf("D2D0A440-E307-11D2-97F0-00A0C95EA850");
inline constexpr Guid kMetadata = GuidOf("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA");
inline constexpr Guid kMetadataLibrary = GuidOf("44231C94-9498-49D1-A141-1D134E457054");
inline constexpr Guid kContentEncryption = GuidOf("2211B3FB-BD23-11D2-B4B7-00A0C955FC6E");
inline constexpr Guid kExtendedContentEncryption = GuidOf("298AE614-2622-4C17-B935-DAE07EE9289C");
inline constexpr Guid kAdvancedContentEncryption = GuidOf("43058533-6981-49E6-9B74-AD12CB86D58C");
// The stream types of a stream properties object.
inline constexpr Guid kAudioMedia = GuidOf("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
inline constexpr Guid kVideoMedia = GuidOf("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");
inline constexpr Guid kJfifMedia = GuidOf("B61BE100-5B4E-11CF-A8FD-00805F5C442B");
inline constexpr Guid kDegradableJpegMedia = GuidOf("35907DE0-E415-11CF-A917-00805F5C442B");

constexpr std::size_t kObjectHeader = 24;  // GUID and size
// A header larger than this is no file's: nothing is read of it.
constexpr uint64_t kLargestHeader = 64u << 20;
// The objects read of one header or extension, at most: real files have a dozen.
constexpr std::size_t kMostObjects = 4096;

struct Object {
    Guid guid{};
    int64_t body = 0;     // where its body starts
    uint64_t length = 0;  // of its body
};

struct Objects {
    std::vector<Object> objects;  // in their order
    // False where an object is shorter than its own header or overruns its
    // parent (the objects before it are given), or there are more than kMostObjects.
    bool whole = true;
};

// The children of the header object at offset 0; nothing where the file does
// not start with one, or its size is past the file's end or over kLargestHeader.
std::optional<Objects> HeaderObjects(const ByteReader& read, int64_t size);

// The children of a header extension object (after its reserved GUID, the
// reserved 16-bit field and the 32-bit size of its data); none, not whole,
// where that size overruns the object.
Objects ExtensionObjects(const ByteReader& read, const Object& extension);

// The objects one after another in [begin, end).
Objects ObjectsBetween(const ByteReader& read, int64_t begin, int64_t end);

// The first `count` bytes of an object's body (all of it where shorter), or
// nothing where they cannot be read.
std::optional<std::string> BodyStart(const ByteReader& read, const Object& object, std::size_t count);

// A body read field by field, little-endian: a field past its end reads as
// zero (or empty) and clears ok(), so a reader checks once after its fields.
class Fields {
public:
    explicit Fields(std::string_view bytes) : rest_(bytes) {}
    uint8_t U8() { return static_cast<uint8_t>(Number(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Number(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Number(4)); }
    uint64_t U64() { return Number(8); }
    Guid ReadGuid();
    std::string_view Take(uint64_t count);
    void Skip(uint64_t count) { Take(count); }
    std::size_t left() const { return rest_.size(); }
    bool ok() const { return ok_; }

private:
    uint64_t Number(std::size_t width);
    std::string_view rest_;
    bool ok_ = true;
};

}  // namespace asf
