// APEv2 and APEv1 tags, as WavPack, Monkey's Audio, TTA and Musepack files
// carry them: a 32-byte footer ("APETAGEX", version, size, item count,
// flags) after the items at the end of the file (before an ID3v1 tag and a
// Lyrics3v2 block, where they are), or a header of the same shape before
// them at the start. Each item: its value's size, its flags, a key (ASCII,
// its letter case not counting) ended by a zero, the value.

#include <algorithm>
#include <cstring>

#include "tags/source_tags.h"
#include "tags/tag_reading.h"

using namespace tag_reading;

namespace {

constexpr std::size_t kFooter = 32;
constexpr uint32_t kLargestTag = 32u << 20;  // the items' bytes read at most
constexpr uint32_t kMostItems = 65536;
constexpr std::size_t kLongestKey = 255;

// A footer's or header's flags, and an item's kind (bits 1 and 2 of its flags).
constexpr uint32_t kIsHeader = 1u << 29;
constexpr uint32_t kText = 0;
constexpr uint32_t kBinary = 1;

struct TagFrame {
    uint32_t version = 0;    // 1000 or 2000
    uint32_t itemsSize = 0;  // the items' bytes: the tag's size less the footer
    uint32_t items = 0;
    uint32_t flags = 0;
};

// A footer or header: "APETAGEX", a known version, a size that holds at
// least itself and at most kLargestTag of items.
std::optional<TagFrame> ParseFrame(const ByteReader& read, int64_t at) {
    if (at < 0) return std::nullopt;
    const std::optional<std::string> bytes = ReadExact(read, at, kFooter);
    if (!bytes || !bytes->starts_with("APETAGEX")) return std::nullopt;
    const uint8_t* p = Bytes(*bytes);
    TagFrame frame;
    frame.version = Little32(p + 8);
    const uint32_t size = Little32(p + 12);
    frame.items = Little32(p + 16);
    frame.flags = frame.version == 2000 ? Little32(p + 20) : 0;  // APEv1 has no flags
    if ((frame.version != 1000 && frame.version != 2000) || size < kFooter || size - kFooter > kLargestTag)
        return std::nullopt;
    frame.itemsSize = size - static_cast<uint32_t>(kFooter);
    return frame;
}

// Where the tags at the end of the file end: before an ID3v1 tag, and before
// a Lyrics3v2 block ("LYRICSBEGIN", fields, its size in six digits and
// "LYRICS200") in front of that.
int64_t EndBeforeId3v1(const ByteReader& read, int64_t size) {
    if (size < 128) return size;
    const std::optional<std::string> v1 = ReadExact(read, size - 128, 3);
    if (!v1 || *v1 != "TAG") return size;
    const int64_t end = size - 128;
    if (end < 15) return end;
    const std::optional<std::string> lyricsEnd = ReadExact(read, end - 15, 15);
    if (!lyricsEnd || !lyricsEnd->ends_with("LYRICS200")) return end;
    int64_t length = 0;
    for (int i = 0; i < 6; ++i) {
        const char digit = (*lyricsEnd)[static_cast<std::size_t>(i)];
        if (digit < '0' || digit > '9') return end;
        length = length * 10 + (digit - '0');
    }
    const int64_t begin = end - 15 - length;
    if (begin < 0) return end;
    const std::optional<std::string> start = ReadExact(read, begin, 11);
    if (!start || *start != "LYRICSBEGIN") return end;
    return begin;
}

// Picture types by the key's words in "Cover Art (...)", in the numbering
// of ID3v2 and FLAC.
constexpr const char* kPictureKinds[] = {
    "OTHER",  "PNG ICON", "ICON",   "FRONT",  "BACK",     "LEAFLET",  "MEDIA",
    "LEAD ARTIST", "ARTIST", "CONDUCTOR", "BAND", "COMPOSER", "LYRICIST", "RECORDING LOCATION",
    "DURING RECORDING", "DURING PERFORMANCE", "VIDEO CAPTURE", "FISH", "ILLUSTRATION", "BAND LOGOTYPE",
    "PUBLISHER LOGOTYPE",
};

std::optional<int32_t> PictureTypeOf(std::string_view key) {
    constexpr std::string_view kPrefix = "COVER ART (";
    if (!key.starts_with(kPrefix) || !key.ends_with(")")) return std::nullopt;
    const std::string_view kind = key.substr(kPrefix.size(), key.size() - kPrefix.size() - 1);
    for (std::size_t i = 0; i < std::size(kPictureKinds); ++i)
        if (kind == kPictureKinds[i]) return static_cast<int32_t>(i);
    return std::nullopt;
}

// A binary cover item: the image's file name ended by a zero, then the
// image, its type told by its first bytes.
std::optional<SourcePicture> ParseCover(std::string_view value, int32_t pictureType) {
    const std::size_t nameEnd = value.find('\0');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    const std::string_view image = value.substr(nameEnd + 1);
    SourcePicture picture;
    if (image.starts_with("\xFF\xD8\xFF"))
        picture.mimeType = "image/jpeg";
    else if (image.starts_with("\x89PNG"))
        picture.mimeType = "image/png";
    else if (image.starts_with("GIF8"))
        picture.mimeType = "image/gif";
    else if (image.starts_with("BM"))
        picture.mimeType = "image/bmp";
    else
        return std::nullopt;
    picture.pictureType = pictureType;
    picture.bytes = std::string(image);
    return picture;
}

struct Items {
    NamedValues values;  // by key in upper case
    std::optional<SourcePicture> cover;
};

// The items in `bytes`, at most `count`: an item cut short, or with a key
// that is no key, ends the reading; the items before it count.
Items ReadItems(std::string_view bytes, uint32_t count) {
    Items items;
    for (uint32_t item = 0; item < std::min(count, kMostItems) && bytes.size() >= 8; ++item) {
        const uint32_t valueSize = Little32(Bytes(bytes));
        const uint32_t flags = Little32(Bytes(bytes) + 4);
        bytes.remove_prefix(8);
        const std::size_t keyEnd = bytes.substr(0, kLongestKey + 1).find('\0');
        if (keyEnd == std::string_view::npos || keyEnd == 0) break;
        std::string key(bytes.substr(0, keyEnd));
        if (!std::ranges::all_of(key, [](char c) { return c >= 0x20 && c <= 0x7E; })) break;
        for (char& c : key)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        bytes.remove_prefix(keyEnd + 1);
        if (valueSize > bytes.size()) break;
        const std::string_view value = bytes.substr(0, valueSize);
        bytes.remove_prefix(valueSize);

        const uint32_t kind = (flags >> 1) & 3;
        if (kind == kBinary) {
            if (const std::optional<int32_t> type = PictureTypeOf(key)) TakePicture(items.cover, ParseCover(value, *type));
        } else if (kind == kText) {
            // Several values are separated by zeros.
            std::vector<std::string>& values = items.values[key];
            for (std::string_view rest = value; !rest.empty();) {
                const std::size_t end = std::min(rest.find('\0'), rest.size());
                if (end > 0) values.push_back(Utf8OrLatin1(rest.substr(0, end)));
                rest.remove_prefix(std::min(end + 1, rest.size()));
            }
        }
        // (An external link's value is a locator, not the field's value.)
    }
    return items;
}

constexpr TextNames kApeTexts[] = {
    {&SourceTags::title, {"TITLE"}},
    {&SourceTags::artist, {"ARTIST"}},
    {&SourceTags::album, {"ALBUM"}},
    {&SourceTags::date, {"YEAR", "DATE"}},
    {&SourceTags::comment, {"COMMENT"}},
    {&SourceTags::genre, {"GENRE"}},
    {&SourceTags::albumArtist, {"ALBUM ARTIST", "ALBUMARTIST"}},
    {&SourceTags::composer, {"COMPOSER"}},
    {&SourceTags::copyright, {"COPYRIGHT"}},
};
constexpr NumberNames kApeNumbers[] = {
    {&SourceTags::trackNumber, &SourceTags::trackTotal, {"TRACK", "TRACKNUMBER"}, {"TOTALTRACKS", "TRACKTOTAL"}},
    {&SourceTags::discNumber, &SourceTags::discTotal, {"DISC", "DISCNUMBER"}, {"TOTALDISCS", "DISCTOTAL"}},
};

// A footer that ends at `end`.
std::optional<TagFrame> FooterBefore(const ByteReader& read, int64_t end) {
    std::optional<TagFrame> frame = ParseFrame(read, end - static_cast<int64_t>(kFooter));
    if (frame && (frame->flags & kIsHeader)) return std::nullopt;
    return frame;
}

// The APE tag's items: its footer at `end` (where the tags at the file's
// end stop), else its header at the start of the file.
std::optional<Items> ReadApeTagItems(const ByteReader& read, int64_t size, int64_t end) {
    int64_t itemsAt = 0;
    std::optional<TagFrame> frame = FooterBefore(read, end);
    if (frame) {
        itemsAt = end - static_cast<int64_t>(kFooter) - frame->itemsSize;
    } else {
        frame = ParseFrame(read, 0);
        if (!frame || frame->version != 2000 || !(frame->flags & kIsHeader)) return std::nullopt;
        itemsAt = static_cast<int64_t>(kFooter);
    }
    if (itemsAt < 0 || itemsAt + frame->itemsSize > size) return std::nullopt;
    const std::optional<std::string> bytes = ReadExact(read, itemsAt, frame->itemsSize);
    if (!bytes) return std::nullopt;
    return ReadItems(*bytes, frame->items);
}

// Where the tags at the end of the file stop: a footer at the very end is
// the tag's, whatever its items hold 128 bytes before.
int64_t TagsEnd(const ByteReader& read, int64_t size) {
    return FooterBefore(read, size) ? size : EndBeforeId3v1(read, size);
}

}  // namespace

std::optional<SourceTags> ReadApeTags(const ByteReader& read, int64_t size) {
    const int64_t end = TagsEnd(read, size);
    std::optional<SourceTags> tags;
    if (const std::optional<Items> items = ReadApeTagItems(read, size, end)) {
        SourceTags fields;
        TakeNamedValues(items->values, kApeTexts, kApeNumbers, fields);
        fields.cover = items->cover;
        if (HasAnything(fields)) tags = fields;
    }
    // An ID3v1 tag where the tags at the end stop before one, never inside an ID3v2 tag.
    std::optional<SourceTags> v1;
    if (end != size) v1 = ReadId3v1(read, size, AfterId3v2(read, size));
    for (const std::optional<SourceTags>& other : {ReadId3v2(read, 0, size), v1}) {
        if (!other) continue;
        if (!tags)
            tags = other;
        else
            FillMissing(*tags, *other);
    }
    return tags;
}

std::optional<NamedValues> tag_reading::ReadApeTextItems(const ByteReader& read, int64_t size) {
    std::optional<Items> items = ReadApeTagItems(read, size, TagsEnd(read, size));
    if (!items || items->values.empty()) return std::nullopt;
    return std::move(items->values);
}
