// ID3 tags: version 2 (2.2, 2.3 and 2.4) wherever a source carries one, and
// version 1 (and 1.1) at the end of an MP3 file.

#include <algorithm>
#include <cctype>

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "tags/source_tags.h"
#include "tags/tag_reading.h"

using namespace tag_reading;

namespace {

// The text encodings of ID3v2 (the byte before a frame's texts), besides 0, Latin-1.
constexpr uint8_t kUtf16 = 1;     // with a byte-order mark
constexpr uint8_t kUtf16Big = 2;  // without one (2.4)
constexpr uint8_t kUtf8 = 3;      // (2.4)

bool IsUtf16(uint8_t encoding) { return encoding == kUtf16 || encoding == kUtf16Big; }

// Four 7-bit bytes, most significant first; nothing when a byte has its top bit.
std::optional<uint32_t> SyncSafe(const uint8_t* p) {
    if ((p[0] | p[1] | p[2] | p[3]) & 0x80) return std::nullopt;
    return (uint32_t{p[0]} << 21) | (uint32_t{p[1]} << 14) | (uint32_t{p[2]} << 7) | p[3];
}

// Unsynchronisation put a zero after every 0xFF: taken out again.
std::string WithoutUnsynchronisation(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (static_cast<uint8_t>(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0') ++i;
    }
    return out;
}

// UTF-16 as UTF-8. A byte-order mark decides the order; without one,
// encoding 2 is big-endian, and encoding 1 (whose mark some writers leave
// out) big-endian where more zero bytes stand first in their units (Latin
// letters have a zero high byte), else little-endian as Windows writes.
std::string FromUtf16(std::string_view bytes, uint8_t encoding) {
    bool big = encoding == kUtf16Big;
    if (bytes.size() >= 2 && Bytes(bytes)[0] == 0xFE && Bytes(bytes)[1] == 0xFF) {
        big = true;
        bytes.remove_prefix(2);
    } else if (bytes.size() >= 2 && Bytes(bytes)[0] == 0xFF && Bytes(bytes)[1] == 0xFE) {
        big = false;
        bytes.remove_prefix(2);
    } else if (encoding == kUtf16) {
        std::size_t zeroFirst = 0;
        std::size_t zeroSecond = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            zeroFirst += bytes[i] == '\0';
            zeroSecond += bytes[i + 1] == '\0';
        }
        big = zeroFirst > zeroSecond;
    }
    return Utf16Units(bytes, big);
}

std::string DecodeText(std::string_view bytes, uint8_t encoding) {
    if (IsUtf16(encoding)) return FromUtf16(bytes, encoding);
    if (encoding == kUtf8) return Utf8OrLatin1(bytes);
    return FromLatin1(bytes);  // encoding 0
}

// Where the first terminator of the encoding starts (two zero bytes on a
// unit's boundary in UTF-16, one zero byte else); npos without one.
std::size_t TerminatorAt(std::string_view bytes, uint8_t encoding) {
    if (!IsUtf16(encoding)) return bytes.find('\0');
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i;
    return std::string_view::npos;
}

// A text ended by its terminator (or by the bytes' end), and what follows it.
std::pair<std::string, std::string_view> TerminatedText(std::string_view bytes, uint8_t encoding) {
    const std::size_t end = TerminatorAt(bytes, encoding);
    if (end == std::string_view::npos) return {DecodeText(bytes, encoding), {}};
    return {DecodeText(bytes.substr(0, end), encoding), bytes.substr(end + (IsUtf16(encoding) ? 2 : 1))};
}

// A text frame's values: 2.4 separates several with terminators (each
// UTF-16 value with its own mark), and a last terminator ends none.
std::vector<std::string> DecodeTexts(std::string_view bytes, uint8_t encoding) {
    std::vector<std::string> values;
    while (!bytes.empty()) {
        auto [text, rest] = TerminatedText(bytes, encoding);
        if (!text.empty()) values.push_back(std::move(text));
        bytes = rest;
    }
    return values;
}

// What the frames of one tag gave, before it becomes SourceTags.
struct Id3Frames {
    NamedValues texts;                     // the text frames' values by frame id
    std::optional<std::string> comment;    // the first COMM without a description
    std::optional<std::string> described;  // else the first with one
    std::optional<SourcePicture> cover;
};

// APIC (2.3, 2.4): encoding, MIME type ending in a zero, picture type,
// description, the image; PIC (2.2): encoding, a 3-letter image format, type, description, the image.
void ReadPicture(Id3Frames& frames, std::string_view data, bool threeLetterFormat) {
    const uint8_t encoding = Bytes(data)[0];
    data.remove_prefix(1);
    SourcePicture picture;
    if (threeLetterFormat) {
        if (data.size() < 4) return;
        std::string format(data.substr(0, 3));
        for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        picture.mimeType = format == "jpg" ? "image/jpeg" : "image/" + FromLatin1(format);
        data.remove_prefix(3);
    } else {
        const std::size_t end = data.find('\0');
        if (end == std::string_view::npos || end + 2 > data.size()) return;
        picture.mimeType = FromLatin1(data.substr(0, end));
        data.remove_prefix(end + 1);
    }
    picture.pictureType = Bytes(data)[0];
    auto [description, image] = TerminatedText(data.substr(1), encoding);
    picture.description = std::move(description);
    picture.bytes = std::string(image);
    TakePicture(frames.cover, std::move(picture));
}

// COMM (COM in 2.2): encoding, language, a short description, the text.
void ReadComment(Id3Frames& frames, std::string_view data) {
    if (data.size() < 4) return;
    const uint8_t encoding = Bytes(data)[0];
    auto [description, rest] = TerminatedText(data.substr(4), encoding);
    const std::string text = JoinedValues(DecodeTexts(rest, encoding));
    if (text.empty()) return;
    if (description.empty()) {
        if (!frames.comment) frames.comment = text;
    } else if (!description.starts_with("iTun") && !frames.described) {  // "iTunNORM" and the like: a player's data
        frames.described = text;
    }
}

void ReadFrame(Id3Frames& frames, const std::string& id, std::string_view data) {
    if (data.empty() || Bytes(data)[0] > kUtf8) return;  // every frame read here starts with its text encoding
    if (id[0] == 'T' && id != "TXXX" && id != "TXX") {
        for (std::string& value : DecodeTexts(data.substr(1), Bytes(data)[0])) frames.texts[id].push_back(std::move(value));
    } else if (id == "COMM" || id == "COM") {
        ReadComment(frames, data);
    } else if (id == "APIC" || id == "PIC") {
        ReadPicture(frames, data, id == "PIC");
    }
}

bool IsFrameId(std::string_view id) {
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// A frame's data as its texts start: without the bytes its format flags add,
// unsynchronisation taken out; nothing for a compressed or encrypted frame.
std::optional<std::string> FrameData(int version, uint8_t format, bool tagUnsynchronised, std::string_view data) {
    if (version == 3) {
        if (format & 0xC0) return std::nullopt;  // compressed, encrypted
        if (format & 0x20) data.remove_prefix(std::min<std::size_t>(1, data.size()));  // group id
        return std::string(data);
    }
    if (version == 4) {
        if (format & 0x0C) return std::nullopt;  // compressed, encrypted
        if (format & 0x40) data.remove_prefix(std::min<std::size_t>(1, data.size()));  // group id
        if (format & 0x01) data.remove_prefix(std::min<std::size_t>(4, data.size()));  // data length
        if ((format & 0x02) || tagUnsynchronised) return WithoutUnsynchronisation(data);
    }
    return std::string(data);
}

constexpr TextNames kId3Texts[] = {
    {&SourceTags::title, {"TIT2", "TT2"}},
    {&SourceTags::artist, {"TPE1", "TP1"}},
    {&SourceTags::album, {"TALB", "TAL"}},
    {&SourceTags::date, {"TDRC", "TYER", "TYE"}},
    {&SourceTags::genre, {"TCON", "TCO"}},
    {&SourceTags::albumArtist, {"TPE2", "TP2"}},
    {&SourceTags::composer, {"TCOM", "TCM"}},
    {&SourceTags::copyright, {"TCOP", "TCR"}},
};
constexpr NumberNames kId3Numbers[] = {
    {&SourceTags::trackNumber, &SourceTags::trackTotal, {"TRCK", "TRK"}, {}},
    {&SourceTags::discNumber, &SourceTags::discTotal, {"TPOS", "TPA"}, {}},
};

}  // namespace

namespace tag_reading {

// ID3v1: "TAG", title, artist, album (30 bytes each), year (4), comment (30;
// 28 and a track byte after a zero in 1.1), genre byte; Latin-1, ended by a
// zero or padded with spaces.
std::optional<SourceTags> ReadId3v1(const ByteReader& read, int64_t size, int64_t notBefore) {
    if (size - 128 < notBefore) return std::nullopt;
    const std::optional<std::string> bytes = ReadExact(read, size - 128, 128);
    if (!bytes || !bytes->starts_with("TAG")) return std::nullopt;
    const auto field = [&bytes](std::size_t at, std::size_t length) {
        std::string_view text = std::string_view(*bytes).substr(at, length);
        text = text.substr(0, text.find('\0'));
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        return FromLatin1(text);
    };
    SourceTags tags;
    tags.title = field(3, 30);
    tags.artist = field(33, 30);
    tags.album = field(63, 30);
    tags.date = field(93, 4);
    const bool v11 = (*bytes)[125] == '\0' && (*bytes)[126] != '\0';
    tags.comment = field(97, v11 ? 28 : 30);
    if (v11) tags.trackNumber = Bytes(*bytes)[126];
    if (const uint8_t genre = Bytes(*bytes)[127]; genre < kGenreCount) tags.genre = GenreNamesByNumber()[genre];
    if (!HasAnything(tags)) return std::nullopt;
    return tags;
}

std::optional<SourceTags> ReadId3v2(const ByteReader& read, int64_t at, int64_t end) {
    const std::optional<std::string> header = ReadExact(read, at, 10);
    if (!header || !header->starts_with("ID3")) return std::nullopt;
    const int version = Bytes(*header)[3];
    const uint8_t flags = Bytes(*header)[5];
    const std::optional<uint32_t> size = SyncSafe(Bytes(*header) + 6);
    if (version < 2 || version > 4 || Bytes(*header)[4] == 0xFF || !size) return std::nullopt;
    if (version == 2 && (flags & 0x40)) return std::nullopt;  // 2.2's compression: never defined, so unreadable

    // A tag larger than its place or than kLargestId3v2 is read as far as both go.
    const int64_t available = std::clamp<int64_t>(end - at - 10, 0, static_cast<int64_t>(kLargestId3v2));
    const std::optional<std::string> raw = ReadExact(read, at + 10, static_cast<std::size_t>(std::min<int64_t>(*size, available)));
    if (!raw) return std::nullopt;
    const bool unsynchronised = (flags & 0x80) != 0;
    // Before 2.4 unsynchronisation covers the whole tag, the frame headers included.
    const std::string body = version < 4 && unsynchronised ? WithoutUnsynchronisation(*raw) : *raw;

    std::size_t pos = 0;
    if (version >= 3 && (flags & 0x40)) {  // an extended header, skipped
        if (body.size() < 4) return std::nullopt;
        // 2.3 gives its size after the size field, 2.4 its whole size, syncsafe.
        std::optional<uint64_t> extended;
        if (version == 3)
            extended = 4 + uint64_t{Big32(Bytes(body))};
        else if (const std::optional<uint32_t> whole = SyncSafe(Bytes(body)))
            extended = *whole;
        if (!extended || *extended > body.size()) return std::nullopt;
        pos = static_cast<std::size_t>(*extended);
    }

    const std::size_t idLength = version == 2 ? 3 : 4;
    const std::size_t headerLength = version == 2 ? 6 : 10;
    Id3Frames frames;
    while (pos + headerLength <= body.size()) {
        const uint8_t* frame = Bytes(body) + pos;
        const std::string id = body.substr(pos, idLength);
        if (!IsFrameId(id)) break;  // padding, or no frame
        const std::optional<uint32_t> length =
            version == 2 ? Big24(frame + 3) : version == 3 ? Big32(frame + 4) : SyncSafe(frame + 4);
        if (!length || *length > body.size() - pos - headerLength) break;  // cut short: the frames before count
        const std::string_view data = std::string_view(body).substr(pos + headerLength, *length);
        pos += headerLength + *length;
        if (const std::optional<std::string> content = FrameData(version, version == 2 ? 0 : frame[9], unsynchronised, data))
            ReadFrame(frames, id, *content);
    }

    SourceTags tags;
    TakeNamedValues(frames.texts, kId3Texts, kId3Numbers, tags);
    tags.comment = frames.comment ? *frames.comment : frames.described.value_or("");
    tags.cover = std::move(frames.cover);
    if (!HasAnything(tags)) return std::nullopt;
    return tags;
}

int64_t AfterId3v2(const ByteReader& read, int64_t size) {
    int64_t at = 0;
    for (int tags = 0; tags < 4; ++tags) {  // a few tags one after another, never endlessly
        const std::optional<std::string> header = ReadExact(read, at, 10);
        if (at + 10 > size || !header || !header->starts_with("ID3")) break;
        const std::optional<uint32_t> body = SyncSafe(Bytes(*header) + 6);
        if (!body) break;
        at += 10 + *body + ((Bytes(*header)[5] & 0x10) ? 10 : 0);
    }
    return at;
}

}  // namespace tag_reading

std::optional<SourceTags> ReadMp3Tags(const ByteReader& read, int64_t size) {
    std::optional<SourceTags> tags = ReadId3v2(read, 0, size);
    // An ID3v1 tag lies after the audio, never inside the ID3v2 tag.
    const std::optional<SourceTags> v1 = ReadId3v1(read, size, AfterId3v2(read, size));
    if (!tags) return v1;
    if (v1) FillMissing(*tags, *v1);
    return tags;
}
