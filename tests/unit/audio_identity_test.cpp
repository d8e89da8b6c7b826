// The audio identity over files built byte by byte as their formats lay them
// out: the same after the tags change, another when a byte of the audio does.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "queue/audio_identity.h"

namespace {

std::optional<std::string> Identity(const std::string& bytes) {
    return AudioIdentity(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size()));
}

// Keeps the low bytes of the value, highest first, and drops what lies above them: Big(301, 2)
// gives 01 2D. A width over 8 would shift by 64 bits or more, which C++ leaves undefined.
std::string Big(uint64_t value, int width) {
    std::string bytes;
    for (int i = width - 1; i >= 0; --i) bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

std::string Little(uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// Bytes that stand for audio: distinct, so that any one changed is seen.
std::string Audio(std::size_t count, char seed = 1) {
    std::string bytes;
    // The step of 7 shares no factor with 256, so the cast to one byte runs through all 256 values
    // before it repeats: seed 1 gives 1, 8, 15 and is back at 1 at index 256.
    for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(seed + i * 7);
    return bytes;
}

std::string Id3v2(const std::string& text) {
    // The one frame takes 4 bytes of name, 4 of length, 2 of flags and 1 for the text encoding
    // before its text, so "Title" makes a body of 16. The tag's own 10 header bytes are not
    // counted.
    const auto body = static_cast<uint32_t>(text.size() + 11);
    std::string tag = std::string("ID3\x03\x00\x00", 6);
    // ID3v2 stores the tag length with 7 bits to a byte and the top bit clear. A text of 600 gives
    // 611, written 00 00 04 63; plain big-endian bytes would be read as another length.
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((body >> shift) & 0x7F);
    tag += "TIT2" + Big(text.size() + 1, 4) + std::string(2, '\0') + '\0' + text;
    return tag;
}

std::string Id3v1(const std::string& title) {
    std::string tag = "TAG" + title;
    // The tag has a fixed length: a short title is filled up with zeros, and a title of 600
    // characters is cut to the 125 that fit behind "TAG".
    tag.resize(128, '\0');
    return tag;
}

std::string ApeTag(const std::string& value) {
    const std::string item = Little(value.size(), 4) + Little(0, 4) + "Title" + '\0' + value;
    // The stored size counts the items and the 32-byte footer but not the header. "Title" makes an
    // item of 19 bytes and a size of 51, while the whole tag takes 83.
    const auto size = static_cast<uint32_t>(item.size() + 32);
    const std::string common = Little(2000, 4) + Little(size, 4) + Little(1, 4);
    return "APETAGEX" + common + Little(0xA0000000u, 4) + std::string(8, '\0') + item +
           "APETAGEX" + common + Little(0x80000000u, 4) + std::string(8, '\0');
}

// A format's file with its tags (`tags` text) and its audio (`audio` bytes).
struct Format {
    const char* name;
    // The prefix that the identity must start with, which also shows that the file was recognised
    // as the intended kind and not hashed in some other way.
    const char* kind;
    std::function<std::string(const std::string& tags, const std::string& audio)> build;
};

std::string FlacFile(const std::string& tags, const std::string& audio, const std::string& md5) {
    // The fields add up to 18 bytes, so the MD5 must be exactly 16 long to fill the 34 (0x22) that
    // the block header below announces.
    std::string info = Big(4096, 2) + Big(4096, 2) + Big(0, 3) + Big(0, 3) + Big(0x0AC442F0, 4) + Big(1000, 4) + md5;
    const std::string comment = Little(4, 4) + "test" + Little(1, 4) + Little(tags.size() + 6, 4) + "TITLE=" + tags;
    return "fLaC" + Big(0x00000022, 4) + info + Big(0x84000000u | comment.size(), 4) + comment + audio;
}

std::string WavFile(const std::string& tags, const std::string& audio) {
    const std::string fmt = "fmt " + Little(16, 4) + Little(1, 2) + Little(2, 2) + Little(44100, 4) +
                            Little(176400, 4) + Little(4, 2) + Little(16, 2);
    std::string info = "INFO" + std::string("INAM") + Little(tags.size() + 1, 4) + tags + '\0';
    if (info.size() % 2) info += '\0';
    const std::string list = "LIST" + Little(info.size(), 4) + info;
    std::string body = "WAVE" + fmt + list + "data" + Little(audio.size(), 4) + audio;
    // An odd chunk is followed by a zero that its own length leaves out but the RIFF length
    // counts. With 301 bytes of audio, "data" still says 301.
    if (audio.size() % 2) body += '\0';
    return "RIFF" + Little(body.size(), 4) + body;
}

std::string AiffFile(const std::string& tags, const std::string& audio) {
    const std::string comm = "COMM" + Big(18, 4) + Big(2, 2) + Big(audio.size() / 4, 4) + Big(16, 2) +
                             "\x40\x0e\xac\x44" + std::string(6, '\0');
    std::string name = tags;
    if (name.size() % 2) name += '\0';
    // The chunk length includes the two 4-byte fields, offset and block size, that stand before
    // the samples, hence the 8 added here.
    const std::string ssnd = "SSND" + Big(audio.size() + 8, 4) + std::string(8, '\0') + audio;
    std::string body = "AIFF" + comm + "NAME" + Big(tags.size(), 4) + name + ssnd;
    if (audio.size() % 2) body += '\0';
    return "FORM" + Big(body.size(), 4) + body;
}

std::string Mp3File(const std::string& tags, const std::string& audio) {
    return Id3v2(tags) + "\xff\xfb\x90\x40" + audio + ApeTag(tags) + Id3v1(tags);
}

// One Ogg page holding whole packets (the CRC is not checked by the identity).
std::string OggPage(const std::vector<std::string>& packets, uint32_t sequence, int type = 0) {
    std::string laces;
    std::string body;
    for (const std::string& packet : packets) {
        std::size_t left = packet.size();
        for (; left >= 255; left -= 255) laces += '\xff';
        // A lace below 255 ends a packet, so this last one is written even when it is 0: 301 bytes
        // give 255 and 46, and 255 bytes give 255 and 0.
        laces += static_cast<char>(left);
        body += packet;
    }
    return "OggS" + std::string(1, '\0') + static_cast<char>(type) + Little(0, 8) + Little(7, 4) +
           Little(sequence, 4) + Little(0, 4) + static_cast<char>(laces.size()) + laces + body;
}

// Comment and setup share a page, so a longer comment moves the setup packet within it. The
// identity has to tell packets apart by their laces; leaving out the whole page would lose the
// setup too.
std::string VorbisFile(const std::string& tags, const std::string& audio) {
    const std::string id = "\x01vorbis" + Little(0, 4) + '\x02' + Little(44100, 4) + std::string(13, '\0');
    const std::string comment = "\x03vorbis" + Little(4, 4) + "test" + Little(1, 4) + Little(tags.size() + 6, 4) +
                                "TITLE=" + tags + '\x01';
    const std::string setup = "\x05vorbis" + Audio(40, 9);
    return OggPage({id}, 0, 2) + OggPage({comment, setup}, 1) + OggPage({audio.substr(0, 20)}, 2) +
           OggPage({audio.substr(20)}, 3, 4);
}

std::string OpusFile(const std::string& tags, const std::string& audio) {
    const std::string head = "OpusHead\x01\x02\x38\x01" + Little(48000, 4) + std::string(3, '\0');
    const std::string comment = "OpusTags" + Little(4, 4) + "test" + Little(1, 4) + Little(tags.size() + 6, 4) +
                                "TITLE=" + tags;
    return OggPage({head}, 0, 2) + OggPage({comment}, 1) + OggPage({audio}, 2, 4);
}

// Ogg FLAC: the first packet names one header packet after it (the comment block).
std::string OggFlacFile(const std::string& tags, const std::string& audio) {
    const std::string info = Big(4096, 2) + Big(4096, 2) + Big(0, 6) + Big(0x0AC442F0, 4) + Big(1000, 4) +
                             std::string(16, '\0');
    // The literal is split because the F of "FLAC" is a hex digit and would be drawn into the \x7f
    // escape. The length 7 is given because the last byte is a zero, at which a plain C string
    // would end.
    const std::string first = std::string("\x7f" "FLAC\x01\x00", 7) + Big(1, 2) + "fLaC" + Big(0x00000022, 4) + info;
    const std::string comment = Little(4, 4) + "test" + Little(1, 4) + Little(tags.size() + 6, 4) + "TITLE=" + tags;
    return OggPage({first}, 0, 2) + OggPage({Big(0x84000000u | comment.size(), 4) + comment}, 1) +
           OggPage({audio}, 2, 4);
}

std::string Box(const std::string& type, const std::string& body) { return Big(body.size() + 8, 4) + type + body; }

// The movie box with the title stands before the audio, so longer tags move the "mdat" box further
// into the file. An identity that depended on file offsets would change with them.
std::string M4aFile(const std::string& tags, const std::string& audio) {
    const std::string ilst = Box("ilst", Box("\xa9nam", Box("data", Big(1, 4) + Big(0, 4) + tags)));
    const std::string moov = Box("moov", Box("mvhd", std::string(100, '\0')) +
                                             Box("udta", Box("meta", Big(0, 4) + ilst)));
    return Box("ftyp", "M4A " + Big(0, 4) + "M4A mp42") + moov + Box("mdat", audio);
}

// Everything before the tags depends on the magic and the audio alone, so two files with different
// tags agree up to the point where the APE tag begins.
std::string ApeFamilyFile(const std::string& magic, const std::string& tags, const std::string& audio) {
    return magic + Audio(24, 3) + audio + ApeTag(tags) + Id3v1(tags);
}

const Format kFormats[] = {
    {"FLAC without an MD5", "flac-h128:",
     [](const std::string& tags, const std::string& audio) { return FlacFile(tags, audio, std::string(16, '\0')); }},
    {"FLAC with an ID3v2 tag before it", "flac-h128:",
     [](const std::string& tags, const std::string& audio) {
         return Id3v2(tags) + FlacFile(tags, audio, std::string(16, '\0'));
     }},
    {"WAV", "data-h128:", WavFile},
    {"WAV with its tags after the samples", "data-h128:",
     [](const std::string& tags, const std::string& audio) {
         std::string file = WavFile("", audio);
         const std::string list = "LIST" + Little(tags.size() + 4, 4) + "INFO" + tags;
         return file + list;
     }},
    {"AIFF", "data-h128:", AiffFile},
    {"MP3", "mp3-h128:", Mp3File},
    {"Ogg Vorbis", "ogg-h128:", VorbisFile},
    {"Opus", "ogg-h128:", OpusFile},
    {"Ogg FLAC", "ogg-h128:", OggFlacFile},
    {"M4A", "mp4-h128:", M4aFile},
    {"WavPack", "file-h128:", [](const std::string& t, const std::string& a) { return ApeFamilyFile("wvpk", t, a); }},
    {"Monkey's Audio", "file-h128:", [](const std::string& t, const std::string& a) { return ApeFamilyFile("MAC ", t, a); }},
    {"TTA", "file-h128:", [](const std::string& t, const std::string& a) { return ApeFamilyFile("TTA1", t, a); }},
    {"Musepack", "file-h128:", [](const std::string& t, const std::string& a) { return ApeFamilyFile("MPCK", t, a); }},
};

TEST(AudioIdentity, StaysWhenOnlyTheTagsChange) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::string audio = Audio(301);
        const std::optional<std::string> before = Identity(format.build("Title", audio));
        // Without this stop, two refused files would compare as equal empty optionals and the
        // checks below would pass with no identity at all.
        ASSERT_TRUE(before);
        EXPECT_EQ(before->rfind(format.kind, 0), 0u) << *before;
        // Longer tags (and, in Ogg, a comment long enough for more lace values).
        EXPECT_EQ(Identity(format.build("Another, longer title", audio)), before);
        // In the Opus file this makes a comment packet of 630 bytes with the laces 255, 255 and
        // 120, where "Title" makes 35 bytes and a single lace.
        EXPECT_EQ(Identity(format.build(std::string(600, 'x'), audio)), before);
    }
}

TEST(AudioIdentity, ChangesWithAByteOfTheAudio) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::string audio = Audio(301);
        const std::optional<std::string> before = Identity(format.build("Title", audio));
        ASSERT_TRUE(before);
        for (std::size_t at : {std::size_t{0}, std::size_t{150}, std::size_t{300}}) {
            std::string changed = audio;
            changed[at] = static_cast<char>(changed[at] ^ 0x01);
            EXPECT_NE(Identity(format.build("Title", changed)), before) << "byte " << at;
        }
        // For WAV and AIFF the added zero looks just like the pad byte behind the 301 bytes. The
        // two files differ only in their length fields, so the identity must go by the chunk's
        // length.
        EXPECT_NE(Identity(format.build("Title", audio + '\0')), before) << "one byte more";
    }
}

TEST(AudioIdentity, FlacTrustsItsMd5) {
    const std::string md5 = "\x01\x23\x45\x67\x89\xab\xcd\xef\x01\x23\x45\x67\x89\xab\xcd\xef";
    const std::optional<std::string> identity = Identity(FlacFile("Title", Audio(100), md5));
    EXPECT_EQ(identity, "flac-md5:0123456789abcdef0123456789abcdef");
    // Tags, audio bytes and audio length all differ here and the identity stays, so with an MD5
    // present the samples play no part in it.
    EXPECT_EQ(Identity(Id3v2("Tag") + FlacFile("Another", Audio(120, 5), md5)), identity);
    std::string other = md5;
    other[15] = '\xee';
    EXPECT_NE(Identity(FlacFile("Title", Audio(100), other)), identity);
}

TEST(AudioIdentity, OggCommentOverMorePagesKeepsTheIdentity) {
    const std::string audio = Audio(301);
    const std::optional<std::string> before = Identity(OpusFile("Title", audio));
    // The same stream with its comment on two pages: every later page's number shifts.
    const std::string head = "OpusHead\x01\x02\x38\x01" + Little(48000, 4) + std::string(3, '\0');
    // The length 2006 is "TITLE=" with its 2000 characters. The whole packet takes 2030 bytes:
    // 1020 go on the first page and 1010 on the next, with the laces 255, 255, 255 and 245.
    const std::string comment = "OpusTags" + Little(4, 4) + "test" + Little(1, 4) + Little(2006, 4) + "TITLE=" +
                                std::string(2000, 'y');
    std::string split;
    split += OggPage({head}, 0, 2);
    // Its first 255 * 4 bytes on a page of four full laces (a packet left unfinished).
    const std::string firstPart = comment.substr(0, 255 * 4);
    // This page is put together by hand because OggPage closes each packet with a lace below 255,
    // and here the packet must run on. The next page therefore has type 1, a continued packet.
    split += "OggS" + std::string(1, '\0') + '\0' + Little(0, 8) + Little(7, 4) + Little(1, 4) + Little(0, 4) +
             '\x04' + std::string(4, '\xff') + firstPart;
    split += OggPage({comment.substr(255 * 4)}, 2, 1);
    split += OggPage({audio}, 3, 4);
    EXPECT_EQ(Identity(split), before);
}

TEST(AudioIdentity, RefusesBytesOfNoKnownFormat) {
    // The lengths are given where a literal holds zeros, which would otherwise cut it short. Among
    // the cases are a FLAC whose first block is not the stream info, a tag with nothing behind it
    // and an M4A without an "mdat" box.
    for (const std::string& bytes : {std::string(), std::string("RIFF"), std::string("RIFF\x10\0\0\0AVI ", 12),
                                     std::string("fLaC"), std::string("fLaC\x84\0\0\x22", 8),
                                     std::string("OggS") + std::string(40, '\0'), Id3v2("only a tag"),
                                     Box("ftyp", "M4A ") + Box("moov", ""), std::string(500, 'x')}) {
        EXPECT_EQ(Identity(bytes), std::nullopt) << bytes.size() << " bytes";
    }
    // An Ogg stream of its headers alone.
    const std::string head = "OpusHead\x01\x02\x38\x01" + Little(48000, 4) + std::string(3, '\0');
    // The comment packet is complete and its page is marked as the last, so the headers parse to
    // their end and the refusal comes from the lack of any audio packet.
    EXPECT_EQ(Identity(OggPage({head}, 0, 2) + OggPage({"OpusTags" + Little(0, 8)}, 1, 4)), std::nullopt);
}

TEST(AudioIdentity, RefusesWhatCannotBeRead) {
    const std::string file = WavFile("Title", Audio(301));
    const ByteReader failing = [](int64_t, uint8_t*, std::size_t) -> std::optional<std::size_t> { return std::nullopt; };
    // The file and its size are those of a good WAV, so the failing reads alone must lead to the
    // refusal.
    EXPECT_EQ(AudioIdentity(failing, static_cast<int64_t>(file.size())), std::nullopt);
}

}  // namespace
