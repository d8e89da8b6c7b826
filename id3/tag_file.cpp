/*
 * Turns a job's tag record into the bytes of a version 1 and a version 2.3 tag, and measures or
 * edits a version 2.3 tag held in memory; no file is opened here. Both tag kinds take their genre
 * number through GenreByte, which maps a place in the sorted list back to the fixed genre table. A
 * version 2.3 frame is built as a body first, because PutFrame needs its size, and TagOfFrames
 * adds the tag header once all frames are together. WithUserTexts walks the frames of an existing
 * tag only after Id3v2Length has found that its declared length fits the bytes.
 */
#include "id3/tag_file.h"

#include <algorithm>
#include <cstring>

#include "utils/utf8.h"
#include "tags/source_tags.h"

namespace {

// An entry's place here is the number written to files, so no entry may move. A changed spelling
// can shift the sorted list, and with it what a stored Tag.Genre position means. Too few names
// would still compile and leave null pointers at the end.
constexpr std::array<const char*, kGenreCount> kGenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel",
    "Noise", "Alt.Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta Rap", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk/Rock",
    "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde",
    "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony",
    "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A Capella", "Euro-House",
    "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk",
    "Polsk Punk", "Beat", "Christian Gangsta", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian",
    "Christian Rock", "Merengue", "Salsa", "Trash Metal", "Anime", "JPop", "Synthpop"};

// Compares as unsigned bytes: where char is signed, bytes from 0x80 up would otherwise sort before
// the ASCII letters.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(AsciiLower(x)) < static_cast<unsigned char>(AsciiLower(y));
    });
}

// The genre numbers in the order of the sorted list, built once with it.
struct GenreOrder {
    // The two lists run in parallel: numbers[i] is the genre number of names[i].
    std::vector<std::string> names;
    std::vector<uint8_t> numbers;
};

// Built on the first call and kept until the program ends, so references into it stay valid.
const GenreOrder& TheGenreOrder() {
    static const GenreOrder order = [] {
        std::vector<int> byName(kGenreCount);
        for (int i = 0; i < kGenreCount; ++i) byName[static_cast<size_t>(i)] = i;
        // Stable, so names equal but for letter case would stay in number order.
        std::stable_sort(byName.begin(), byName.end(), [](int a, int b) {
            return LessIgnoringCase(kGenreNames[static_cast<size_t>(a)], kGenreNames[static_cast<size_t>(b)]);
        });
        GenreOrder built;
        for (int number : byName) {
            built.names.emplace_back(kGenreNames[static_cast<size_t>(number)]);
            built.numbers.push_back(static_cast<uint8_t>(number));
        }
        return built;
    }();
    return order;
}

// Copies at most Capacity bytes and writes no terminator, so a text that fills its field ends
// without a NUL. The padding of shorter texts is the zeroed array of TagBytes.
template <std::size_t Capacity>
void PutText(std::array<uint8_t, kTagSize>& bytes, std::size_t at, const CountedText<Capacity>& text) {
    const std::string value = ToLatin1(text.str(), Capacity);
    std::memcpy(bytes.data() + at, value.data(), std::min(value.size(), Capacity));
}

}  // namespace

const std::array<const char*, kGenreCount>& GenreNamesByNumber() { return kGenreNames; }

const std::vector<std::string>& SortedGenreNames() { return TheGenreOrder().names; }

// Position 0 of the sorted list is "A Capella", so it gives 123, its number in the table.
uint8_t GenreByte(int32_t sortedPosition) {
    if (sortedPosition < 0 || sortedPosition >= kGenreCount) return 255;
    return TheGenreOrder().numbers[static_cast<size_t>(sortedPosition)];
}

std::array<uint8_t, kTagSize> TagBytes(const TagGroup& tag) {
    std::array<uint8_t, kTagSize> bytes{};
    std::memcpy(bytes.data(), "TAG", 3);
    // Each offset is the one before plus that field's width: 3 + 30 = 33, then 63, 93, 93 + 4 =
    // 97, and 97 + 30 = 127 for the genre byte.
    PutText(bytes, 3, tag.Title);
    PutText(bytes, 33, tag.Artist);
    PutText(bytes, 63, tag.Album);
    PutText(bytes, 93, tag.Year);
    PutText(bytes, 97, tag.Comment);
    bytes[127] = GenreByte(tag.Genre);
    return bytes;
}

// ---- ID3 version 2.3 ----------------------------------------------------------

namespace {

// Sync-safe bytes carry seven bits each, so the value must stay below 2^28. 300 becomes 00 00 02
// 2C sync-safe and 00 00 01 2C plain. In version 2.3 the tag size is sync-safe, the frame sizes
// are plain.
void PutBigEndian(std::string& bytes, uint32_t value, bool syncSafe) {
    for (int i = 3; i >= 0; --i)
        bytes += static_cast<char>(syncSafe ? (value >> (7 * i)) & 0x7F : (value >> (8 * i)) & 0xFF);
}

// A UTF-16 text with its byte-order mark, little-endian.
std::string Utf16WithMark(const std::string& utf8) {
    std::string bytes = "\xFF\xFE";
    // wchar_t is 16 bits wide on Windows, so a character outside the basic plane arrives as two
    // surrogate units, each written low byte first.
    for (const wchar_t unit : Widen(utf8)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
}

// Writes the ten header bytes only: the caller must append the same body right after. The id must
// have four characters, and the size leaves the header out.
void PutFrame(std::string& tag, const char* id, const std::string& body) {
    tag += id;
    PutBigEndian(tag, static_cast<uint32_t>(body.size()), false);
    tag += std::string(2, '\0');  // no flags
}

void PutTextFrame(std::string& tag, const char* id, const std::string& text) {
    if (text.empty()) return;
    std::string body(1, '\x01');  // text encoding: UTF-16 with a byte-order mark
    body += Utf16WithMark(text);
    PutFrame(tag, id, body);
    tag += body;
}

// TXXX frames: encoding 0 (ISO-8859-1), the description (ended), the text.
void PutUserTextFrames(std::string& tag, const std::vector<std::pair<std::string, std::string>>& userTexts) {
    // Unlike PutTextFrame, an entry with an empty text still gets its frame.
    for (const auto& [description, text] : userTexts) {
        std::string body(1, '\0');
        body += ToLatin1(description, description.size());
        body += '\0';
        body += ToLatin1(text, text.size());
        PutFrame(tag, "TXXX", body);
        tag += body;
    }
}

// The ID3v2.3 tag of the frames: its header (no flags, the syncsafe size), then the frames.
std::string TagOfFrames(const std::string& frames) {
    // The length 6 is given because the literal holds NULs; without it the string would end after
    // the version byte.
    std::string bytes = std::string("ID3\x03\x00\x00", 6);
    PutBigEndian(bytes, static_cast<uint32_t>(frames.size()), true);
    return bytes + frames;
}

// "3", or "3/12" with its total; nothing without a number.
std::string NumberText(int32_t number, int32_t total) {
    if (number <= 0) return {};
    return total > 0 ? std::to_string(number) + "/" + std::to_string(total) : std::to_string(number);
}

}  // namespace

// tag.Details must be set. With nothing to write the result is still a tag, the bare ten-byte
// header.
std::string Id3v2Bytes(const TagGroup& tag, const SourcePicture* cover,
                       const std::vector<std::pair<std::string, std::string>>& userTexts, const std::string& isrc) {
    const TagDetails& details = *tag.Details;
    std::string frames;
    PutTextFrame(frames, "TIT2", FullTextOf(details.Title, tag.Title));
    PutTextFrame(frames, "TPE1", FullTextOf(details.Artist, tag.Artist));
    PutTextFrame(frames, "TALB", FullTextOf(details.Album, tag.Album));
    PutTextFrame(frames, "TYER", TextBeforeNul(tag.Year));
    const std::string comment = FullTextOf(details.Comment, tag.Comment);
    // The literal below is split after \x01 because the "e" of "eng" is a hex digit and would be
    // taken into the escape.
    if (!comment.empty()) {
        // Encoding, language, an empty description (with its terminator), the text.
        std::string body = "\x01" "eng";
        // Description and text each carry their own byte-order mark, so the empty description is
        // FF FE 00 00.
        body += Utf16WithMark("");
        body.append(2, '\0');
        body += Utf16WithMark(comment);
        PutFrame(frames, "COMM", body);
        frames += body;
    }
    const uint8_t genre = GenreByte(tag.Genre);
    // The source's own genre text holds only while the job's genre is still the position it was
    // named for; after another choice the number is written, such as "(123)".
    if (!details.Genre.empty() && tag.Genre == details.GenreNamed) PutTextFrame(frames, "TCON", details.Genre);
    else if (genre != 255) PutTextFrame(frames, "TCON", std::string(1, '(').append(std::to_string(genre)).append(1, ')'));
    PutTextFrame(frames, "TRCK", NumberText(details.Track, details.TrackTotal));
    PutTextFrame(frames, "TPOS", NumberText(details.Disc, details.DiscTotal));
    PutTextFrame(frames, "TPE2", details.AlbumArtist);
    PutTextFrame(frames, "TCOM", details.Composer);
    PutTextFrame(frames, "TSRC", isrc);
    PutUserTextFrames(frames, userTexts);
    if (cover && !cover->bytes.empty()) {
        // Encoding, the MIME type (Latin-1, ended), the picture type, the description (ended), the image.
        std::string body = "\x01" + cover->mimeType;
        body += '\0';
        body += static_cast<char>(cover->pictureType & 0xFF);
        // The terminator after this UTF-16 text takes two bytes, that of the Latin-1 MIME type
        // one. The image has none and runs to the frame's end.
        body += Utf16WithMark(cover->description);
        body.append(2, '\0');
        body += cover->bytes;
        PutFrame(frames, "APIC", body);
        frames += body;
    }
    return TagOfFrames(frames);
}

std::string WithUserTexts(std::string_view tag, const std::vector<std::pair<std::string, std::string>>& userTexts) {
    const std::size_t length = Id3v2Length(tag);
    // The length test comes first, as it guarantees the ten header bytes read next. With no flags
    // set, frames start right at byte 10 and no footer follows them.
    if (length == 0 || tag[3] != '\x03' || tag[5] != '\0') return {};
    std::string frames;
    // A NUL where a frame id should start is padding; it ends the walk and is not carried over.
    for (std::size_t at = 10; at + 10 <= length && tag[at] != '\0';) {
        const auto* p = reinterpret_cast<const uint8_t*>(tag.data() + at);
        const std::size_t size = (std::size_t{p[4]} << 24) | (std::size_t{p[5]} << 16) | (std::size_t{p[6]} << 8) | p[7];
        // A frame reaching past the tag's end gives up the whole edit, so the caller never gets a
        // tag with frames missing.
        if (at + 10 + size > length) return {};
        const std::string_view frame = tag.substr(at, 10 + size);
        at += 10 + size;
        // Only Latin-1 TXXX frames can be replaced; one in another encoding is kept even if its
        // description is the same. A size above 1 guarantees that the encoding byte at 10 exists.
        if (frame.substr(0, 4) == "TXXX" && size > 1 && frame[10] == '\0') {
            // The description starts after the ten header bytes and the encoding byte. Without a
            // NUL it is the whole rest of the frame.
            const std::string_view description = frame.substr(11, frame.substr(11).find('\0'));
            bool replaced = false;
            for (const auto& text : userTexts) replaced = replaced || description == ToLatin1(text.first, text.first.size());
            if (replaced) continue;
        }
        frames += frame;
    }
    PutUserTextFrames(frames, userTexts);
    return TagOfFrames(frames);
}

// The version is not checked, so tags of other version 2 revisions are measured too. A tag cut
// short, with a declared length beyond the bytes, also gives 0.
std::size_t Id3v2Length(std::string_view bytes) {
    if (bytes.size() < 10 || bytes.substr(0, 3) != "ID3") return 0;
    uint32_t size = 0;
    for (int i = 6; i < 10; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[static_cast<std::size_t>(i)]);
        if (byte & 0x80) return 0;  // not a size: no tag of ours or anyone's
        // Seven bits are added per byte: 00 00 02 01 gives 2 * 128 + 1 = 257, a tag of 267 bytes
        // with its header.
        size = (size << 7) | byte;
    }
    // The footer is ten more bytes that the declared size does not count.
    const bool footer = (static_cast<uint8_t>(bytes[5]) & 0x10) != 0;
    const std::size_t length = 10 + static_cast<std::size_t>(size) + (footer ? 10 : 0);
    return length <= bytes.size() ? length : 0;
}
