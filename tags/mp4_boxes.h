#pragma once
// The box structure of ISO base media files (MP4, M4A, M4B) and iTunes'
// items in it: what the MP4 probe (queue/mp4_probe.cpp) and the MP4 tag
// reader share. The top level is walked by box headers only (the media data
// is never read); the "moov" box, small beside the media once its tables of
// sample sizes and chunks are left out, is read and walked in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/byte_reader.h"

namespace mp4_boxes {

struct Box {
    std::string_view type;  // four bytes: "moov", "\xA9nam"
    std::string_view body;  // after the header
};

// The boxes that fill `bytes` one after another (a box of size 0 runs to the
// end, one of size 1 has a 64-bit size), in their order. Fewer than 8 bytes
// left at the end (QuickTime's 32-bit zero terminator) end the list; a box
// that goes past the end or a size too small for its header is a damaged
// structure: nothing.
std::optional<std::vector<Box>> Children(std::string_view bytes);

// The first child of the type, where the children are whole.
std::optional<std::string_view> Child(std::string_view bytes, std::string_view type);

// iTunes' item list: the movie box's "udta"/"meta"/"ilst" (or that of a
// "meta" in the movie box itself), the "meta" box with or without the
// version and flags of a full box (writers differ).
std::optional<std::string_view> ItemList(std::string_view moov);

// The "data" boxes of an item, in their order: the type of each (1 UTF-8,
// 2 UTF-16, 13 JPEG, 14 PNG, 21 a signed integer, 0 implicit: by the item)
// and its value after the locale.
struct Data {
    uint32_t type = 0;
    std::string_view bytes;
};
std::vector<Data> DataOf(std::string_view item);

// The name of a free-form item ("----") whose mean is iTunes'
// ("com.apple.iTunes"), as written.
std::optional<std::string_view> ITunesName(const Box& item);

// The file's first "moov" box from the top-level box headers, and the bytes
// of its "mdat" boxes' media. The first box is "ftyp" (M4A, M4B, mp42, isom
// and the other brands alike), or, in QuickTime files without one, "moov",
// "mdat", "free", "skip" or "wide". Of the "moov" box only what the readers
// need is read: its tracks' sample tables without their tables of sample
// sizes, chunks and sync samples (left empty), its boxes' sizes rewritten to
// match, at most kLargestMoov bytes. Nothing without a whole "moov" or where
// a box before it or in it is damaged.
struct File {
    std::string moov;        // its body, read as above
    uint64_t mediaBytes = 0; // the "mdat" boxes' bodies
};
constexpr std::size_t kLargestMoov = 64u << 20;
std::optional<File> ReadFile(const ByteReader& read, int64_t size);

inline uint32_t Big16(std::string_view bytes, std::size_t at) {
    return (uint32_t{static_cast<uint8_t>(bytes[at])} << 8) | static_cast<uint8_t>(bytes[at + 1]);
}
inline uint32_t Big32(std::string_view bytes, std::size_t at) { return (Big16(bytes, at) << 16) | Big16(bytes, at + 2); }
inline uint64_t Big64(std::string_view bytes, std::size_t at) {
    return (uint64_t{Big32(bytes, at)} << 32) | Big32(bytes, at + 4);
}

}  // namespace mp4_boxes
