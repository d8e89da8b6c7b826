// What the tag readers share, the genre lookup, and the tags of the
// uncompressed sources (WAV's INFO chunk, AIFF's text chunks). The ID3 tags
// are in id3_tags.cpp, the Vorbis comments of FLAC and Ogg in vorbis_tags.cpp.

#include "tags/source_tags.h"

#include <algorithm>
#include <array>

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "tags/tag_reading.h"

namespace tag_reading {

std::optional<std::string> ReadExact(const ByteReader& read, int64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    const std::optional<std::size_t> got = read(offset, reinterpret_cast<uint8_t*>(bytes.data()), count);
    if (!got || *got != count) return std::nullopt;
    return bytes;
}

std::string_view WithoutTrailingNuls(std::string_view bytes) {
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    return bytes;
}

std::string Utf8OrLatin1(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : FromLatin1(bytes);
}

std::string Utf16Units(std::string_view bytes, bool bigEndian, bool untilNul) {
    std::wstring units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const uint8_t* p = Bytes(bytes) + i;
        const auto unit = static_cast<wchar_t>(bigEndian ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
        if (untilNul && unit == 0) break;
        units += unit;
    }
    return Narrow(units);
}

std::string JoinedValues(const std::vector<std::string>& values) {
    std::string joined;
    for (const std::string& value : values) {
        if (value.empty()) continue;
        if (!joined.empty()) joined += "; ";
        joined += value;
    }
    return joined;
}

void TakePicture(std::optional<SourcePicture>& cover, std::optional<SourcePicture> picture) {
    if (!picture || picture->bytes.size() > kLargestPicture) return;
    if (!cover || (cover->pictureType != 3 && picture->pictureType == 3)) cover = std::move(picture);
}

namespace {

constexpr std::array kTextFields = {&SourceTags::title,   &SourceTags::artist,      &SourceTags::album,
                                    &SourceTags::date,    &SourceTags::comment,     &SourceTags::genre,
                                    &SourceTags::composer, &SourceTags::albumArtist, &SourceTags::copyright};
constexpr std::array kNumberFields = {&SourceTags::trackNumber, &SourceTags::trackTotal, &SourceTags::discNumber,
                                      &SourceTags::discTotal};

// "3", " 03 " or "3/12": the number and the total (0 where not given or not a
// number); at most 9 digits, so no overflow.
std::pair<int32_t, int32_t> NumberAndTotal(std::string_view text) {
    const auto number = [&text]() -> int32_t {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        int32_t value = 0;
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            if (digits == 9) return 0;
            value = value * 10 + (text[digits] - '0');
            ++digits;
        }
        text.remove_prefix(digits);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        return value;
    };
    const int32_t first = number();
    if (text.empty()) return {first, 0};
    if (text.front() != '/') return {0, 0};  // "A1", "3 of 12": not a number we can tell
    text.remove_prefix(1);
    const int32_t total = number();
    return {first, text.empty() ? total : 0};
}

// The values of the first name that has a value that is not empty ("DATE=" gives way to "YEAR=1999").
const std::vector<std::string>* FirstPresent(const NamedValues& values, const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count && names[i]; ++i) {
        const auto found = values.find(std::string_view(names[i]));
        if (found != values.end() && std::ranges::any_of(found->second, [](const std::string& v) { return !v.empty(); }))
            return &found->second;
    }
    return nullptr;
}

const std::string& FirstNotEmpty(const std::vector<std::string>& values) {
    return *std::ranges::find_if(values, [](const std::string& v) { return !v.empty(); });
}

}  // namespace

void TakeNamedValues(const NamedValues& values, std::span<const TextNames> texts, std::span<const NumberNames> numbers,
                     SourceTags& tags) {
    for (const TextNames& text : texts) {
        if (const std::vector<std::string>* found = FirstPresent(values, text.names, std::size(text.names)))
            tags.*text.field = JoinedValues(*found);
    }
    for (const NumberNames& number : numbers) {
        // Several values of a number: the first counts.
        if (const std::vector<std::string>* found = FirstPresent(values, number.names, std::size(number.names))) {
            const auto [value, total] = NumberAndTotal(FirstNotEmpty(*found));
            tags.*number.number = value;
            tags.*number.total = total;
        }
        if (const std::vector<std::string>* found = FirstPresent(values, number.totalNames, std::size(number.totalNames))) {
            if (const int32_t total = NumberAndTotal(FirstNotEmpty(*found)).first; total > 0) tags.*number.total = total;
        }
    }
}

void FillMissing(SourceTags& into, const SourceTags& from) {
    for (const auto field : kTextFields)
        if ((into.*field).empty()) into.*field = from.*field;
    for (const auto field : kNumberFields)
        if (into.*field == 0) into.*field = from.*field;
    if (!into.cover) into.cover = from.cover;
}

bool HasAnything(const SourceTags& tags) {
    for (const auto field : kTextFields)
        if (!(tags.*field).empty()) return true;
    for (const auto field : kNumberFields)
        if (tags.*field != 0) return true;
    return tags.cover.has_value();
}

}  // namespace tag_reading

using namespace tag_reading;

// ---- Genres ------------------------------------------------------------------------

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return text;
}

// The genre number of digits only (at most three), else nothing.
std::optional<int32_t> GenreNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    int32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::optional<int32_t> PositionOfNumber(int32_t number) {
    for (int32_t position = 0; position < kGenreCount; ++position)
        if (GenreByte(position) == number) return position;
    return std::nullopt;
}

std::optional<int32_t> PositionOfName(std::string_view name) {
    const std::vector<std::string>& names = SortedGenreNames();
    for (std::size_t position = 0; position < names.size(); ++position)
        if (SameIgnoringAsciiCase(names[position], name)) return static_cast<int32_t>(position);
    return std::nullopt;
}

std::optional<int32_t> PositionOfOneGenre(std::string_view text) {
    text = Trimmed(text);
    if (text.starts_with("((")) return PositionOfName(text.substr(1));  // ID3v2.3's escaped "(": a name
    if (text.starts_with("(")) {
        // "(17)" or "(17)Rock": the number wins; an unknown number leaves the name after it.
        const std::size_t close = text.find(')');
        if (close != std::string_view::npos) {
            if (const std::optional<int32_t> number = GenreNumber(text.substr(1, close - 1)))
                if (const std::optional<int32_t> position = PositionOfNumber(*number)) return position;
            const std::string_view rest = Trimmed(text.substr(close + 1));
            return rest.empty() ? std::nullopt : PositionOfName(rest);
        }
    }
    if (const std::optional<int32_t> number = GenreNumber(text)) return PositionOfNumber(*number);
    return PositionOfName(text);
}

}  // namespace

std::optional<int32_t> GenreIndexOf(std::string_view text) {
    // Several values joined with "; ": the first that names a genre.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        if (const std::optional<int32_t> position = PositionOfOneGenre(text.substr(start, end - start))) return position;
        start = end + 1;
    }
    return std::nullopt;
}

// ---- WAV and AIFF --------------------------------------------------------------------

namespace {

// Chunks walked in one file at most, and the largest text chunk read (a LIST
// chunk holds all of INFO's texts); larger ones are not read.
constexpr int kMostChunks = 4096;
constexpr std::size_t kLargestTextChunk = 1u << 20;

struct Chunk {
    std::string id;
    int64_t at = 0;      // of its body
    int64_t length = 0;  // of its body, as its header says
};

// The chunks after a 12-byte RIFF or FORM header, their sizes little- or
// big-endian, each padded to an even length. A file cut short keeps the
// chunks before the cut.
std::vector<Chunk> ChunksOf(const ByteReader& read, int64_t size, bool bigEndian) {
    std::vector<Chunk> chunks;
    int64_t at = 12;
    while (at + 8 <= size && static_cast<int>(chunks.size()) < kMostChunks) {
        const std::optional<std::string> header = ReadExact(read, at, 8);
        if (!header) break;
        const int64_t length = bigEndian ? Big32(Bytes(*header) + 4) : Little32(Bytes(*header) + 4);
        chunks.push_back({header->substr(0, 4), at + 8, length});
        at += 8 + length + (length & 1);
    }
    return chunks;
}

// The ID3v2 tag in a chunk, its frames as far as the chunk and the file go.
std::optional<SourceTags> Id3v2Chunk(const ByteReader& read, int64_t size, const Chunk& chunk) {
    return ReadId3v2(read, chunk.at, std::min(chunk.at + chunk.length, size));
}

// A chunk's whole body; nothing for one cut short (checked before its bytes are taken) or too large.
std::optional<std::string> ChunkBytes(const ByteReader& read, int64_t size, const Chunk& chunk) {
    if (chunk.length > static_cast<int64_t>(kLargestTextChunk) || chunk.at + chunk.length > size) return std::nullopt;
    return ReadExact(read, chunk.at, static_cast<std::size_t>(chunk.length));
}

// A source's own texts with its ID3v2 chunk's fields winning over them.
std::optional<SourceTags> WithId3v2Chunk(SourceTags own, std::optional<SourceTags> id3v2) {
    if (id3v2) {
        FillMissing(*id3v2, own);
        own = std::move(*id3v2);
    }
    if (!HasAnything(own)) return std::nullopt;
    return own;
}

constexpr TextNames kInfoTexts[] = {
    {&SourceTags::title, {"INAM"}},   {&SourceTags::artist, {"IART"}},  {&SourceTags::album, {"IPRD"}},
    {&SourceTags::date, {"ICRD"}},    {&SourceTags::comment, {"ICMT"}}, {&SourceTags::genre, {"IGNR"}},
    {&SourceTags::copyright, {"ICOP"}},
};
constexpr NumberNames kInfoNumbers[] = {{&SourceTags::trackNumber, &SourceTags::trackTotal, {"ITRK", "IPRT"}, {}}};

// The subchunks of a LIST chunk's body after "INFO": id, little-endian size, text.
void ReadInfo(std::string_view list, unsigned ansiCodePage, const CodePageDecoder& decode, NamedValues& values) {
    for (std::size_t at = 4; at + 8 <= list.size();) {
        const std::string id(list.substr(at, 4));
        const uint32_t length = Little32(Bytes(list) + at + 4);
        if (length > list.size() - at - 8) break;
        const std::string_view text = WithoutTrailingNuls(list.substr(at + 8, length));
        if (IsValidUtf8(text))
            values[id].emplace_back(text);
        else
            values[id].push_back(decode ? decode(text, ansiCodePage) : FromLatin1(text));
        at += 8 + length + (length & 1);
    }
}

}  // namespace

std::optional<SourceTags> ReadWavTags(const ByteReader& read, int64_t size, unsigned ansiCodePage,
                                      const CodePageDecoder& decode) {
    const std::optional<std::string> header = ReadExact(read, 0, 12);
    if (!header || header->compare(0, 4, "RIFF") != 0 || header->compare(8, 4, "WAVE") != 0) return std::nullopt;
    NamedValues info;
    std::optional<SourceTags> id3v2;
    for (const Chunk& chunk : ChunksOf(read, size, false)) {
        if (chunk.id == "LIST") {
            const std::optional<std::string> list = ChunkBytes(read, size, chunk);
            if (list && list->starts_with("INFO")) ReadInfo(*list, ansiCodePage, decode, info);
        } else if ((chunk.id == "id3 " || chunk.id == "ID3 ") && !id3v2) {
            id3v2 = Id3v2Chunk(read, size, chunk);
        }
    }
    SourceTags own;
    TakeNamedValues(info, kInfoTexts, kInfoNumbers, own);
    return WithId3v2Chunk(std::move(own), std::move(id3v2));
}

std::optional<SourceTags> ReadAiffTags(const ByteReader& read, int64_t size) {
    const std::optional<std::string> header = ReadExact(read, 0, 12);
    if (!header || header->compare(0, 4, "FORM") != 0 ||
        (header->compare(8, 4, "AIFF") != 0 && header->compare(8, 4, "AIFC") != 0))
        return std::nullopt;
    NamedValues texts;
    std::optional<SourceTags> id3v2;
    for (const Chunk& chunk : ChunksOf(read, size, true)) {
        if (chunk.id == "ID3 " || chunk.id == "id3 ") {
            if (!id3v2) id3v2 = Id3v2Chunk(read, size, chunk);
        } else if (chunk.id == "NAME" || chunk.id == "AUTH" || chunk.id == "ANNO" || chunk.id == "(c) ") {
            if (const std::optional<std::string> text = ChunkBytes(read, size, chunk))
                texts[chunk.id].push_back(Utf8OrLatin1(WithoutTrailingNuls(*text)));
        }
    }
    static constexpr TextNames kAiffTexts[] = {
        {&SourceTags::title, {"NAME"}},
        {&SourceTags::artist, {"AUTH"}},
        {&SourceTags::comment, {"ANNO"}},
        {&SourceTags::copyright, {"(c) "}},
    };
    SourceTags own;
    TakeNamedValues(texts, kAiffTexts, {}, own);
    return WithId3v2Chunk(std::move(own), std::move(id3v2));
}
