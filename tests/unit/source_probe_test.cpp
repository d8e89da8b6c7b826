// The probes of compressed sources, over bytes laid out as the formats'
// specifications lay them out: what each header says, the lengths, and what
// is refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "queue/source_probe.h"

namespace {

// Writes value at offset at, most significant byte first if big is set, else least significant
// first. The string grows only when the field reaches past its end, with zeros in any gap, so the
// same call appends a field or overwrites one inside finished bytes. Put(bytes, 5, 34, 3, true)
// gives 00 00 22.
void Put(std::string& bytes, std::size_t at, uint64_t value, int width, bool big) {
    if (bytes.size() < at + static_cast<std::size_t>(width)) bytes.resize(at + static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) {
        // A shift by 64 or more would be undefined in C++, so those bytes are set to 0 outright;
        // the 16-byte MD5 field starts at a shift of 120.
        const int shift = 8 * (big ? width - 1 - i : i);  // fields wider than 8 bytes are zero above
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(shift < 64 ? value >> shift : 0);
    }
}

std::optional<SourceFacts> Flac(const std::string& bytes) { return ProbeFlac(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size())); }
std::optional<SourceFacts> Ogg(const std::string& bytes) { return ProbeOgg(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size())); }
std::optional<SourceFacts> Mp3(const std::string& bytes) { return ProbeMp3(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size())); }

// An ID3v2.3 tag with a body of `body` bytes.
std::string Id3v2(uint32_t body) {
    // The header takes 10 bytes and counts only the body, in four groups of 7 bits: 3000 becomes
    // 00 00 17 38. Zero bytes are appended singly, since a string built from a literal would end
    // at its first one.
    std::string tag = "ID3\x03";
    tag += '\0';
    tag += '\0';
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((body >> shift) & 0x7F);
    return tag + std::string(body, '\0');
}

// "fLaC" and a STREAMINFO block.
std::string FlacStream(uint32_t rate, int channels, int bits, uint64_t frames, int blockType = 0) {
    // 42 bytes in all: the marker, a 4-byte block header and the 34 bytes it announces. The
    // offsets below count from the start of this string, so a tag or an Ogg header can be put in
    // front only afterwards.
    std::string bytes = "fLaC";
    bytes += static_cast<char>(0x80 | blockType);  // the last metadata block
    Put(bytes, 5, 34, 3, true);
    Put(bytes, 8, 4096, 2, true);
    Put(bytes, 10, 4096, 2, true);
    // 20 bits rate, 3 bits channels - 1, 5 bits bits - 1, 36 bits frames.
    const uint64_t packed = (uint64_t{rate} << 44) | (uint64_t(channels - 1) << 41) | (uint64_t(bits - 1) << 36) | frames;
    // Rate 44100, 2 channels, 16 bits and 1000 frames pack into 0A C4 42 F0 00 00 03 E8. A frame
    // count of 2^36 or more would run into the bits field. Growing the string also leaves the
    // frame sizes at 12 to 17 zero, which means unknown.
    Put(bytes, 18, packed, 8, true);
    Put(bytes, 26, 0, 16, true);  // MD5
    return bytes;
}

// A length of 0 is accepted and passed on as 0, so users of the facts must take it as not known.
// The 36-bit case sets every length bit, which would spoil the bit depth if the fields were split
// one bit off.
TEST(SourceProbe, FlacStreamInfoGivesRateChannelsBitsAndLength) {
    const struct {
        const char* name;
        std::string bytes;
        int32_t rate, channels, bits;
        uint64_t frames;
    } cases[] = {
        {"CD", FlacStream(44100, 2, 16, 44100 * 30), 44100, 2, 16, 44100 * 30},
        {"24-bit 96 kHz", FlacStream(96000, 2, 24, 96000 * 600), 96000, 2, 24, 96000 * 600},
        {"192 kHz six channels", FlacStream(192000, 6, 24, 1), 192000, 6, 24, 1},
        {"no length in STREAMINFO", FlacStream(48000, 1, 16, 0), 48000, 1, 16, 0},
        {"36-bit length", FlacStream(44100, 2, 16, (uint64_t{1} << 36) - 1), 44100, 2, 16, (uint64_t{1} << 36) - 1},
        {"after an ID3v2 tag", Id3v2(3000) + FlacStream(44100, 2, 16, 1000), 44100, 2, 16, 1000},
    };
    for (const auto& c : cases) {
        const std::optional<SourceFacts> facts = Flac(c.bytes);
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->format, SourceFormat::Flac) << c.name;
        EXPECT_EQ(facts->rate, c.rate) << c.name;
        EXPECT_EQ(facts->channels, c.channels) << c.name;
        EXPECT_EQ(facts->bits, c.bits) << c.name;
        EXPECT_EQ(facts->frames, c.frames) << c.name;
    }
}

TEST(SourceProbe, FlacWithoutAValidStreamInfoIsRefused) {
    std::string zeroRate = FlacStream(0, 2, 16, 100);
    std::string smallBlocks = FlacStream(44100, 2, 16, 100);
    // Offset 8 holds the smallest block size, which FLAC requires to be at least 16; the 8 written
    // here makes an otherwise whole header invalid.
    Put(smallBlocks, 8, 8, 2, true);
    const std::string cases[] = {
        "",
        "fLaC",
        FlacStream(44100, 2, 16, 100).substr(0, 30),   // cut inside STREAMINFO
        FlacStream(44100, 2, 16, 100, 4),               // the first block is a comment
        "RIFF" + FlacStream(44100, 2, 16, 100).substr(4),
        zeroRate,
        smallBlocks,
        std::string("This is a text file, not FLAC at all."),
    };
    for (const std::string& bytes : cases) EXPECT_FALSE(Flac(bytes)) << bytes.size();
}

TEST(SourceProbe, OggChecksumIsTheFormatsOwn) {
    // CRC-32 with the polynomial 0x04C11DB7, no reflection, no final XOR: "123456789" gives 0x89A1897F.
    const std::string check = "123456789";
    EXPECT_EQ(OggCrc(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x89A1897Fu);
}

// An Ogg page of one packet, its checksum filled in.
std::string OggPage(const std::string& packet, uint64_t granule, uint32_t serial, uint8_t type) {
    // 27 bytes precede the lacing values: type flags at 5, granule at 6, serial at 14, sequence
    // number at 18, checksum at 22 and the number of lacing values at 26. In type, 2 marks a
    // stream's first page and 4 its last. Each page built here has sequence number 0.
    std::string page = "OggS";
    page += '\0';
    page += static_cast<char>(type);
    Put(page, 6, granule, 8, false);
    Put(page, 14, serial, 4, false);
    Put(page, 18, 0, 4, false);
    Put(page, 22, 0, 4, false);
    std::string lacing;
    std::size_t left = packet.size();
    // A lacing value of 255 says that the packet goes on, a smaller one ends it: 3000 bytes give
    // eleven times 255 and then 195. A multiple of 255 needs a closing 0 and an empty packet is a
    // single 0, hence the exit only after the append.
    do {
        const std::size_t piece = std::min<std::size_t>(left, 255);
        lacing += static_cast<char>(piece);
        left -= piece;
        if (piece < 255) break;
    } while (true);
    // The count has one byte, so a packet may be at most 254 * 255 + 254 = 65024 bytes long.
    page += static_cast<char>(lacing.size());
    page += lacing + packet;
    // The checksum covers the whole page with its own field as zero, so it is computed last, over
    // the zeros put at 22 above. Changing a byte after this breaks the page.
    Put(page, 22, OggCrc(reinterpret_cast<const uint8_t*>(page.data()), page.size()), 4, false);
    return page;
}

std::string VorbisId(int channels, uint32_t rate) {
    // Channels land at 11 and the rate at 12, after the 7-byte type and name and a version of 0.
    // The bitrates at 16 stay 0, and two bytes for block sizes and framing end the packet.
    std::string packet = "\x01vorbis";
    Put(packet, 7, 0, 4, false);
    packet += static_cast<char>(channels);
    Put(packet, 12, rate, 4, false);
    Put(packet, 16, 0, 12, false);
    packet += "\xB8\x01";
    return packet;
}

std::string OpusHead(int channels, uint16_t preSkip) {
    // 19 bytes, with the output gain at 16 and the mapping family at 18. The family 0 written here
    // covers mono and stereo only, so heads with more channels overwrite that byte.
    std::string packet = "OpusHead\x01";
    packet += static_cast<char>(channels);
    Put(packet, 10, preSkip, 2, false);
    Put(packet, 12, 44100, 4, false);
    Put(packet, 16, 0, 3, false);
    return packet;
}

TEST(SourceProbe, OggVorbisAndOpusGiveTheirHeadersAndTheLastGranule) {
    const uint32_t serial = 0x1234;
    const std::string audio(3000, 'a');
    const std::string vorbis = OggPage(VorbisId(2, 44100), 0, serial, 2) + OggPage(audio, 44100, serial, 0) +
                               OggPage(audio, 441000, serial, 4);
    const std::optional<SourceFacts> v = Ogg(vorbis);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->format, SourceFormat::Vorbis);
    EXPECT_EQ(v->rate, 44100);
    EXPECT_EQ(v->channels, 2);
    EXPECT_EQ(v->bits, 16);
    EXPECT_EQ(v->frames, 441000u);

    // Opus: 48 kHz whatever the input rate said; the pre-skip is not audio.
    const std::string opus = OggPage(OpusHead(1, 312), 0, serial, 2) + OggPage(audio, 48312, serial, 4);
    const std::optional<SourceFacts> o = Ogg(opus);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->format, SourceFormat::Opus);
    EXPECT_EQ(o->rate, 48000);
    EXPECT_EQ(o->channels, 1);
    EXPECT_EQ(o->frames, 48000u);

    // A last page with a broken checksum, or of another stream, does not count: the page before it does.
    std::string broken = OggPage(audio, 999999, serial, 4);
    // Byte 100 lies in the packet, past 27 header bytes and 12 lacing values, so only the checksum
    // shows the damage. A probe that did not compare it would report 999999.
    broken[100] ^= 1;
    EXPECT_EQ(Ogg(vorbis.substr(0, vorbis.size() - OggPage(audio, 441000, serial, 4).size()) + broken)->frames, 44100u);
    EXPECT_EQ(Ogg(vorbis + OggPage(audio, 5, serial + 1, 4))->frames, 441000u);
    // Only the headers: no length.
    EXPECT_EQ(Ogg(OggPage(VorbisId(2, 44100), 0, serial, 2))->frames, 0u);
}

TEST(SourceProbe, OggThatIsNeitherVorbisNorOpusIsRefused) {
    // The literal is split because F is a hex digit and would be read into the escape before it.
    // The pages built in this test have matching checksums, so each is refused for its content: no
    // header behind the mark, no first-page flag, no channels, no rate, or a head cut at 12 bytes.
    const std::string flacInOgg = OggPage("\x7F" "FLAC", 0, 1, 2);
    std::string notFirst = OggPage(VorbisId(2, 44100), 0, 1, 0);  // no beginning-of-stream flag
    const std::string cases[] = {"", "OggS", flacInOgg, notFirst, OggPage(VorbisId(0, 44100), 0, 1, 2),
                                 OggPage(VorbisId(2, 0), 0, 1, 2), OggPage(OpusHead(2, 0).substr(0, 12), 0, 1, 2)};
    for (const std::string& bytes : cases) EXPECT_FALSE(Ogg(bytes)) << bytes.size();
}

// Ogg FLAC's first packet: the mapping's header (version 1.0, header packets), "fLaC" and STREAMINFO.
std::string OggFlacHead(uint32_t rate, int channels, int bits, uint64_t frames, int major = 1) {
    // The mapping header takes 9 bytes: the mark, two version bytes and the count of header
    // packets at 7. The native stream's first 42 bytes follow unchanged, so FlacStream serves here
    // too.
    std::string packet = "\x7F" "FLAC";
    packet += static_cast<char>(major);
    packet += '\0';
    Put(packet, 7, 1, 2, true);
    return packet + FlacStream(rate, channels, bits, frames);
}

// STREAMINFO's length needs no audio page, as the six-channel case shows; where it is 0, the last
// granule gives the length, 96000 in the second case.
TEST(SourceProbe, OggFlacGivesItsStreamInfoAndItsLength) {
    const uint32_t serial = 77;
    const std::string audio(2000, 'f');
    const struct {
        const char* name;
        std::string bytes;
        int32_t rate, channels, bits;
        uint64_t frames;
    } cases[] = {
        {"CD, STREAMINFO's length", OggPage(OggFlacHead(44100, 2, 16, 441000), 0, serial, 2) +
                                        OggPage(audio, 4096, serial, 0) + OggPage(audio, 441000, serial, 4),
         44100, 2, 16, 441000},
        {"24 bits without a length in STREAMINFO: the last granule",
         OggPage(OggFlacHead(96000, 2, 24, 0), 0, serial, 2) + OggPage(audio, 96000, serial, 4), 96000, 2, 24, 96000},
        {"six channels", OggPage(OggFlacHead(48000, 6, 16, 48000), 0, serial, 2), 48000, 6, 16, 48000},
    };
    for (const auto& c : cases) {
        const std::optional<SourceFacts> facts = Ogg(c.bytes);
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->format, SourceFormat::Flac) << c.name;
        EXPECT_EQ(facts->rate, c.rate) << c.name;
        EXPECT_EQ(facts->channels, c.channels) << c.name;
        EXPECT_EQ(facts->bits, c.bits) << c.name;
        EXPECT_EQ(facts->frames, c.frames) << c.name;
    }
}

TEST(SourceProbe, OggFlacWithoutAValidStreamInfoIsRefused) {
    std::string noMarker = OggFlacHead(44100, 2, 16, 100);
    // Offset 9 is where the native marker starts. It is changed before OggPage computes the
    // checksum, so the page stays valid and only the marker can cause the refusal.
    noMarker.replace(9, 4, "fLaX");
    const std::string cases[] = {
        OggPage(OggFlacHead(44100, 2, 16, 100).substr(0, 40), 0, 1, 2),  // cut inside STREAMINFO
        OggPage(OggFlacHead(44100, 2, 16, 100, 2), 0, 1, 2),             // a mapping version 2.x
        OggPage(noMarker, 0, 1, 2),
        OggPage(OggFlacHead(0, 2, 16, 100), 0, 1, 2),                    // no rate
        OggPage(OggFlacHead(44100, 2, 16, 100), 0, 1, 0),                // not the stream's first page
    };
    for (const std::string& bytes : cases) EXPECT_FALSE(Ogg(bytes)) << bytes.size();
}

TEST(SourceProbe, MoreThanTwoChannelsInAKnownLayoutAreMixedDownToStereo) {
    // The mapping family, after the output gain: 1 for Vorbis's layouts, 255 for channels without speaker positions.
    std::string opusNoLayout = OpusHead(6, 312);
    opusNoLayout[18] = '\xFF';
    std::string opusSurround = OpusHead(6, 312);
    opusSurround[18] = '\x01';
    const std::string opusStereo = OpusHead(2, 312);
    // The facts keep the source's channel count even where mixedToStereo is set: 5.1 reads 6 and
    // true, and DecodedStream then makes it 2. Vorbis with 9 channels and Opus family 255 with 6
    // are not mixed and keep their counts.
    const struct {
        const char* name;
        std::optional<SourceFacts> facts;
        int32_t channels;
        bool mixed;
    } cases[] = {
        {"FLAC stereo", Flac(FlacStream(44100, 2, 16, 100)), 2, false},
        {"FLAC 3 channels", Flac(FlacStream(44100, 3, 16, 100)), 3, true},
        {"FLAC 5.1", Flac(FlacStream(48000, 6, 24, 100)), 6, true},
        {"FLAC 7.1", Flac(FlacStream(48000, 8, 16, 100)), 8, true},
        {"Ogg FLAC 5.1", Ogg(OggPage(OggFlacHead(48000, 6, 16, 100), 0, 1, 2)), 6, true},
        {"Vorbis mono", Ogg(OggPage(VorbisId(1, 44100), 0, 1, 2)), 1, false},
        {"Vorbis 5.1", Ogg(OggPage(VorbisId(6, 48000), 0, 1, 2)), 6, true},
        {"Vorbis of 9 channels: no layout", Ogg(OggPage(VorbisId(9, 48000), 0, 1, 2)), 9, false},
        {"Opus stereo", Ogg(OggPage(opusStereo, 0, 1, 2)), 2, false},
        {"Opus 5.1, family 1", Ogg(OggPage(opusSurround, 0, 1, 2)), 6, true},
        {"Opus of family 255: no layout", Ogg(OggPage(opusNoLayout, 0, 1, 2)), 6, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.facts) << c.name;
        EXPECT_EQ(c.facts->channels, c.channels) << c.name;
        EXPECT_EQ(c.facts->mixedToStereo, c.mixed) << c.name;
        // The decoder's stream: stereo where mixed, else the source's own channels.
        const SourceFacts stream = DecodedStream(*c.facts);
        EXPECT_EQ(stream.channels, c.mixed ? 2 : c.channels) << c.name;
        EXPECT_EQ(stream.rate, c.facts->rate) << c.name;
        EXPECT_EQ(stream.bits, c.facts->bits) << c.name;
        EXPECT_EQ(stream.frames, c.facts->frames) << c.name;
    }
}

// MPEG-1 layer III, 128 kbps, 44.1 kHz, joint stereo: 417 bytes a frame without padding.
std::string Mp3Frame(const std::string& tag = {}, std::size_t tagAt = 36) {
    // 144 * 128000 / 44100 is 417.96, cut to 417 as the padding bit is clear. A tag goes in at 36,
    // after 4 header bytes and 32 of side information, and replaces as many zeros as it has bytes;
    // it must end inside the frame for the length to stay 417.
    std::string frame = "\xFF\xFB\x90\x40";
    frame.resize(417, '\0');
    if (!tag.empty()) frame.replace(tagAt, tag.size(), tag);
    return frame;
}

std::string Frames(int count) {
    std::string frames;
    for (int i = 0; i < count; ++i) frames += Mp3Frame();
    return frames;
}

TEST(SourceProbe, Mp3LengthFromXingInfoOrVbriFramesElseFromItsSize) {
    std::string xing = "Xing";
    // A flag word of 1 says that only the frame count follows, at offset 8. Its 1000 frames of
    // 1152 samples make 1152000 although just 9 frames come after, since there is no byte count to
    // hold it against.
    Put(xing, 4, 1, 4, true);
    Put(xing, 8, 1000, 4, true);
    std::string info = xing;
    info.replace(0, 4, "Info");
    std::string vbri = "VBRI";
    // VBRI has fixed fields: version at 4, byte count at 10, frame count at 14. A byte count of 0
    // tells nothing, so the 2000 stands.
    Put(vbri, 4, 1, 2, true);
    Put(vbri, 6, 0, 6, true);
    Put(vbri, 10, 0, 4, true);
    Put(vbri, 14, 2000, 4, true);
    std::string id3v1 = "TAG" + std::string(125, 'x');
    // An Info frame with every field and the encoder's extension: 576 samples of delay, 1000 of padding.
    std::string lame = "Info";
    // Flags 0x0F announce frames at 8, bytes at 12, a 100-byte table at 16 and quality at 116, so
    // the encoder's name starts at 120 and its delay at 141. Delay and padding take 12 bits each:
    // 576 and 1000 become 24 03 E8.
    Put(lame, 4, 0x0F, 4, true);
    Put(lame, 8, 1000, 4, true);
    Put(lame, 12, 0, 108, true);
    lame += "LAME3.100";
    lame.resize(120 + 21, '\0');
    lame += std::string{static_cast<char>(576 >> 4), static_cast<char>(((576 & 0x0F) << 4) | (1000 >> 8)),
                        static_cast<char>(1000 & 0xFF)};
    // Without an info frame the length comes from the audio bytes and the bitrate: 4170 * 8 *
    // 44100 / 128000 = 11493, a little under 10 * 1152 = 11520 because unpadded frames are
    // slightly short. Tags at either end and garbage in front must not count as audio bytes.
    const struct {
        const char* name;
        std::string bytes;
        uint64_t frames;
    } cases[] = {
        {"Xing", Mp3Frame(xing) + Frames(9), 1000u * 1152},
        {"Info", Mp3Frame(info) + Frames(9), 1000u * 1152},
        {"VBRI", Mp3Frame(vbri, 36) + Frames(9), 2000u * 1152},
        {"Info with the encoder's delay and padding", Mp3Frame(lame) + Frames(9), 1000u * 1152 - 576 - 1000},
        {"constant bitrate", Frames(10), 10u * 417 * 8 * 44100 / 128000},
        {"after a large ID3v2 tag", Id3v2(200000) + Frames(10), 10u * 417 * 8 * 44100 / 128000},
        {"an ID3v1 tag at the end", Frames(10) + id3v1, 10u * 417 * 8 * 44100 / 128000},
        {"garbage before the first frame", std::string(500, '\x01') + Frames(3), 3u * 417 * 8 * 44100 / 128000},
        {"one frame", Frames(1), 417u * 8 * 44100 / 128000},
    };
    for (const auto& c : cases) {
        const std::optional<SourceFacts> facts = Mp3(c.bytes);
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->format, SourceFormat::Mp3) << c.name;
        EXPECT_EQ(facts->rate, 44100) << c.name;
        EXPECT_EQ(facts->channels, 2) << c.name;
        EXPECT_EQ(facts->frames, c.frames) << c.name;
    }
    // MPEG-2 mono, 22.05 kHz, 64 kbps: 576 samples a frame, the Xing frame after 9 bytes of side information.
    std::string mono = "\xFF\xF3\x80\xC0";
    // 72 * 64000 / 22050 gives 208 bytes; with half the samples in a frame, the factor is 72 in
    // place of 144.
    mono.resize(72 * 64000 / 22050, '\0');
    mono.replace(13, 12, xing);
    const std::optional<SourceFacts> m = Mp3(mono + mono);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->rate, 22050);
    EXPECT_EQ(m->channels, 1);
    EXPECT_EQ(m->frames, 1000u * 576);
}

TEST(SourceProbe, WhatIsNoLayerThreeStreamIsRefused) {
    std::string layer2 = Frames(2);
    // 0xFB becomes 0xFD in both headers, at 1 and at 417 + 1, which turns layer III into layer II.
    layer2[1] = layer2[418] = '\xFD';
    // A single frame is accepted when the file ends right after it, as in the test above; here
    // other bytes follow, so the sync is taken for chance.
    std::string falseSync = Mp3Frame() + std::string(417, 'z');  // no frame follows the first
    const std::string cases[] = {"", std::string(70000, '\0'), layer2, falseSync, "RIFF....WAVEfmt ",
                                 Id3v2(10)};
    for (const std::string& bytes : cases) EXPECT_FALSE(Mp3(bytes)) << bytes.size();
}

// A file that starts as another container and that its own probe refuses (a
// cut M4A, a FLAC without its stream info) is no MP3, whatever frames its data holds.
TEST(SourceProbe, AnotherContainersBrokenFileIsNoMp3ForTheFramesItsDataHolds) {
    // These frames alone make an accepted MP3, as the last line checks, so each refusal comes from
    // the mark in front. ProbeMp3 by itself passes over leading garbage and would not be stopped
    // by unknown bytes alone.
    const std::string frames = Frames(9);
    const std::string cases[] = {std::string("\0\0\0\x18", 4) + "ftypM4A " + std::string(12, '\0') + frames,
                                 std::string("\0\0\0\x08", 4) + "mdat" + frames,
                                 "fLaC" + frames,
                                 "OggS" + frames,
                                 "wvpk" + frames,
                                 "MAC " + frames,
                                 "TTA1" + frames,
                                 "MPCK" + frames};
    for (const std::string& bytes : cases) {
        EXPECT_FALSE(ProbeCompressedSource(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size())))
            << bytes.substr(0, 8);
    }
    EXPECT_TRUE(ProbeCompressedSource(MemoryByteReader(frames), static_cast<int64_t>(frames.size())));
}

TEST(SourceProbe, AFrameCountIsPossibleWhenNotZeroAndItsOwnBytesCanHoldIt) {
    // MPEG-1 at 44.1 kHz: the smallest frame (32 kbps) is 104 bytes.
    const struct {
        uint32_t frames;
        std::optional<uint32_t> bytes;
        bool possible;
    } cases[] = {
        {0, std::nullopt, false},
        {0, 100000, false},
        {1000, std::nullopt, true},  // nothing to hold it against
        {1000, 104000, true},
        {1001, 104000, false},
        {135, 56841, true},          // a file cut short keeps its header's promise
        {1350, 39396, false},
        {0xFFFFFFFF, 0xFFFFFFFF, false},
    };
    // 1000 * 104 fills 104000 exactly and is possible; 1001 * 104 = 104104 is not. The last case
    // guards the arithmetic: 0xFFFFFFFF * 104 cut to 32 bits is 4294967192, less than the byte
    // count, and would pass.
    for (const auto& c : cases)
        EXPECT_EQ(Mp3FrameCountPossible(c.frames, c.bytes, 104), c.possible)
            << c.frames << " frames in " << (c.bytes ? std::to_string(*c.bytes) : "no count of") << " bytes";
}

TEST(SourceProbe, Mp3WhoseInfoFrameCountCannotBeItsOwnIsMeasuredByItsFrames) {
    // An Info frame as LAME writes it (frames, bytes, TOC, quality; its delay
    // and padding), followed by 9 frames of 417 bytes.
    auto lameInfo = [](uint32_t frames, uint32_t bytes) {
        std::string info = "Info";
        Put(info, 4, 0x0F, 4, true);
        Put(info, 8, frames, 4, true);
        Put(info, 12, bytes, 4, true);
        Put(info, 16, 0, 104, true);
        info += "LAME3.100";
        info.resize(120 + 21, '\0');
        info += std::string{static_cast<char>(576 >> 4), static_cast<char>(((576 & 0x0F) << 4) | (1000 >> 8)),
                            static_cast<char>(1000 & 0xFF)};
        return info;
    };
    const uint32_t fileBytes = 10 * 417;
    // A possible count is used and trimmed: 9 * 1152 - 576 - 1000 = 8792. An impossible one is
    // dropped and the 9 frames present give 10368, untrimmed. 90 frames need at least 90 * 104 =
    // 9360 bytes where 4170 are claimed; 30 need 3120 of 12510, so that count stands though only 9
    // frames are there.
    const struct {
        const char* name;
        std::string bytes;
        uint64_t frames;
        bool countPossible;
    } cases[] = {
        {"a count that agrees", Mp3Frame(lameInfo(9, fileBytes)) + Frames(9), 9u * 1152 - 576 - 1000, true},
        {"a count of zero: the frames after the info frame", Mp3Frame(lameInfo(0, fileBytes)) + Frames(9), 9u * 1152,
         false},
        {"more frames than its bytes hold", Mp3Frame(lameInfo(90, fileBytes)) + Frames(9), 9u * 1152, false},
        {"the largest count", Mp3Frame(lameInfo(0xFFFFFFFF, fileBytes)) + Frames(9), 9u * 1152, false},
        {"counted up to a final ID3v1 tag", Mp3Frame(lameInfo(0, fileBytes)) + Frames(9) + "TAG" + std::string(125, 'x'),
         9u * 1152, false},
        {"counted up to a frame cut off", Mp3Frame(lameInfo(0, fileBytes)) + Frames(9) + Frames(1).substr(0, 200),
         9u * 1152, false},
        {"cut short, the count still possible: its own", Mp3Frame(lameInfo(30, 30 * 417)) + Frames(9),
         30u * 1152 - 576 - 1000, true},
        {"nothing but the info frame", Mp3Frame(lameInfo(0, fileBytes)), 0, false},
    };
    for (const auto& c : cases) {
        const std::optional<SourceFacts> facts = Mp3(c.bytes);
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->frames, c.frames) << c.name;
        // Delay and padding are reported even where the count is impossible, so a caller has to
        // look at countPossible before it subtracts them.
        const std::optional<Mp3InfoFrame> info =
            FindMp3InfoFrame(MemoryByteReader(c.bytes), static_cast<int64_t>(c.bytes.size()));
        ASSERT_TRUE(info) << c.name;
        EXPECT_FALSE(info->vbri) << c.name;
        EXPECT_EQ(info->countPossible, c.countPossible) << c.name;
        EXPECT_EQ(info->delay, 576u) << c.name;
        EXPECT_EQ(info->padding, 1000u) << c.name;
    }
    // VBRI: its own byte count, zero where it does not tell.
    std::string vbri = "VBRI";
    Put(vbri, 4, 1, 2, true);
    Put(vbri, 6, 0, 4, true);
    // The 900 frames claimed below would need at least 93600 bytes against the 4170 given here, so
    // the count is refused and the 9 frames that follow are counted instead.
    Put(vbri, 10, fileBytes, 4, true);
    Put(vbri, 14, 900, 4, true);
    const std::string vbriStream = Mp3Frame(vbri, 36) + Frames(9);
    const std::optional<Mp3InfoFrame> info = FindMp3InfoFrame(MemoryByteReader(vbriStream), static_cast<int64_t>(vbriStream.size()));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->vbri);
    EXPECT_EQ(info->bytes, std::optional<uint32_t>(fileBytes));
    EXPECT_FALSE(info->countPossible);
    EXPECT_EQ(Mp3(vbriStream)->frames, 9u * 1152);
    // No info frame at all.
    EXPECT_FALSE(FindMp3InfoFrame(MemoryByteReader(Frames(3)), 3 * 417));
}

}  // namespace
