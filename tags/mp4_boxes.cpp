#include "tags/mp4_boxes.h"

#include <algorithm>
#include <array>

namespace mp4_boxes {

namespace {

// More boxes in one parent than any writer makes: a structure of tiny boxes is no file.
constexpr std::size_t kMostChildren = 1u << 16;
constexpr int kMostTopLevelBoxes = 1 << 16;

// A box header's size and type at `header` (16 bytes, or 8 where no 64-bit
// size follows): the size of the header and of the whole box (0: to the end).
struct Header {
    std::size_t length = 8;
    uint64_t size = 0;
};
std::optional<Header> ParseHeader(std::string_view header) {
    Header parsed;
    parsed.size = Big32(header, 0);
    if (parsed.size == 1) {
        if (header.size() < 16) return std::nullopt;
        parsed.length = 16;
        parsed.size = Big64(header, 8);
    }
    if (parsed.size != 0 && parsed.size < parsed.length) return std::nullopt;
    return parsed;
}

}  // namespace

std::optional<std::vector<Box>> Children(std::string_view bytes) {
    std::vector<Box> boxes;
    while (bytes.size() >= 8) {
        if (boxes.size() == kMostChildren) return std::nullopt;
        const std::optional<Header> header = ParseHeader(bytes.substr(0, 16));
        if (!header) return std::nullopt;
        const uint64_t size = header->size == 0 ? bytes.size() : header->size;
        if (size > bytes.size()) return std::nullopt;
        boxes.push_back({bytes.substr(4, 4), bytes.substr(header->length, static_cast<std::size_t>(size) - header->length)});
        bytes.remove_prefix(static_cast<std::size_t>(size));
    }
    return boxes;
}

std::optional<std::string_view> Child(std::string_view bytes, std::string_view type) {
    const std::optional<std::vector<Box>> boxes = Children(bytes);
    if (!boxes) return std::nullopt;
    for (const Box& box : *boxes)
        if (box.type == type) return box.body;
    return std::nullopt;
}

std::optional<std::string_view> AfterVersion(std::string_view body) {
    if (body.size() < 4) return std::nullopt;
    return body.substr(4);
}

std::optional<std::string_view> ItemList(std::string_view moov) {
    std::optional<std::string_view> meta;
    if (const std::optional<std::string_view> udta = Child(moov, "udta")) meta = Child(*udta, "meta");
    if (!meta) meta = Child(moov, "meta");
    if (!meta) return std::nullopt;
    // Without a full box's 4 bytes, the "meta" box begins with its "hdlr" box.
    const bool fullBox = !(meta->size() >= 8 && meta->substr(4, 4) == "hdlr");
    return Child(fullBox ? meta->substr(std::min<std::size_t>(4, meta->size())) : *meta, "ilst");
}

std::vector<Data> DataOf(std::string_view item) {
    std::vector<Data> values;
    if (const std::optional<std::vector<Box>> boxes = Children(item))
        for (const Box& box : *boxes)
            if (box.type == "data" && box.body.size() >= 8) values.push_back({Big32(box.body, 0) & 0xFFFFFF, box.body.substr(8)});
    return values;
}

std::optional<std::string_view> ITunesName(const Box& item) {
    if (item.type != "----") return std::nullopt;
    // "mean" and "name" are full boxes: their texts after 4 bytes.
    const std::optional<std::string_view> mean = Child(item.body, "mean");
    const std::optional<std::string_view> name = Child(item.body, "name");
    if (!mean || !name || mean->size() < 4 || name->size() < 4 || mean->substr(4) != "com.apple.iTunes") return std::nullopt;
    return name->substr(4);
}

std::optional<File> ReadFile(const ByteReader& read, int64_t size) {
    File file;
    bool found = false;
    int64_t at = 0;
    for (int count = 0; count < kMostTopLevelBoxes && at + 8 <= size; ++count) {
        std::array<char, 16> bytes{};
        const std::optional<std::size_t> got = read(at, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
        if (!got || *got < 8) break;
        const std::string_view headerBytes(bytes.data(), *got);
        const std::string_view type = headerBytes.substr(4, 4);
        if (count == 0 && type != "ftyp" && type != "moov" && type != "mdat" && type != "free" && type != "skip" &&
            type != "wide")
            return std::nullopt;
        const std::optional<Header> header = ParseHeader(headerBytes);
        if (!header) break;
        const uint64_t left = static_cast<uint64_t>(size - at);
        const uint64_t boxSize = header->size == 0 ? left : header->size;
        if (boxSize > left) {
            // Media cut short at the end of the file still counts as far as it goes.
            if (type == "mdat") file.mediaBytes += left - header->length;
            break;
        }
        const uint64_t bodySize = boxSize - header->length;
        if (type == "mdat") file.mediaBytes += bodySize;
        if (type == "moov" && !found) {
            if (bodySize > kLargestMoov) return std::nullopt;
            file.moov.resize(static_cast<std::size_t>(bodySize));
            const std::optional<std::size_t> body =
                read(at + static_cast<int64_t>(header->length), reinterpret_cast<uint8_t*>(file.moov.data()), file.moov.size());
            if (!body || *body != file.moov.size()) return std::nullopt;
            found = true;
        }
        at += static_cast<int64_t>(boxSize);
    }
    if (!found) return std::nullopt;
    return file;
}

}  // namespace mp4_boxes
