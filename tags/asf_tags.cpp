// The tags of ASF (Windows Media) files: the content description object's
// texts, the extended content description object's named values, and the
// metadata and metadata library objects of the header extension, which hold
// what is too large for the former (pictures), a name's further values, and
// what the others lack.

#include <algorithm>
#include <charconv>

#include "utils/utf8.h"
#include "tags/asf_objects.h"
#include "tags/source_tags.h"
#include "tags/tag_reading.h"

using namespace tag_reading;

namespace {

// The types of an attribute's value.
constexpr uint16_t kUnicode = 0;
constexpr uint16_t kByteArray = 1;
constexpr uint16_t kGuidValue = 6;

// UTF-16LE as UTF-8, ended by its first NUL (or its bytes' end); an odd last byte is no character.
std::string Utf16Text(std::string_view bytes) { return Utf16Units(bytes, false, true); }

// A UTF-16 text ended by a NUL unit: the text and what follows its NUL; nothing without one.
std::optional<std::pair<std::string, std::string_view>> TerminatedUtf16(std::string_view bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] == '\0' && bytes[i + 1] == '\0') return std::pair{Utf16Text(bytes.substr(0, i)), bytes.substr(i + 2)};
    return std::nullopt;
}

// WM/Picture: picture type, the image's length, MIME type and description
// (UTF-16, each ended by a NUL), the image.
std::optional<SourcePicture> ParsePicture(std::string_view value) {
    asf::Fields fields(value);
    const uint8_t type = fields.U8();
    const uint32_t length = fields.U32();
    if (!fields.ok() || length > kLargestPicture) return std::nullopt;
    auto mime = TerminatedUtf16(fields.Take(fields.left()));
    if (!mime) return std::nullopt;
    auto description = TerminatedUtf16(mime->second);
    if (!description || length > description->second.size()) return std::nullopt;
    return SourcePicture{std::move(mime->first), type, std::move(description->first),
                         std::string(description->second.substr(0, length))};
}

// The attributes' texts by name in upper case (writers differ in the case of
// "Author", "WM/Year"), in the order of the objects: a name's values can lie
// in several (the extended content description holds a first genre, the
// metadata library the others), and one that a later object repeats is taken once.
using Attributes = NamedValues;

// An attribute's value as text: a string, or a number (BOOL, DWORD, QWORD,
// WORD: little-endian of the value's length) in decimal; byte arrays and
// GUIDs have none.
std::optional<std::string> ValueText(uint16_t type, std::string_view value) {
    if (type == kUnicode) return Utf16Text(value);
    if (type == kByteArray || type >= kGuidValue || value.empty() || value.size() > 8)
        return std::nullopt;
    uint64_t number = 0;
    for (std::size_t i = value.size(); i-- > 0;) number = (number << 8) | Bytes(value)[i];
    return std::to_string(number);
}

void TakeAttribute(Attributes& attributes, std::optional<SourcePicture>& cover, std::string_view name, uint16_t type,
                   std::string_view value) {
    std::string upper = Utf16Text(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == "WM/PICTURE") {
        if (type == kByteArray) TakePicture(cover, ParsePicture(value));
    } else if (std::optional<std::string> text = ValueText(type, value)) {
        std::vector<std::string>& values = attributes[upper];
        if (std::find(values.begin(), values.end(), *text) == values.end()) values.push_back(std::move(*text));
    }
}

// The extended content description: a count, then each descriptor's name
// (after its length in bytes), value type, value (after its length).
void ReadExtendedContent(std::string_view body, Attributes& attributes, std::optional<SourcePicture>& cover) {
    asf::Fields fields(body);
    // Some writers gave a text's length less one: an odd length takes the
    // byte after it too, where there is one.
    const auto evenLength = [&fields](uint32_t length) { return length % 2 && fields.left() > length ? length + 1 : length; };
    const uint16_t count = fields.U16();
    for (uint16_t i = 0; i < count && fields.ok(); ++i) {
        const std::string_view name = fields.Take(evenLength(fields.U16()));
        const uint16_t type = fields.U16();
        const uint16_t valueLength = fields.U16();
        const std::string_view value = fields.Take(type == kUnicode ? evenLength(valueLength) : valueLength);
        if (fields.ok()) TakeAttribute(attributes, cover, name, type, value);
    }
}

// The metadata and metadata library objects: a count, then each record's
// language index, stream number, name length, value type, value length (32
// bits), name and value.
void ReadMetadata(std::string_view body, Attributes& attributes, std::optional<SourcePicture>& cover) {
    asf::Fields fields(body);
    const uint16_t count = fields.U16();
    for (uint16_t i = 0; i < count && fields.ok(); ++i) {
        fields.Skip(2 + 2);
        const uint16_t nameLength = fields.U16();
        const uint16_t type = fields.U16();
        const uint32_t valueLength = fields.U32();
        const std::string_view name = fields.Take(nameLength);
        const std::string_view value = fields.Take(valueLength);
        if (fields.ok()) TakeAttribute(attributes, cover, name, type, value);
    }
}

// The content description: the lengths of title, author, copyright,
// description and rating, then their UTF-16 texts.
SourceTags ReadContentDescription(std::string_view body) {
    constexpr std::string SourceTags::*kTexts[] = {&SourceTags::title, &SourceTags::artist, &SourceTags::copyright,
                                                   &SourceTags::comment};
    asf::Fields fields(body);
    uint16_t lengths[5];
    for (uint16_t& length : lengths) length = fields.U16();
    SourceTags tags;
    for (std::size_t i = 0; i < std::size(kTexts) && fields.ok(); ++i) {
        const std::string_view text = fields.Take(lengths[i]);
        if (fields.ok()) tags.*kTexts[i] = Utf16Text(text);
    }
    return tags;
}

constexpr TextNames kAsfTexts[] = {
    {&SourceTags::title, {"TITLE"}},
    {&SourceTags::artist, {"AUTHOR", "ARTIST"}},
    {&SourceTags::album, {"WM/ALBUMTITLE", "ALBUM"}},
    {&SourceTags::date, {"WM/YEAR", "DATE", "YEAR"}},
    {&SourceTags::comment, {"DESCRIPTION", "COMMENT"}},
    {&SourceTags::genre, {"WM/GENRE", "GENRE", "WM/GENREID"}},
    {&SourceTags::albumArtist, {"WM/ALBUMARTIST", "ALBUMARTIST"}},
    {&SourceTags::composer, {"WM/COMPOSER", "COMPOSER"}},
    {&SourceTags::copyright, {"COPYRIGHT"}},
};
constexpr NumberNames kAsfNumbers[] = {
    {&SourceTags::trackNumber, &SourceTags::trackTotal, {"WM/TRACKNUMBER"}, {"WM/TRACKTOTAL", "TOTALTRACKS"}},
    {&SourceTags::discNumber, &SourceTags::discTotal, {"WM/PARTOFSET"}, {"WM/DISCTOTAL", "TOTALDISCS"}},
};

// "WM/Track" counts from 0: the track number where "WM/TrackNumber" gives none.
int32_t ZeroBasedTrack(const NamedValues& values) {
    const auto found = values.find(std::string_view("WM/TRACK"));
    if (found == values.end() || found->second.empty()) return 0;
    std::string_view text = found->second.front();
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int32_t track = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), track);
    if (error != std::errc() || end != text.data() + text.size() || track < 0 || track >= 999999999) return 0;
    return track + 1;
}

}  // namespace

std::optional<SourceTags> ReadAsfTags(const ByteReader& read, int64_t size) {
    const std::optional<asf::Objects> header = asf::HeaderObjects(read, size);
    if (!header) return std::nullopt;
    // A damaged object ends the walk: the objects before it count.
    const auto body = [&read](const asf::Object& object) {
        return asf::BodyStart(read, object, static_cast<std::size_t>(object.length)).value_or(std::string());
    };
    SourceTags described;
    Attributes attributes;
    std::optional<SourcePicture> cover;
    std::vector<asf::Object> extensions;
    for (const asf::Object& object : header->objects) {
        if (object.guid == asf::kContentDescription) {
            described = ReadContentDescription(body(object));
        } else if (object.guid == asf::kExtendedContentDescription) {
            ReadExtendedContent(body(object), attributes, cover);
        } else if (object.guid == asf::kHeaderExtension) {
            extensions.push_back(object);
        }
    }
    // The header extension's metadata after the extended content description,
    // wherever the writer put it: their values come after its values.
    for (const asf::Object& extension : extensions)
        for (const asf::Object& inner : asf::ExtensionObjects(read, extension).objects)
            if (inner.guid == asf::kMetadata || inner.guid == asf::kMetadataLibrary)
                ReadMetadata(body(inner), attributes, cover);
    // The named values win over the content description's texts.
    SourceTags tags;
    TakeNamedValues(attributes, kAsfTexts, kAsfNumbers, tags);
    if (tags.trackNumber == 0) tags.trackNumber = ZeroBasedTrack(attributes);
    FillMissing(tags, described);
    tags.cover = std::move(cover);
    if (!HasAnything(tags)) return std::nullopt;
    return tags;
}
