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

// A box header read at `at`: its type, where its body starts and its size
// (0: to the end); nothing where the bytes are no header.
struct HeaderAt {
    std::string type;
    int64_t bodyAt = 0;
    uint64_t size = 0;  // the whole box's
    std::size_t length = 8;
};
std::optional<HeaderAt> ReadHeader(const ByteReader& read, int64_t at) {
    // The 64-bit size only where the 32-bit one says so: no byte of a body is read.
    std::array<char, 16> bytes{};
    const auto readAt = [&](std::size_t from, std::size_t count) {
        const std::optional<std::size_t> got = read(at + static_cast<int64_t>(from), reinterpret_cast<uint8_t*>(bytes.data() + from), count);
        return got && *got == count;
    };
    if (!readAt(0, 8)) return std::nullopt;
    const bool large = Big32(std::string_view(bytes.data(), 8), 0) == 1;
    if (large && !readAt(8, 8)) return std::nullopt;
    const std::optional<Header> header = ParseHeader(std::string_view(bytes.data(), large ? 16 : 8));
    if (!header) return std::nullopt;
    return HeaderAt{std::string(bytes.data() + 4, 4), at + static_cast<int64_t>(header->length), header->size, header->length};
}

// The boxes on the way to a track's sample table, read box by box, and the
// tables of sample sizes, chunks and sync samples left empty: they are
// large (a few bytes for each sample) and not needed.
bool IsDescended(std::string_view type) { return type == "trak" || type == "mdia" || type == "minf" || type == "stbl"; }
bool IsLeftEmpty(std::string_view type) {
    return type == "stsz" || type == "stz2" || type == "stco" || type == "co64" || type == "stsc" || type == "stss" ||
           type == "ctts" || type == "sdtp" || type == "sbgp";
}
constexpr int kDeepest = 4;  // trak/mdia/minf/stbl in the movie box

// The boxes in [at, end) appended to `out` with 32-bit headers, the
// descended ones rebuilt from their children, the large tables empty.
// False for a damaged box or more than kLargestMoov bytes.
bool ReadCompact(const ByteReader& read, int64_t at, int64_t end, int depth, std::string& out) {
    for (std::size_t count = 0; at + 8 <= end; ++count) {
        if (count == kMostChildren || out.size() + 8 > kLargestMoov) return false;
        const std::optional<HeaderAt> header = ReadHeader(read, at);
        if (!header) return false;
        const uint64_t boxSize = header->size == 0 ? static_cast<uint64_t>(end - at) : header->size;
        if (boxSize > static_cast<uint64_t>(end - at) || boxSize < header->length) return false;
        const int64_t boxEnd = at + static_cast<int64_t>(boxSize);
        const std::size_t headerAt = out.size();
        out += std::string(4, '\0') + header->type;
        if (IsDescended(header->type) && depth < kDeepest) {
            if (!ReadCompact(read, header->bodyAt, boxEnd, depth + 1, out)) return false;
        } else if (!IsLeftEmpty(header->type)) {
            const uint64_t bodySize = static_cast<uint64_t>(boxEnd - header->bodyAt);
            if (bodySize > kLargestMoov - out.size()) return false;
            const std::size_t bodyAt = out.size();
            out.resize(bodyAt + static_cast<std::size_t>(bodySize));
            const std::optional<std::size_t> got =
                read(header->bodyAt, reinterpret_cast<uint8_t*>(out.data() + bodyAt), static_cast<std::size_t>(bodySize));
            if (!got || *got != bodySize) return false;
        }
        const std::size_t written = out.size() - headerAt;
        for (int i = 0; i < 4; ++i) out[headerAt + static_cast<std::size_t>(i)] = static_cast<char>(written >> (24 - 8 * i));
        at = boxEnd;
    }
    return true;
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
        const std::optional<HeaderAt> header = ReadHeader(read, at);
        if (!header) break;
        const std::string_view type = header->type;
        if (count == 0 && type != "ftyp" && type != "moov" && type != "mdat" && type != "free" && type != "skip" &&
            type != "wide")
            return std::nullopt;
        const uint64_t left = static_cast<uint64_t>(size - at);
        const uint64_t boxSize = header->size == 0 ? left : header->size;
        if (boxSize > left) {
            // Media cut short at the end of the file still counts as far as it goes.
            if (type == "mdat" && left >= header->length) file.mediaBytes += left - header->length;
            break;
        }
        if (type == "mdat") file.mediaBytes += boxSize - header->length;
        if (type == "moov" && !found) {
            if (!ReadCompact(read, header->bodyAt, at + static_cast<int64_t>(boxSize), 0, file.moov)) return std::nullopt;
            found = true;
        }
        at += static_cast<int64_t>(boxSize);
    }
    if (!found) return std::nullopt;
    return file;
}

}  // namespace mp4_boxes
