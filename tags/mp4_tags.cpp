// iTunes' metadata in MP4/M4A/M4B files ("moov"/"udta"/"meta"/"ilst"): an
// item box for each field ("©nam", "trkn", ...) holding "data" boxes, and
// the free-form "----" items named under a "mean" of "com.apple.iTunes".

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "tags/mp4_boxes.h"
#include "tags/source_tags.h"
#include "tags/tag_reading.h"

using namespace tag_reading;

namespace {

using mp4_boxes::Data;

// The values of Data::type that the code below tells apart; text of any other type goes through
// TextOf as UTF-8 or Latin-1.
constexpr uint32_t kUtf16 = 2;
constexpr uint32_t kJpeg = 13;
constexpr uint32_t kPng = 14;
constexpr uint32_t kInteger = 21;

// UTF-16, big-endian unless a byte-order mark says otherwise.
std::string FromUtf16(std::string_view bytes) {
    bool big = true;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        // A mark is read for the byte order and then removed, so that it does not become a
        // character of the text.
        big = bytes[0] == '\xFE';
        bytes.remove_prefix(2);
    }
    return Utf16Units(bytes, big);
}

std::string TextOf(const Data& value) {
    // A number in a text's place: big-endian, signed, of 1 to 8 bytes.
    if (value.type == kInteger && !value.bytes.empty() && value.bytes.size() <= 8) {
        // The first byte is read as signed and carries the sign, the others are unsigned digits to
        // base 256: FF FE gives -1, then -1 * 256 + 254 = -2. Eight bytes just fill the int64_t.
        int64_t number = static_cast<int8_t>(value.bytes[0]);
        for (std::size_t i = 1; i < value.bytes.size(); ++i) number = number * 256 + Bytes(value.bytes)[i];
        return std::to_string(number);
    }
    const std::string_view bytes = WithoutTrailingNuls(value.bytes);
    return value.type == kUtf16 ? FromUtf16(bytes) : Utf8OrLatin1(bytes);
}

// A "covr" image: its type, else its first bytes, tell JPEG from PNG; others are left out.
std::optional<SourcePicture> PictureOf(const Data& value) {
    std::string mimeType;
    // The declared type goes before the bytes: a value of type PNG is not tested for JPEG's first
    // bytes, while one of type 0 is told by them alone.
    if (value.type == kJpeg || (value.type != kPng && value.bytes.starts_with("\xFF\xD8\xFF")))
        mimeType = "image/jpeg";
    else if (value.type == kPng || value.bytes.starts_with("\x89PNG"))
        mimeType = "image/png";
    else
        return std::nullopt;
    // The image is copied, because value.bytes points into the "moov" buffer that ReadMp4Tags
    // gives up when it returns.
    return SourcePicture{mimeType, 3, "", std::string(value.bytes)};
}

// "trkn" and "disk": two bytes of padding, the number and the total in 16 bits each.
void TakeNumberPair(const std::vector<Data>& values, int32_t& number, int32_t& total) {
    for (const Data& value : values) {
        // The first value long enough decides, and without one both numbers stay as they were. The
        // bytes 00 00 00 03 00 0C give number 3 and total 12; with only four or five bytes the
        // total is 0.
        if (value.bytes.size() < 4) continue;
        number = static_cast<int32_t>(mp4_boxes::Big16(value.bytes, 2));
        total = value.bytes.size() >= 6 ? static_cast<int32_t>(mp4_boxes::Big16(value.bytes, 4)) : 0;
        return;
    }
}

// The ID3v1 genre number plus one in 16 bits ("gnre"), as its name.
std::string GenreOf(const std::vector<Data>& values) {
    for (const Data& value : values) {
        if (value.bytes.size() < 2) continue;
        const uint32_t number = mp4_boxes::Big16(value.bytes, 0);
        // The stored number counts from one, the list from zero: 18 takes the name at index 17.
        // Zero and numbers past the list give no name.
        if (number >= 1 && number <= kGenreCount) return GenreNamesByNumber()[number - 1];
        return "";
    }
    return "";
}

// Some literals are split after "\xA9" because a hex escape takes in every hex digit that follows:
// the "A" of "ART" or the "a" of "alb" would become part of it. "\xA9nam" needs no split, as "n"
// is no hex digit.
constexpr TextNames kItemTexts[] = {
    {&SourceTags::title, {"\xA9nam"}},
    {&SourceTags::artist, {"\xA9" "ART"}},
    {&SourceTags::album, {"\xA9" "alb"}},
    {&SourceTags::date, {"\xA9" "day"}},
    {&SourceTags::comment, {"\xA9" "cmt"}},
    {&SourceTags::genre, {"\xA9gen", "gnre"}},
    {&SourceTags::albumArtist, {"aART"}},
    {&SourceTags::composer, {"\xA9wrt"}},
    {&SourceTags::copyright, {"cprt"}},
};
// The free-form names (upper case) that writers give these fields.
constexpr TextNames kFreeFormTexts[] = {
    {&SourceTags::title, {"TITLE"}},
    {&SourceTags::artist, {"ARTIST"}},
    {&SourceTags::album, {"ALBUM"}},
    {&SourceTags::date, {"DATE", "YEAR"}},
    {&SourceTags::comment, {"COMMENT"}},
    {&SourceTags::genre, {"GENRE"}},
    {&SourceTags::albumArtist, {"ALBUMARTIST", "ALBUM ARTIST"}},
    {&SourceTags::composer, {"COMPOSER"}},
    {&SourceTags::copyright, {"COPYRIGHT"}},
};
// Only the free-form items need a table of numbers: "trkn" and "disk" are written straight into
// the tags by TakeNumberPair.
constexpr NumberNames kFreeFormNumbers[] = {
    {&SourceTags::trackNumber, &SourceTags::trackTotal, {"TRACKNUMBER"}, {"TRACKTOTAL", "TOTALTRACKS"}},
    {&SourceTags::discNumber, &SourceTags::discTotal, {"DISCNUMBER"}, {"DISCTOTAL", "TOTALDISCS"}},
};

}  // namespace

std::optional<SourceTags> ReadMp4Tags(const ByteReader& read, int64_t size) {
    // The file owns the "moov" bytes, and the item list, its boxes and their values are all views
    // into them, so it has to live until the last value is copied out.
    const std::optional<mp4_boxes::File> file = mp4_boxes::ReadFile(read, size);
    if (!file) return std::nullopt;
    const std::optional<std::string_view> ilst = mp4_boxes::ItemList(file->moov);
    // No item list and a damaged one end alike in no tags. An empty list is valid, passes here and
    // is left to HasAnything below.
    const std::optional<std::vector<mp4_boxes::Box>> items = ilst ? mp4_boxes::Children(*ilst) : std::nullopt;
    if (!items) return std::nullopt;

    SourceTags tags;
    NamedValues itemValues;
    NamedValues freeFormValues;
    for (const mp4_boxes::Box& item : *items) {
        const std::vector<Data> values = mp4_boxes::DataOf(item.body);
        if (item.type == "trkn") {
            TakeNumberPair(values, tags.trackNumber, tags.trackTotal);
        } else if (item.type == "disk") {
            TakeNumberPair(values, tags.discNumber, tags.discTotal);
        } else if (item.type == "gnre") {
            itemValues["gnre"].push_back(GenreOf(values));
        } else if (item.type == "covr") {
            for (const Data& value : values) TakePicture(tags.cover, PictureOf(value));
        } else if (item.type == "----") {
            const std::optional<std::string_view> name = mp4_boxes::ITunesName(item);
            if (!name) continue;
            // Names are compared in capitals, as kFreeFormTexts and kFreeFormNumbers spell them,
            // so "Album Artist" and "ALBUM ARTIST" gather their values under one key. Only ASCII
            // letters change.
            std::string key(WithoutTrailingNuls(*name));
            for (char& c : key)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            for (const Data& value : values) freeFormValues[key].push_back(TextOf(value));
        } else {
            for (const Data& value : values) itemValues[std::string(item.type)].push_back(TextOf(value));
        }
    }
    TakeNamedValues(itemValues, kItemTexts, {}, tags);
    // The free-form values are gathered in tags of their own and merged last, once iTunes' own
    // items have been taken.
    SourceTags freeForm;
    TakeNamedValues(freeFormValues, kFreeFormTexts, kFreeFormNumbers, freeForm);
    FillMissing(tags, freeForm);
    if (!HasAnything(tags)) return std::nullopt;
    return tags;
}
