// The readers of the tags that sources carry, over bytes laid out as each
// format lays them out: the fields, the texts' encodings and scripts, the
// pictures, the fallbacks between tags, and what is refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "queue/source_probe.h"
#include "tags/source_tags.h"

namespace {

using Lines = std::vector<std::string>;

// ---- Laying bytes out ------------------------------------------------------------------

std::string Little(uint64_t value, int width) {
    // Least significant byte first: Little(0x1234, 2) gives 34 12. A value too large for the width
    // loses its upper bytes without notice, so the caller picks a width that holds it.
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Most significant byte first: Big(0x1234, 2) gives 12 34. ID3v2, FLAC and AIFF sizes go through
// here, RIFF, Vorbis and Ogg ones through Little.
std::string Big(uint64_t value, int width) {
    std::string bytes;
    for (int i = width - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Seven bits to a byte with the top bit clear, so a size never holds an 0xFF. 200 is 1 * 128 + 72
// and becomes 00 00 01 48. Four such bytes carry 28 bits, so a size must stay under 268435456 or
// its upper bits are lost.
std::string SyncSafe(uint32_t value) {
    std::string bytes;
    for (int shift : {21, 14, 7, 0}) bytes += static_cast<char>((value >> shift) & 0x7F);
    return bytes;
}

// UTF-8 as UTF-16 bytes, in either order, with or without a byte-order mark.
std::string Utf16(const std::string& utf8, bool big, bool mark) {
    // Neither mark holds a zero byte, so a plain literal can carry it. The unit bytes below do
    // hold zeros and are appended by length instead.
    std::string bytes = mark ? (big ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const wchar_t unit : Widen(utf8)) {
        // Only the low 16 bits are kept, so a character beyond 16 bits comes out right only if
        // Widen hands it over as two surrogate units.
        const auto value = static_cast<uint16_t>(unit);
        bytes += big ? Big(value, 2) : Little(value, 2);
    }
    return bytes;
}

// ID3v2: a frame of the version's header (2.2: 3-letter id and 24-bit size;
// 2.3: 32-bit size; 2.4: syncsafe size; both with two flag bytes), and the tag.
std::string Frame(int version, const std::string& id, const std::string& body, uint8_t formatFlags = 0) {
    // 2.2 headers have no flag bytes, so formatFlags has no effect for version 2.
    if (version == 2) return id + Big(body.size(), 3) + body;
    // The size counts the body alone, without the frame's own header. Versions other than 2 and 3
    // get the syncsafe form, which looks the same as the plain one up to 127 and differs from 128
    // on.
    const std::string size = version == 3 ? Big(body.size(), 4) : SyncSafe(static_cast<uint32_t>(body.size()));
    // The first of the two flag bytes stays zero. The second one is where the cases set
    // compression, encryption, grouping, unsynchronisation and the data length.
    return id + size + '\0' + static_cast<char>(formatFlags) + body;
}

// The text must already be in the bytes that the encoding byte announces; nothing is converted
// here. That lets a case announce UTF-8 and then carry Latin-1. No terminator is added either, so
// a case that wants one puts it in the text.
std::string TextFrame(int version, const std::string& id, char encoding, const std::string& text) {
    return Frame(version, id, encoding + text);
}

// APIC: encoding 3 (UTF-8), MIME type, picture type, description, the image.
std::string Apic(const std::string& mime, int type, const std::string& description, const std::string& image) {
    // The zeros that end the MIME type and the description are added as single characters, since a
    // zero inside a string literal would end it. The description's one-byte terminator fits only
    // the one-byte encodings, UTF-8 here.
    return Frame(3, "APIC", '\x03' + mime + '\0' + static_cast<char>(type) + description + '\0' + image);
}

// The zero after the version is the revision. The size leaves out the ten bytes of this header, so
// the first frame, or the extended header, starts at offset 10. The cases that patch sizes by hand
// rely on that offset.
std::string Id3v2(int version, const std::string& frames, uint8_t flags = 0) {
    return std::string("ID3") + static_cast<char>(version) + '\0' + static_cast<char>(flags) +
           SyncSafe(static_cast<uint32_t>(frames.size())) + frames;
}

// A zero after every 0xFF, as unsynchronisation writes it.
std::string Unsynchronised(const std::string& bytes) {
    std::string out;
    // FF FE becomes FF 00 FE, and FF 00 becomes FF 00 00. The second form matters: a reader has to
    // drop exactly one zero after an FF, not all that follow.
    for (const char c : bytes) {
        out += c;
        if (c == '\xFF') out += '\0';
    }
    return out;
}

// ID3v1, or 1.1 with a track (its comment's last byte after a zero).
std::string Id3v1(const std::string& title, const std::string& artist, const std::string& year,
                  const std::string& comment30, int track, uint8_t genre) {
    // Fixed-width fields: short texts are filled with zeros, longer ones cut at the width.
    const auto field = [](std::string text, std::size_t width) {
        text.resize(width, '\0');
        return text;
    };
    std::string comment = field(comment30, 30);
    // The last two of the comment's thirty bytes turn into a zero and the track, which is how 1.1
    // is told from 1.0. A track of 7 gives 00 07 at offsets 28 and 29. With -1 the comment keeps
    // all thirty bytes. The braces build a string of two characters, the zero included.
    if (track >= 0) comment.replace(28, 2, std::string{'\0', static_cast<char>(track)});
    // The sum is the fixed 128 bytes of an ID3v1 tag: 3 + 30 + 30 + 30 + 4 + 30 + 1. The album is
    // left empty in every tag built here, so no case can expect one from ID3v1.
    return "TAG" + field(title, 30) + field(artist, 30) + field("", 30) + field(year, 4) + comment +
           static_cast<char>(genre);
}

// An MP3 file: its tag, a frame of audio, the ID3v1 tag where one is given.
std::string Mp3(const std::string& id3v2, const std::string& id3v1 = {}) {
    // The four header bytes are filled up to 417, and the frame is written twice, so a second
    // header stands exactly 417 bytes after the first. The ID3v1 tag has to come last, since it is
    // found by its place at the end of the file.
    std::string frame = "\xFF\xFB\x90\x40";
    frame.resize(417, '\0');
    return id3v2 + frame + frame + id3v1;
}

// RIFF (little-endian sizes) and AIFF's FORM (big-endian) chunks, padded to even.
std::string RiffChunk(const std::string& id, const std::string& body) {
    // The size is that of the body without the pad byte. A body "x" is written with size 1, then x
    // and a zero, and the next chunk begins after the zero. A reader that forgets the pad loses
    // its place from there on.
    return id + Little(body.size(), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// The same layout and padding rule as RiffChunk, with the size in the other byte order.
std::string FormChunk(const std::string& id, const std::string& body) {
    return id + Big(body.size(), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

std::string Wav(const std::string& chunks) {
    // The chunks under test start at offset 36: 12 bytes of RIFF header, then 8 + 16 of the fmt
    // chunk. hugeChunk below patches a size by that offset, so a change to what precedes them
    // moves it.
    const std::string body = "WAVE" + RiffChunk("fmt ", std::string(16, '\x01')) + chunks + RiffChunk("data", "abcd");
    return "RIFF" + Little(body.size(), 4) + body;
}

// A LIST chunk of INFO texts, each ending in a zero as writers end them.
std::string Info(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::string body = "INFO";
    // The terminating zero counts in the size. "abcd" is therefore five bytes long and gets a pad
    // byte, while "x" is two and gets none.
    for (const auto& [id, text] : texts) body += RiffChunk(id, text + '\0');
    return RiffChunk("LIST", body);
}

std::string Aiff(const std::string& chunks) {
    // The chunks under test start at offset 38: 12 bytes of FORM header, then 8 + 18 of COMM. The
    // case that cuts an AIFF file counts on this.
    const std::string body = "AIFF" + FormChunk("COMM", std::string(18, '\x01')) + chunks + FormChunk("SSND", "abcdefgh");
    return "FORM" + Big(body.size(), 4) + body;
}

// A Vorbis comment: the vendor and "NAME=value" lines, each after its little-endian length.
std::string VorbisComment(const Lines& lines) {
    // The vendor's length and its six letters take ten bytes, so the count of comments lies at
    // offset 10 and the first comment's length at 14. The broken-bytes test overwrites fields at
    // these offsets.
    std::string bytes = Little(6, 4) + "vendor" + Little(lines.size(), 4);
    for (const std::string& line : lines) bytes += Little(line.size(), 4) + line;
    return bytes;
}

std::string PictureBlock(uint32_t type, const std::string& mime, const std::string& description, const std::string& image) {
    // The sixteen zeros stand for width, height, depth and number of colours. With "image/png" and
    // no description the image starts at offset 41, which the case of the cut picture uses.
    return Big(type, 4) + Big(mime.size(), 4) + mime + Big(description.size(), 4) + description +
           std::string(16, '\0') + Big(image.size(), 4) + image;
}

// "fLaC", STREAMINFO, and metadata blocks (type, body), the last one marked.
std::string Flac(const std::vector<std::pair<int, std::string>>& blocks) {
    // STREAMINFO is type 0, so its first byte is zero, or 0x80 when no block follows and it is
    // itself the last.
    std::string bytes = "fLaC" + std::string(1, blocks.empty() ? '\x80' : '\0') + Big(34, 3) + std::string(34, '\x01');
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const bool last = i + 1 == blocks.size();
        // The top bit marks the last block and the other seven give the type: a final comment
        // block, type 4, starts with 0x84. The size has 24 bits, so a body must stay under 16 MB.
        bytes += static_cast<char>((last ? 0x80 : 0) | blocks[i].first) + Big(blocks[i].second.size(), 3) + blocks[i].second;
    }
    // Eight bytes follow the last block. A cut has to take more than these to reach the metadata.
    return bytes + "\xFF\xF8 audio";
}

// Type 4 is the block that holds Vorbis comments.
std::string FlacWithComments(const Lines& lines) { return Flac({{4, VorbisComment(lines)}}); }

std::string Base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = 0;
        // Three bytes make one 24-bit group, with zeros in place of those past the end. The cast
        // to uint8_t keeps bytes from 0x80 up from being sign-extended over the rest of the group.
        for (std::size_t j = 0; j < 3; ++j) group = (group << 8) | (i + j < bytes.size() ? static_cast<uint8_t>(bytes[i + j]) : 0);
        // One byte left gives two letters, two give three, three or more give four; '=' fills the
        // rest. "a" is the group 0x610000 and becomes "YQ==".
        const std::size_t chars = std::min<std::size_t>(bytes.size() - i, 3) + 1;
        for (std::size_t j = 0; j < 4; ++j) text += j < chars ? alphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return text;
}

// The pages of one Ogg stream holding the packets in order: the first packet
// alone on the first page, then pages of at most pageBody bytes, a packet
// going on on the next page where it does not fit; checksums filled in.
std::vector<std::string> OggPages(const Lines& packets, std::size_t pageBody, uint32_t serial = 7) {
    // A piece of a packet with its entry in the page's lacing table. The packet's index is kept
    // only to hold the first packet apart from the others.
    struct Segment {
        uint8_t lacing;
        std::string bytes;
        std::size_t packet;
    };
    std::vector<Segment> segments;
    for (std::size_t p = 0; p < packets.size(); ++p) {
        std::size_t at = 0;
        for (;;) {  // 255-byte pieces, then one under 255 (maybe empty) that ends the packet
            // A packet of 600 bytes gives pieces of 255, 255 and 90. One of 255 gives 255 and 0:
            // without that empty piece a reader would take the next packet for a continuation. An
            // empty packet gives a single empty piece.
            const std::size_t piece = std::min<std::size_t>(packets[p].size() - at, 255);
            segments.push_back({static_cast<uint8_t>(piece), packets[p].substr(at, piece), p});
            at += piece;
            if (piece < 255) break;
        }
    }
    std::vector<std::string> pages;
    // Whether the last page ended inside a packet. It is carried over to the next page's header
    // flags.
    bool continued = false;
    // Only the inner loop moves s on, so each turn has to place at least one piece. For that
    // pageBody must be 255 or more, or a full piece would fit on no page.
    for (std::size_t s = 0; s < segments.size();) {
        std::string lacing;
        std::string body;
        // A page closes when its table has 255 entries, the most its one-byte count can state,
        // when the next piece would go over pageBody, or when the first page has taken the first
        // packet. Pieces are not split: with a pageBody of 500 two full ones (510) do not fit, so
        // a long packet gets one per page.
        while (s < segments.size() && lacing.size() < 255 && body.size() + segments[s].bytes.size() <= pageBody &&
               !(pages.empty() && segments[s].packet > 0)) {
            lacing += static_cast<char>(segments[s].lacing);
            body += segments[s].bytes;
            ++s;
        }
        // Flag 1 says the page goes on with a packet from the one before, flag 2 that it begins
        // the stream. The fixed part is 27 bytes: the flags at offset 5, the position (always zero
        // here) at 6, the serial at 14, the page number at 18, the checksum at 22 and the count of
        // pieces at 26.
        std::string page = "OggS" + std::string(1, '\0') +
                           static_cast<char>((continued ? 1 : 0) | (pages.empty() ? 2 : 0)) + Little(0, 8) +
                           Little(serial, 4) + Little(pages.size(), 4) + Little(0, 4) +
                           static_cast<char>(lacing.size()) + lacing + body;
        // The checksum is taken while its own four bytes are still zero, as Ogg defines it, and
        // only then put in their place.
        page.replace(22, 4, Little(OggCrc(reinterpret_cast<const uint8_t*>(page.data()), page.size()), 4));
        pages.push_back(page);
        // A lacing value of 255 means the packet is not over. One that ends exactly at the page's
        // end has a smaller value there, 0 included.
        continued = static_cast<uint8_t>(lacing.back()) == 255;
    }
    return pages;
}

std::string Joined(const std::vector<std::string>& pages) {
    std::string bytes;
    for (const std::string& page : pages) bytes += page;
    return bytes;
}

// The packet's type byte and "vorbis", then filler to the usual 30 bytes. The fields in it hold no
// real rate or channel count, so it serves for reading tags and not for decoding.
std::string VorbisIdentification() { return "\x01vorbis" + std::string(23, '\x02'); }
// In Ogg the comment packet ends with a framing byte of 1. FLAC's comment block has none, so it is
// added here and not in VorbisComment.
std::string VorbisCommentPacket(const Lines& lines) { return "\x03vorbis" + VorbisComment(lines) + "\x01"; }
// Version 1, two channels and nine zero bytes make up the 19 bytes of a plain Opus header.
std::string OpusHead() { return "OpusHead\x01\x02" + std::string(9, '\0'); }
std::string OpusTags(const Lines& lines) { return "OpusTags" + VorbisComment(lines); }

// The three header packets that a Vorbis stream begins with. With a small pageBody the comment
// packet goes over several pages, and the setup packet may share the page it ends on.
std::string OggVorbis(const Lines& lines, std::size_t pageBody = 4096) {
    return Joined(OggPages({VorbisIdentification(), VorbisCommentPacket(lines), "\x05vorbis setup"}, pageBody));
}

// ---- Reading ---------------------------------------------------------------------------------

int64_t Size(const std::string& bytes) { return static_cast<int64_t>(bytes.size()); }
// The code page is passed in, not taken from the system, so the results do not depend on the
// machine that runs the tests.
std::optional<SourceTags> WavTags(const std::string& bytes, unsigned codePage = 1252) {
    return ReadWavTags(MemoryByteReader(bytes), Size(bytes), codePage, FromCodePage);
}
std::optional<SourceTags> AiffTags(const std::string& bytes) { return ReadAiffTags(MemoryByteReader(bytes), Size(bytes)); }
std::optional<SourceTags> FlacTags(const std::string& bytes) { return ReadFlacTags(MemoryByteReader(bytes), Size(bytes)); }
std::optional<SourceTags> OggTags(const std::string& bytes) { return ReadOggTags(MemoryByteReader(bytes), Size(bytes)); }
// Mp3Tags is also given bare ID3v2 tags without any audio, as in the cases of cut files.
std::optional<SourceTags> Mp3Tags(const std::string& bytes) { return ReadMp3Tags(MemoryByteReader(bytes), Size(bytes)); }

// The fields that hold something, "name=value | ...", so a case states all it expects at once.
std::string Fields(const std::optional<SourceTags>& tags) {
    // Distinct from the empty string that tags without any field would give. A case that expects
    // "(no tags)" thus checks that the reader returned nothing at all, not an empty set of tags.
    if (!tags) return "(no tags)";
    std::string out;
    const auto add = [&out](const char* name, const std::string& value) {
        if (!value.empty()) out += (out.empty() ? "" : " | ") + std::string(name) + "=" + value;
    };
    // Zero stands for an unknown number: track 4 without a total prints as 4/0, and 0/0 is left
    // out.
    const auto pair = [](int32_t number, int32_t total) {
        return number == 0 && total == 0 ? std::string() : std::to_string(number) + "/" + std::to_string(total);
    };
    add("title", tags->title);
    add("artist", tags->artist);
    add("album", tags->album);
    add("date", tags->date);
    add("comment", tags->comment);
    add("genre", tags->genre);
    add("albumArtist", tags->albumArtist);
    add("composer", tags->composer);
    add("copyright", tags->copyright);
    add("track", pair(tags->trackNumber, tags->trackTotal));
    add("disc", pair(tags->discNumber, tags->discTotal));
    // Only the image's size is printed, so these lines cannot tell two images of equal length
    // apart. The picture test compares the bytes themselves.
    if (tags->cover)
        add("cover", tags->cover->mimeType + " " + std::to_string(tags->cover->pictureType) + " \"" +
                         tags->cover->description + "\" " + std::to_string(tags->cover->bytes.size()) + " bytes");
    return out;
}

// What is being tried, the file or tag to read, and the text Fields must give for it.
struct Case {
    const char* what;
    std::string bytes;
    std::string fields;
};

// ---- Vorbis comments (FLAC and Ogg) ---------------------------------------------------------

TEST(SourceTags, VorbisCommentsFillEveryFieldByNameWithoutRegardToCase) {
    // Expected fields stand in the order in which Fields prints them, not that of the comments. A
    // number may carry spaces, zeros in front and a total: " 02 / 3 " is 2 of 3. 12345678901 does
    // not fit 32 bits and counts as no number. A total in a comment of its own replaces the one
    // after the slash, so 3/10 with TOTALTRACKS=12 is 3/12.
    const struct {
        const char* what;
        Lines lines;
        std::string fields;
    } cases[] = {
        {"every field",
         {"TITLE=Song", "ARTIST=Band", "ALBUM=Record", "DATE=2001-05-12", "COMMENT=Live", "GENRE=Rock",
          "TRACKNUMBER=3", "TRACKTOTAL=12", "DISCNUMBER=1", "DISCTOTAL=2", "ALBUMARTIST=Various", "COMPOSER=Writer",
          "COPYRIGHT=2001 Label"},
         "title=Song | artist=Band | album=Record | date=2001-05-12 | comment=Live | genre=Rock | "
         "albumArtist=Various | composer=Writer | copyright=2001 Label | track=3/12 | disc=1/2"},
        {"names in any case", {"title=a", "Artist=b", "aLbUm=c"}, "title=a | artist=b | album=c"},
        {"YEAR and DESCRIPTION when there is no DATE or COMMENT", {"YEAR=1999", "DESCRIPTION=About"},
         "date=1999 | comment=About"},
        {"DATE and COMMENT win", {"YEAR=1999", "DATE=2001", "DESCRIPTION=About", "COMMENT=Live"},
         "date=2001 | comment=Live"},
        {"ALBUM ARTIST with a space", {"ALBUM ARTIST=Various"}, "albumArtist=Various"},
        {"several values joined in their order", {"ARTIST=A", "GENRE=Rock", "ARTIST=B", "ARTIST=C"},
         "artist=A; B; C | genre=Rock"},
        {"an empty value is no value", {"ARTIST=", "ARTIST=B", "DATE=", "YEAR=1999", "TRACKNUMBER=", "TRACKNUMBER=4"},
         "artist=B | date=1999 | track=4/0"},
        {"an equals sign in the value", {"COMMENT=a=b"}, "comment=a=b"},
        {"a line without a name is left out", {"no equals sign", "TITLE=t"}, "title=t"},
        {"3/12 forms", {"TRACKNUMBER=3/12", "DISCNUMBER= 02 / 3 "}, "track=3/12 | disc=2/3"},
        {"a total given apart wins", {"TRACKNUMBER=3/10", "TOTALTRACKS=12", "DISCNUMBER=1", "TOTALDISCS=2"},
         "track=3/12 | disc=1/2"},
        {"numbers that are none", {"TRACKNUMBER=A1", "DISCNUMBER=12345678901"}, "(no tags)"},
        {"a text that is not UTF-8 read as Latin-1", {"TITLE=Caf\xE9"}, "title=Caf\xC3\xA9"},
        {"only the vendor", {}, "(no tags)"},
    };
    // FLAC and Ogg wrap the same comment bytes, so both must give the same fields for each case.
    for (const auto& c : cases) {
        EXPECT_EQ(Fields(FlacTags(FlacWithComments(c.lines))), c.fields) << c.what;
        EXPECT_EQ(Fields(OggTags(OggVorbis(c.lines))), c.fields) << c.what << " (Ogg)";
    }
}

TEST(SourceTags, OggCommentPacketsAreReassembledAcrossPages) {
    Lines lines;
    std::string expected;
    // Forty values of 100 letters, the letter changing from one to the next, so a page lost,
    // repeated or swapped shows in the joined text. The Opus comment packet comes to 8 + 14 + 40 *
    // 111 = 4462 bytes.
    for (int i = 0; i < 40; ++i) {
        lines.push_back("ARTIST=" + std::string(100, static_cast<char>('a' + i % 26)));
        // Seven characters are dropped, the length of "ARTIST=".
        expected += (i ? "; " : "") + lines.back().substr(7);
    }
    // An Opus comment packet over many pages, among them a page of another stream.
    std::vector<std::string> opus = OggPages({OpusHead(), OpusTags(lines), "audio"}, 500);
    // Makes sure the insertion below lands inside the comment packet. With one full piece to a
    // page the stream has 18 pages, the first of them for the header.
    ASSERT_GT(opus.size(), 8u);
    // The strange page has serial 99 against 7, and it stands between two pages of one packet. Its
    // bytes must not get into that packet, nor may it end the reading.
    opus.insert(opus.begin() + 3, OggPages({"other stream's header"}, 500, 99)[0]);
    EXPECT_EQ(OggTags(Joined(opus))->artist, expected);

    // Vorbis with page bodies of 255 bytes: every page ends on a lacing value of 255
    // that goes on, on the next page; a packet of 255 bytes ends with a lacing value of 0.
    EXPECT_EQ(OggTags(OggVorbis(lines, 255))->artist, expected);
    // 8 for "OpusTags", 14 for the vendor and the count, 4 for the length, 6 for "TITLE=" and 223
    // letters make 255. The assertion below guards that sum, since one byte more or less would no
    // longer try the empty last piece.
    const Lines exact = {"TITLE=" + std::string(223, 't')};
    ASSERT_EQ(OpusTags(exact).size(), 255u);
    EXPECT_EQ(OggTags(Joined(OggPages({OpusHead(), OpusTags(exact), "audio"}, 255)))->title, std::string(223, 't'));
}

TEST(SourceTags, PicturesKeepTheirBytesExactlyAndTheFrontCoverWins) {
    // A PNG signature and then 3000 bytes. It holds a line break and a Ctrl-Z, which a reader that
    // treats the image as text would change or stop at.
    std::string image = "\x89PNG\r\n\x1A\n";
    for (int i = 0; i < 3000; ++i) image += static_cast<char>(i * 7 % 256);  // zeros, 0xFF, every byte
    // The back cover stands before the front cover in all three files, so taking the first picture
    // would fail the test.
    const std::string back = PictureBlock(4, "image/jpeg", "back", "jpeg bytes");
    const std::string front = PictureBlock(3, "image/png", "Vorderseite \xC3\xA4", image);
    const std::string flac = Flac({{6, back}, {4, VorbisComment({"TITLE=t"})}, {6, front}});
    // The front picture's block is 3063 bytes, 4084 letters in base64, and so runs over a page's
    // end. The two names differ in case to show that it does not matter for pictures either.
    const std::string ogg = OggVorbis({"TITLE=t", "metadata_block_picture=" + Base64(back),
                                      "METADATA_BLOCK_PICTURE=" + Base64(front)});
    const std::string mp3 = Mp3(Id3v2(3, Apic("image/jpeg", 4, "back", "jpeg bytes") +
                                              Apic("image/png", 3, "Vorderseite \xC3\xA4", image)));
    const struct {
        const char* what;
        std::optional<SourceTags> tags;
    } cases[] = {{"FLAC", FlacTags(flac)}, {"Ogg", OggTags(ogg)}, {"ID3v2", Mp3Tags(mp3)}};
    for (const auto& c : cases) {
        // Both the tags and the cover must be there before the checks below reach into them.
        ASSERT_TRUE(c.tags && c.tags->cover) << c.what;
        EXPECT_EQ(c.tags->cover->mimeType, "image/png") << c.what;
        EXPECT_EQ(c.tags->cover->pictureType, 3) << c.what;
        EXPECT_EQ(c.tags->cover->description, "Vorderseite \xC3\xA4") << c.what;
        EXPECT_EQ(c.tags->cover->bytes, image) << c.what;
    }
    // Without a front cover, the first picture; ID3v2.2's PIC names its format in three letters.
    EXPECT_EQ(Fields(FlacTags(Flac({{6, back}, {6, PictureBlock(0, "image/gif", "", "gif")}}))),
              "cover=image/jpeg 4 \"back\" 10 bytes");
    // The encoding, three letters of format, the picture type, an empty description's terminator
    // and the image. The zeros are added one by one because a literal would stop at them.
    const std::string pic = std::string(1, '\0') + "PNG" + '\x03' + '\0' + "png!";
    EXPECT_EQ(Fields(Mp3Tags(Mp3(Id3v2(2, Frame(2, "PIC", pic))))), "cover=image/png 3 \"\" 4 bytes");
}

TEST(SourceTags, APictureOverTheLimitIsLeftOutAndTheTextsStillRead) {
    // The picture comes before the title, so the reader must step over exactly its size to find
    // the text. The tag's size goes through SyncSafe, so the limit has to stay well under 256 MB
    // for this test to hold.
    const std::string huge(kLargestPicture + 1, '\x01');
    EXPECT_EQ(Fields(Mp3Tags(Mp3(Id3v2(3, Apic("image/png", 3, "", huge) + TextFrame(3, "TIT2", '\0', "t"))))), "title=t");
    // A picture of exactly the limit is still taken: the limit is the largest size allowed, not
    // the first one refused.
    const std::string within(kLargestPicture, '\x01');
    EXPECT_EQ(Fields(Mp3Tags(Mp3(Id3v2(3, Apic("image/png", 3, "", within))))),
              "cover=image/png 3 \"\" " + std::to_string(kLargestPicture) + " bytes");
}

// ---- ID3v2 ----------------------------------------------------------------------------------------

TEST(SourceTags, Id3v2FramesOfEachVersionFillTheFields) {
    // The encoding (Latin-1), a language of three letters, the description with its terminator,
    // and the text. The description decides which of several comments wins.
    const auto comment = [](int version, const std::string& id, const std::string& description, const std::string& text) {
        return Frame(version, id, std::string(1, '\0') + "eng" + description + std::string(1, '\0') + text);
    };
    // Text frames in Latin-1, one after another in the order given.
    const auto texts = [](int version, const std::vector<std::pair<std::string, std::string>>& frames) {
        std::string bytes;
        for (const auto& [id, text] : frames) bytes += TextFrame(version, id, '\0', text);
        return bytes;
    };
    // The two extended headers count differently: 2.3's size of 6 leaves out its own four bytes,
    // so ten are skipped, while 2.4's size of 6 includes them, so six are. In the syncsafe case
    // 200 is written 01 48, which read as a plain number would be 328 and would swallow the
    // artist's frame. Flags 0x41 on a 2.4 frame put a group byte and a four-byte length before the
    // encoding byte.
    const Case cases[] = {
        {"2.3", Id3v2(3, texts(3, {{"TIT2", "Song"}, {"TPE1", "Band"}, {"TALB", "Record"}, {"TYER", "1999"},
                                   {"TCON", "(17)Rock"}, {"TRCK", "3/12"}, {"TPOS", "1/2"}, {"TPE2", "Various"},
                                   {"TCOM", "Writer"}, {"TCOP", "Label"}}) +
                          comment(3, "COMM", "", "Live")),
         "title=Song | artist=Band | album=Record | date=1999 | comment=Live | genre=(17)Rock | albumArtist=Various | "
         "composer=Writer | copyright=Label | track=3/12 | disc=1/2"},
        {"2.4, its date in TDRC over TYER", Id3v2(4, texts(4, {{"TIT2", "Song"}, {"TYER", "1999"}, {"TDRC", "2001-05-12"}})),
         "title=Song | date=2001-05-12"},
        {"2.2's three-letter frames",
         Id3v2(2, texts(2, {{"TT2", "Song"}, {"TP1", "Band"}, {"TAL", "Record"}, {"TYE", "1999"}, {"TCO", "Rock"},
                            {"TRK", "3"}, {"TPA", "2/2"}, {"TP2", "Various"}, {"TCM", "Writer"}}) +
                      comment(2, "COM", "", "Live")),
         "title=Song | artist=Band | album=Record | date=1999 | comment=Live | genre=Rock | albumArtist=Various | "
         "composer=Writer | track=3/0 | disc=2/2"},
        {"2.4's several values, each ended by a zero", Id3v2(4, TextFrame(4, "TPE1", '\x03', std::string("A\0B\0", 4)) +
                                                            TextFrame(4, "TCON", '\0', std::string("17\0Pop", 6))),
         "artist=A; B | genre=17; Pop"},
        {"a player's COMM and a described one give way to one without a description",
         Id3v2(3, comment(3, "COMM", "iTunNORM", " 0000") + comment(3, "COMM", "notes", "Described") +
                      comment(3, "COMM", "", "Plain")),
         "comment=Plain"},
        {"a described COMM when there is no other", Id3v2(3, comment(3, "COMM", "iTunNORM", "x") + comment(3, "COMM", "n", "Described")),
         "comment=Described"},
        {"a 2.4 frame over 127 bytes: its size is syncsafe", Id3v2(4, TextFrame(4, "TIT2", '\0', std::string(200, 't')) +
                                                                       TextFrame(4, "TPE1", '\0', "Band")),
         "title=" + std::string(200, 't') + " | artist=Band"},
        {"2.3's extended header is skipped", Id3v2(3, Big(6, 4) + std::string(6, '\0') + TextFrame(3, "TIT2", '\0', "t"), 0x40),
         "title=t"},
        {"2.4's extended header is skipped", Id3v2(4, SyncSafe(6) + std::string("\x01\x00", 2) + TextFrame(4, "TIT2", '\0', "t"), 0x40),
         "title=t"},
        {"2.4's group byte and data length before the text",
         Id3v2(4, Frame(4, "TIT2", "\x07" + SyncSafe(2) + std::string("\x00t", 2), 0x41)), "title=t"},
        {"compressed and encrypted frames are left out, the rest read",
         Id3v2(3, Frame(3, "TIT2", std::string("\x00zzzz", 5), 0x80) + Frame(3, "TPE1", std::string("\x00zzzz", 5), 0x40) +
                      TextFrame(3, "TALB", '\0', "a")),
         "album=a"},
        {"padding ends the frames", Id3v2(3, TextFrame(3, "TIT2", '\0', "t") + std::string(100, '\0')), "title=t"},
        {"an unknown encoding is left out", Id3v2(3, TextFrame(3, "TIT2", '\x04', "t") + TextFrame(3, "TPE1", '\0', "a")),
         "artist=a"},
    };
    // Audio follows each tag and no ID3v1 tag does, so the fields can come only from the frames.
    for (const Case& c : cases) EXPECT_EQ(Fields(Mp3Tags(Mp3(c.bytes))), c.fields) << c.what;
}

TEST(SourceTags, Id3v2TextEncodingsAreRead) {
    const std::string cafe = "Caf\xC3\xA9";
    // In the case of the two zero bytes, "x" and U+0100 are 78 00 00 01 in little-endian order.
    // The zeros touch but belong to different units, so a terminator may be looked for only at
    // even offsets. In the last case the second value is big-endian after a little-endian first
    // one, so the byte order has to be found anew for each value.
    const struct {
        const char* what;
        char encoding;
        std::string text;
        std::string expected;
    } cases[] = {
        {"Latin-1", '\0', "Caf\xE9", cafe},
        {"UTF-16 with a little-endian mark", '\x01', Utf16(cafe, false, true), cafe},
        {"UTF-16 with a big-endian mark", '\x01', Utf16(cafe, true, true), cafe},
        {"UTF-16 without a mark, little-endian", '\x01', Utf16(cafe, false, false), cafe},
        {"UTF-16 without a mark, big-endian", '\x01', Utf16(cafe, true, false), cafe},
        {"UTF-16BE", '\x02', Utf16(cafe, true, false), cafe},
        {"UTF-8", '\x03', cafe, cafe},
        {"UTF-8 that is not read as Latin-1", '\x03', "Caf\xE9", cafe},
        {"two zero bytes across a unit's boundary end nothing", '\x01', Utf16("x\xC4\x80", false, true), "x\xC4\x80"},
        {"a terminator ends the text", '\x01', Utf16("ab", false, true) + std::string(2, '\0'), "ab"},
        {"each UTF-16 value with its own mark", '\x01',
         Utf16("a", false, true) + std::string(2, '\0') + Utf16("b", true, true), "a; b"},
    };
    for (const auto& c : cases) {
        // The frames are all 2.4, where encodings 2 and 3 are defined; 2.3 and earlier have only 0
        // and 1.
        EXPECT_EQ(Mp3Tags(Mp3(Id3v2(4, TextFrame(4, "TIT2", c.encoding, c.text))))->title, c.expected) << c.what;
    }
}

TEST(SourceTags, UnsynchronisationIsTakenOutPerTagBefore24AndPerFrameIn24) {
    // UTF-16 with a little-endian mark starts 0xFF 0xFE: unsynchronisation makes it 0xFF 0x00 0xFE.
    const std::string title = TextFrame(3, "TIT2", '\x01', Utf16("\xC3\xBF\xC3\xBF title", false, true));
    // Latin-1 this time. FF FF E0 is stored as FF 00 FF 00 E0, and a zero left behind would cut
    // the name short or change it.
    const std::string artist = TextFrame(3, "TPE1", '\0', "\xFF\xFF\xE0");
    // 2.2 and 2.3: the whole tag, frame headers included; the frame sizes count the bytes without the zeros.
    const std::string v23 = Id3v2(3, Unsynchronised(title + artist), 0x80);
    // The same for 2.2's shorter frame header. The frame's size is worked out before the zeros go
    // in, so it can be right only once they have been taken out of the whole tag.
    const std::string v22 = Id3v2(2, Unsynchronised(TextFrame(2, "TT2", '\x01', Utf16("\xC3\xBF title", false, true))), 0x80);
    // 2.4: each frame flagged, its size counting the zeros.
    const auto unsynchronisedFrame = [](const std::string& id, const std::string& body) {
        // Here the body grows first and Frame measures it afterwards, so the size includes the
        // zeros and the reader must take the whole frame before it removes them.
        return Frame(4, id, Unsynchronised(body), 0x02);
    };
    // Only the title's frame is flagged and the tag's own flags are zero, so the album has to be
    // read as it stands.
    const std::string v24 = Id3v2(4, unsynchronisedFrame("TIT2", "\x01" + Utf16("\xC3\xBF\xC3\xBF title", false, true)) +
                                         TextFrame(4, "TALB", '\0', "plain"));
    // In little-endian UTF-16 the letter U+00FF is FF 00, stored as FF 00 00. Removing both zeros
    // would shift all the units after it.
    EXPECT_EQ(Fields(Mp3Tags(Mp3(v23))), "title=\xC3\xBF\xC3\xBF title | artist=\xC3\xBF\xC3\xBF\xC3\xA0");
    EXPECT_EQ(Fields(Mp3Tags(Mp3(v22))), "title=\xC3\xBF title");
    EXPECT_EQ(Fields(Mp3Tags(Mp3(v24))), "title=\xC3\xBF\xC3\xBF title | album=plain");
}

TEST(SourceTags, Id3v1FillsWhatTheId3v2TagLacks) {
    // A genre byte of 255 stands for no genre, and a track of -1 makes a 1.0 tag. Filling in goes
    // field by field: the title of the ID3v2 tag stays whole although ID3v1 has one cut at thirty
    // letters, while the artist and the track come from ID3v1.
    const Case cases[] = {
        {"ID3v1 alone, with its track byte and genre byte", Mp3("", Id3v1("Caf\xE9", "Band", "1999", "Live", 7, 17)),
         "title=Caf\xC3\xA9 | artist=Band | date=1999 | comment=Live | genre=Rock | track=7/0"},
        {"version 1.0: a comment of thirty letters, no track", Mp3("", Id3v1("t", "", "", std::string(30, 'c'), -1, 255)),
         "title=t | comment=" + std::string(30, 'c')},
        {"space padding", Mp3("", Id3v1("Title   ", "", "", "", -1, 255)), "title=Title"},
        {"the ID3v2 tag wins, ID3v1 fills in",
         Mp3(Id3v2(3, TextFrame(3, "TIT2", '\0', "Full long title of the song, longer than thirty")),
             Id3v1("Full long title of the song, l", "Band", "", "", 3, 255)),
         "title=Full long title of the song, longer than thirty | artist=Band | track=3/0"},
        {"an empty ID3v1 tag is none", Mp3("", Id3v1("", "", "", "", -1, 255)), "(no tags)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fields(Mp3Tags(c.bytes)), c.fields) << c.what;
    // "TAG" inside an ID3v2 tag that fills the whole file is no ID3v1 tag.
    const std::string inside = Id3v2(3, TextFrame(3, "TIT2", '\0', "t") + std::string(10, '\0') + Id3v1("x", "y", "", "", 1, 1));
    // The file's last 128 bytes do begin with "TAG", but the ID3v2 size covers them. Taking them
    // would add an artist, a track and a genre to the title.
    EXPECT_EQ(Fields(Mp3Tags(inside)), "title=t");
}

// ---- WAV and AIFF ----------------------------------------------------------------------------------

TEST(SourceTags, WavInfoFieldsAndItsId3Chunk) {
    // The "LIST" chunk of type "adtl" is no list of texts, so the four letters after the size must
    // be checked too. The id3 chunk stands after INFO in the case that has both: it wins by its
    // kind and not by coming first.
    const Case cases[] = {
        {"every INFO text",
         Wav(Info({{"INAM", "Song"}, {"IART", "Band"}, {"IPRD", "Record"}, {"ICRD", "2001-05-12"}, {"ICMT", "Live"},
                   {"IGNR", "Rock"}, {"ICOP", "Label"}, {"ITRK", "3/12"}})),
         "title=Song | artist=Band | album=Record | date=2001-05-12 | comment=Live | genre=Rock | copyright=Label | track=3/12"},
        {"IPRT when there is no ITRK", Wav(Info({{"IPRT", "4"}})), "track=4/0"},
        {"odd lengths padded, other chunks around it",
         Wav(RiffChunk("junk", "odd") + Info({{"INAM", "abcd"}, {"IART", "x"}}) + RiffChunk("LIST", "adtlxxxx")),
         "title=abcd | artist=x"},
        {"the id3 chunk wins, INFO fills in",
         Wav(Info({{"INAM", "short"}, {"IART", "Band"}}) +
             RiffChunk("id3 ", Id3v2(3, TextFrame(3, "TIT2", '\x01', Utf16("Full title", false, true))))),
         "title=Full title | artist=Band"},
        {"an ID3 chunk in capitals", Wav(RiffChunk("ID3 ", Id3v2(4, TextFrame(4, "TIT2", '\x03', "t")))), "title=t"},
        {"no tags", Wav(""), "(no tags)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fields(WavTags(c.bytes)), c.fields) << c.what;
}

TEST(SourceTags, WavInfoTextsThatAreNotUtf8AreInTheAnsiCodePage) {
    // Byte 0x80 is the euro sign in 1252 but a control character in Latin-1, so the first case
    // tells the two readings apart. The last one holds bytes that 1252 could read as well, so
    // UTF-8 has to be tried before the code page.
    const struct {
        unsigned codePage;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {1252, "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},  // "Привет"
        {932, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},                                    // "日本"
        {1252, "\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\x9F\xD1\x80\xD0\xB8"},  // valid UTF-8 stays UTF-8
    };
    // Without the code page in the message the two 1252 cases could not be told from the others at
    // a glance; the texts in the failure tell them from each other.
    for (const auto& c : cases)
        EXPECT_EQ(WavTags(Wav(Info({{"INAM", c.bytes}})), c.codePage)->title, c.expected) << c.codePage;
}

TEST(SourceTags, AiffTextChunksAndItsId3Chunk) {
    // Several ANNO chunks are joined in their order, as repeated Vorbis comments are. The AIFC
    // case is laid out by hand because Aiff writes only "AIFF": its size of 16 is the 4 letters of
    // the form type and a NAME chunk of 8 + 4. It also has no COMM or SSND chunk, so a tag must
    // not depend on them.
    const Case cases[] = {
        {"NAME, AUTH, ANNO, (c)",
         Aiff(FormChunk("NAME", "Song") + FormChunk("AUTH", "Band") + FormChunk("ANNO", "one") +
              FormChunk("ANNO", "two") + FormChunk("(c) ", "2001 Label")),
         "title=Song | artist=Band | comment=one; two | copyright=2001 Label"},
        {"odd lengths padded", Aiff(FormChunk("NAME", "odd") + FormChunk("AUTH", "x")), "title=odd | artist=x"},
        {"the ID3 chunk wins, the text chunks fill in",
         Aiff(FormChunk("NAME", "short") + FormChunk("AUTH", "Band") +
              FormChunk("ID3 ", Id3v2(3, TextFrame(3, "TIT2", '\0', "Full title") + TextFrame(3, "TRCK", '\0', "2/9")))),
         "title=Full title | artist=Band | track=2/9"},
        {"AIFC", "FORM" + Big(4 + 12, 4) + "AIFC" + FormChunk("NAME", "Song"), "title=Song"},
        {"no tags", Aiff(""), "(no tags)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fields(AiffTags(c.bytes)), c.fields) << c.what;
}

// ---- Every script through every text path ----------------------------------------------------------

TEST(SourceTags, TextsInAnyScriptComeThroughEveryFormat) {
    // Two, three and four bytes to a character in UTF-8 besides plain ASCII. The emoji becomes two
    // units in UTF-16, which a reader must put back together into one character.
    const std::string texts[] = {
        "Caf\xC3\xA9 No\xC3\xABl",                                             // "Café Noël"
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80",  // "Привет, мир"
        "\xE5\xA4\x9C\xE6\x98\x8E\xE3\x81\x91\xE3\x81\xAE\xE6\xAD\x8C",       // "夜明けの歌"
        "Party \xF0\x9F\x8E\x89 time",                                          // an emoji, beyond 16 bits
    };
    // The same title goes through each container and each UTF-16 byte order, so a text path that
    // handles only one script fails with the format's name.
    for (const std::string& text : texts) {
        const struct {
            const char* how;
            std::optional<SourceTags> tags;
        } cases[] = {
            {"FLAC", FlacTags(FlacWithComments({"TITLE=" + text}))},
            {"Ogg Opus", OggTags(Joined(OggPages({OpusHead(), OpusTags({"TITLE=" + text})}, 4096)))},
            {"ID3v2.3 UTF-16", Mp3Tags(Mp3(Id3v2(3, TextFrame(3, "TIT2", '\x01', Utf16(text, false, true)))))},
            {"ID3v2.3 UTF-16 without a mark", Mp3Tags(Mp3(Id3v2(3, TextFrame(3, "TIT2", '\x01', Utf16(text, false, false)))))},
            {"ID3v2.2 UTF-16 big-endian", Mp3Tags(Mp3(Id3v2(2, TextFrame(2, "TT2", '\x01', Utf16(text, true, true)))))},
            {"ID3v2.4 UTF-16BE", Mp3Tags(Mp3(Id3v2(4, TextFrame(4, "TIT2", '\x02', Utf16(text, true, false)))))},
            {"ID3v2.4 UTF-8", Mp3Tags(Mp3(Id3v2(4, TextFrame(4, "TIT2", '\x03', text))))},
            {"WAV INFO", WavTags(Wav(Info({{"INAM", text}})))},
            {"AIFF NAME", AiffTags(Aiff(FormChunk("NAME", text)))},
        };
        for (const auto& c : cases) {
            // Stops at the first format that gives no tags, since the next line reads the title
            // out of them.
            ASSERT_TRUE(c.tags) << c.how << ": " << text;
            EXPECT_EQ(c.tags->title, text) << c.how;
        }
    }
}

// ---- Genres ----------------------------------------------------------------------------------------

TEST(SourceTags, GenreTextsFindTheirPlaceInTheGenreList) {
    // A number in brackets wins over the text after it, so "(17)Pop" is 17, but one out of range
    // gives way: "(999)Pop" is 13. 147 is the last number accepted and 148 gives none. Of several
    // names the first one known counts, so "Unknown; Pop" is 13.
    const struct {
        const char* text;
        int number;  // the genre's number; -1 for none
    } cases[] = {
        {"Rock", 17},      {"rOCK", 17},   {"  Jazz ", 8},   {"hip-hop", 7},      {"(17)", 17},
        {"17", 17},        {"0", 0},        {"(147)", 147},   {"(17)Pop", 17},     {"(999)Pop", 13},
        {"((Rock)", -1},   {"Rock; Pop", 17}, {"Unknown; Pop", 13}, {"148", -1},    {"(148)", -1},
        {"", -1},          {"Polka Punk", -1}, {"1234", -1},   {"Rock & Roll", 78},
    };
    for (const auto& c : cases) {
        // The result is an index into the sorted list and not the genre's number; the two agree
        // only by chance.
        const std::optional<int32_t> position = GenreIndexOf(c.text);
        if (c.number < 0) {
            EXPECT_FALSE(position) << c.text;
        } else {
            // Must hold before the position is read below.
            ASSERT_TRUE(position) << c.text;
            // A position in the genre box's list, which the tag writer turns into the genre's number.
            EXPECT_EQ(GenreByte(*position), c.number) << c.text;
            // The number and the name are checked separately: the sorted list at this position and
            // the numbered list at the genre's number must hold the same name.
            EXPECT_EQ(SortedGenreNames()[static_cast<std::size_t>(*position)], GenreNamesByNumber()[static_cast<std::size_t>(c.number)]);
        }
    }
}

// ---- What is refused ------------------------------------------------------------------------------

TEST(SourceTags, BrokenOrCutShortBytesAreRefusedCleanly) {
    // The cut of twelve bytes further down takes the eight of audio and the last four of the
    // comment block.
    const std::string flac = FlacWithComments({"TITLE=t"});
    const std::string tag = Id3v2(3, TextFrame(3, "TIT2", '\0', "Title") + TextFrame(3, "TPE1", '\0', "Artist"));
    std::string hugeId3 = Id3v2(3, TextFrame(3, "TIT2", '\0', "t"));
    // The tag's size lies at offset 6, after "ID3", the version, the revision and the flags. The
    // frame that is really there must still be read.
    hugeId3.replace(6, 4, "\x7F\x7F\x7F\x7F");  // 256 MB promised, a few bytes there
    std::string hugeFrame = Id3v2(3, TextFrame(3, "TIT2", '\0', "t") + TextFrame(3, "TPE1", '\0', "a"));
    // Ten bytes of tag header, twelve of the first frame (a header of ten, the encoding and one
    // letter) and the four letters of the second frame's id come before this size.
    hugeFrame.replace(10 + 12 + 4, 4, "\xFF\xFF\xFF\xF0");  // the second frame's size
    std::string manyComments = VorbisComment({"TITLE=t"});
    // Offset 10 holds the count of comments. A reader that sets aside room for the number promised
    // would run out of memory here; the one comment present must still come through.
    manyComments.replace(10, 4, "\xFF\xFF\xFF\xFF");  // four billion comments promised
    std::string longComment = VorbisComment({"TITLE=t", "ARTIST=a"});
    // 14 bytes to the first comment, 4 for its length and 7 for "TITLE=t" make 25. The length
    // reads 0x7FFFFFF0, near the top of a signed 32-bit number, so adding an offset to it may
    // overflow one.
    longComment.replace(25, 4, "\xF0\xFF\xFF\x7F");  // the second comment's length
    std::string hugeChunk = Wav(RiffChunk("junk", "x") + Info({{"INAM", "t"}}));
    // The junk chunk starts at 36 and its size four bytes later. INFO comes after it and so cannot
    // be reached, as the chunk claims all the rest of the file.
    hugeChunk.replace(40, 4, "\xFF\xFF\xFF\xFF");  // the junk chunk's size
    const std::string opus = Joined(OggPages({OpusHead(), OpusTags({"TITLE=t"})}, 4096));

    // What was read whole before the damage counts, and a text cut in the middle does not. The cut
    // picture keeps 42 of its 44 bytes, one of the image's three. In 2.2 the flag 0x40 means
    // compression, where 2.3 and 2.4 use it for the extended header, so there the whole tag is
    // refused.
    const struct {
        const char* what;
        std::string bytes;
        std::string fields;  // of the reader of its format
    } cases[] = {
        {"an empty file", "", "(no tags)"},
        {"ID3v2 cut in its header", tag.substr(0, 7), "(no tags)"},
        {"ID3v2 cut in its second frame: the first counts", tag.substr(0, tag.size() - 3), "title=Title"},
        {"ID3v2 promising 256 MB", hugeId3, "title=t"},
        {"an ID3v2 frame promising 4 GB", hugeFrame, "title=t"},
        {"ID3v2 of version 5", "ID3\x05" + tag.substr(4), "(no tags)"},
        {"ID3v2 with a size byte over 127", std::string("ID3\x03\x00\x00\x00\x00\x80\x00", 10) + tag.substr(10), "(no tags)"},
        {"2.2 compressed", Id3v2(2, TextFrame(2, "TT2", '\0', "t"), 0x40), "(no tags)"},
        {"an extended header larger than the tag", Id3v2(3, Big(1000, 4) + TextFrame(3, "TIT2", '\0', "t"), 0x40), "(no tags)"},
        {"FLAC cut in its comment block", flac.substr(0, flac.size() - 12), "(no tags)"},
        {"FLAC's comments promising four billion", Flac({{4, manyComments}}), "title=t"},
        {"FLAC's comment promising 2 GB: those before count", Flac({{4, longComment}}), "title=t"},
        {"a picture whose image goes past its block",
         Flac({{6, PictureBlock(3, "image/png", "", "png").substr(0, 42)}}), "(no tags)"},
        {"a picture of a type past 20", Flac({{6, PictureBlock(21, "image/png", "", "png")}}), "(no tags)"},
        {"Ogg cut in its comment packet", opus.substr(0, opus.size() - 3), "(no tags)"},
        {"Ogg whose first page begins no stream", opus.substr(0, 5) + '\0' + opus.substr(6), "(no tags)"},
        {"Ogg FLAC", Joined(OggPages({"\x7F" "FLAC", VorbisComment({"TITLE=t"})}, 4096)), "(no tags)"},
        {"Ogg with a broken base64 picture", OggVorbis({"TITLE=t", "METADATA_BLOCK_PICTURE=ab!d"}), "title=t"},
        {"WAV with a chunk promising 4 GB before its INFO", hugeChunk, "(no tags)"},
        {"WAV cut in its INFO", Wav(Info({{"INAM", "t"}})).substr(0, 50), "(no tags)"},
        {"AIFF cut in its text chunk", Aiff(FormChunk("NAME", "Song")).substr(0, 12 + 26 + 8 + 2), "(no tags)"},
    };
    for (const auto& c : cases) {
        const std::string& b = c.bytes;
        // The first four bytes choose the reader. Whatever matches none of them, the empty file
        // and the ID3v2 tags included, goes to the MP3 reader.
        const std::string fields = b.starts_with("fLaC")  ? Fields(FlacTags(b))
                                   : b.starts_with("OggS") ? Fields(OggTags(b))
                                   : b.starts_with("RIFF") ? Fields(WavTags(b))
                                   : b.starts_with("FORM") ? Fields(AiffTags(b))
                                                           : Fields(Mp3Tags(b));
        EXPECT_EQ(fields, c.fields) << c.what;
    }
    // Bytes of one format are no tags of another.
    for (const std::string& other : {flac, opus, Wav(Info({{"INAM", "t"}})), Aiff(FormChunk("NAME", "t"))}) {
        // The five results are counted, so a file that two readers accept fails as surely as one
        // that none does.
        const int found = FlacTags(other).has_value() + OggTags(other).has_value() + WavTags(other).has_value() +
                          AiffTags(other).has_value() + Mp3Tags(other).has_value();
        EXPECT_EQ(found, 1) << other.substr(0, 4);
    }
}

}  // namespace
