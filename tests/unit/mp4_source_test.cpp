// The MP4 probe and tag reader over files built box by box as ISO base
// media files lay them out: the AAC and ALAC facts, the length as FFmpeg's
// demuxer and decoders give it, the box structure's forms, the iTunes
// fields, and what is refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "id3/tag_file.h"
#include "queue/source_probe.h"
#include "tags/source_tags.h"

namespace {

// ---- Laying boxes out ------------------------------------------------------------------

std::string Big(uint64_t value, int width) {
    // Writes big-endian, the byte order of box fields: the highest of the `width` bytes goes out
    // first, so Big(1, 2) is 00 01. Bytes of the value above `width` are dropped without notice,
    // which AudioEntry and the edit list of TrackBox both rely on.
    std::string bytes;
    for (int i = width - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string Box(std::string_view type, std::string_view body) {
    // The size field counts its own header of 4 size bytes and 4 type bytes, so an empty body
    // gives a size of 8. Tests that damage a box depend on this layout: the size lies in the four
    // bytes just before the type's text.
    return Big(8 + body.size(), 4) + std::string(type) + std::string(body);
}

// A box whose size is given in the 64-bit field.
std::string LargeBox(std::string_view type, std::string_view body) {
    // A 32-bit size of 1 announces that the real size follows the type in 8 bytes. The header is
    // then 16 bytes long, and that is what the large size adds to the body.
    return Big(1, 4) + std::string(type) + Big(16 + body.size(), 8) + std::string(body);
}

std::string FullBox(std::string_view type, std::string_view body, int version = 0) {
    // The version takes the top byte of a 4-byte word and the flags in the other three stay zero:
    // version 1 comes out as 01 00 00 00. Every field of such a box therefore starts 12 bytes
    // after the box does.
    return Box(type, Big(static_cast<uint64_t>(version) << 24, 4) + std::string(body));
}

// Bits most significant first, padded with zeros to whole bytes.
std::string Bits(std::initializer_list<std::pair<int, uint32_t>> fields) {
    std::string bytes;
    // Counts bits over all the fields, not per field, so a value may straddle two bytes.
    int used = 0;
    for (const auto& [count, value] : fields)
        for (int i = count - 1; i >= 0; --i) {
            // A fresh zero byte is started only when the previous one is full. Zero bits need no
            // write of their own, and whatever the fields leave over in the last byte is the zero
            // padding.
            if (used % 8 == 0) bytes += '\0';
            if ((value >> i) & 1) bytes.back() = static_cast<char>(bytes.back() | (0x80 >> (used % 8)));
            ++used;
        }
    return bytes;
}

// An AudioSpecificConfig: object type, sampling frequency index, channel configuration.
std::string AudioConfig(uint32_t objectType, uint32_t rateIndex, uint32_t channels) {
    // The three closing zero bits fill the second byte, and the first of them selects 1024-sample
    // frames. For AudioConfig(2, 4, 2) the bits are 00010 0100 0010 000, which gives the bytes 12
    // 10. Indexes or types that need an escape, or any SBR extension, have to be spelled out with
    // Bits instead.
    return Bits({{5, objectType}, {4, rateIndex}, {4, channels}, {3, 0}});
}

// ISO 14496-1's descriptor with a one-byte length, or with four as FFmpeg writes them.
std::string Descriptor(uint8_t tag, std::string_view body, bool longLength = false) {
    // Each length byte carries seven bits, and its top bit says that another follows. Three 0x80
    // bytes thus add nothing and the fourth holds the whole length, so in either form the body
    // must stay below 128 bytes.
    const std::string length = longLength ? std::string("\x80\x80\x80") + static_cast<char>(body.size())
                                          : std::string(1, static_cast<char>(body.size()));
    return std::string(1, static_cast<char>(tag)) + length + std::string(body);
}

// Nests the descriptors as the standard does: 3 holds the stream's id and flags, then 4 with the
// codec and bitrates, which itself holds 5 with the audio config; 6 closes descriptor 3.
// `objectType` here is the codec code of descriptor 4 (0x40 for MPEG-4 audio), not the object type
// inside the AudioSpecificConfig. One bitrate fills both the maximum and the average field.
std::string Esds(uint8_t objectType, uint32_t averageBitrate, std::string_view audioConfig, bool longLengths = false) {
    const std::string decoderConfig =
        Descriptor(4,
                   std::string(1, static_cast<char>(objectType)) + "\x15" + Big(0, 3) + Big(averageBitrate, 4) +
                       Big(averageBitrate, 4) + Descriptor(5, audioConfig, longLengths),
                   longLengths);
    return FullBox("esds", Descriptor(3, Big(1, 2) + '\0' + decoderConfig + Descriptor(6, "\x02", longLengths), longLengths));
}

// An audio sample entry (version 0): channel count, 16.16 rate, its boxes.
std::string AudioEntry(std::string_view type, uint32_t channels, uint32_t rate, std::string_view boxes) {
    // The rate field has only 16 bits for whole hertz, so higher rates lose their top bits: 96000
    // is 0x17700 and leaves 0x7700, or 30464, in the entry. The ALAC cases at 96000 and 192000 can
    // pass only if the rate is taken from elsewhere, as from the cookie.
    return Box(type, Big(0, 6) + Big(1, 2) + Big(0, 8) + Big(channels, 2) + Big(16, 2) + Big(0, 4) +
                         Big(uint64_t{rate} << 16, 4) + std::string(boxes));
}

// The entry's channel count and rate are independent of `audioConfig`, so a test can make the two
// disagree and see which one the probe follows. A bitrate of 0 leaves the "esds" without one.
std::string AacEntry(std::string_view audioConfig, uint32_t channels = 2, uint32_t rate = 44100,
                     uint32_t bitrate = 128000, uint8_t objectType = 0x40) {
    return AudioEntry("mp4a", channels, rate, Esds(objectType, bitrate, audioConfig));
}

// ALAC's magic cookie in its "alac" box.
std::string AlacEntry(int bits, int channels, uint32_t rate) {
    // The cookie is 24 bytes with a fixed order: frame length, version, bit depth, three coder
    // parameters, channels, longest run, largest frame, average bitrate, rate. Largest frame and
    // bitrate are left at 0. The entry around it carries the same channels and rate, but its own
    // sample size stays 16 whatever `bits` says.
    const std::string cookie = Big(4096, 4) + '\0' + static_cast<char>(bits) + "\x28\x0a\x0e" +
                               static_cast<char>(channels) + Big(255, 2) + Big(0, 4) + Big(0, 4) + Big(rate, 4);
    return AudioEntry("alac", static_cast<uint32_t>(channels), rate, FullBox("alac", cookie));
}

using Times = std::vector<std::pair<uint32_t, uint32_t>>;  // "stts": counts and deltas

struct Track {
    // "soun" makes it an audio track; tests set "vide" or "text" to get the others.
    std::string handler = "soun";
    std::string entry;
    uint32_t scale = 44100;
    // Counted in `scale` units and written to "mdhd". It isn't derived from `times`, so a test can
    // leave the two apart, as the one without a sample table does.
    uint64_t duration = 0;
    Times times;
    // No value means no "edts" box at all, which differs from an empty vector: that would write an
    // edit list of zero entries. A media time of -1 marks an empty edit.
    std::optional<std::vector<std::pair<int64_t, uint64_t>>> edits;  // media time, duration in the movie's scale
    bool wide = false;  // version 1 of "mdhd" and "elst": 64-bit times
    // Independent of `times`: at 0 the "stsz" box is written with an empty table, and the probe is
    // still expected to work.
    uint32_t sampleSizes = 0;  // entries of the "stsz" table
};

// Builds the track from the innermost tables outward, since a box's size can be written only once
// its body is known. There are no chunk tables in "stbl", so nothing here can tell where a sample
// lies in the media.
std::string TrackBox(const Track& track) {
    std::string stts = Big(track.times.size(), 4);
    for (const auto& [count, delta] : track.times) stts += Big(count, 4) + Big(delta, 4);
    // The leading 0 in "stsz" says the samples have no common size, so the table of 4-byte sizes
    // follows the count. Its filler bytes are not real sizes.
    const std::string stbl = Box("stbl", FullBox("stsd", Big(1, 4) + track.entry) + FullBox("stts", stts) +
                                             FullBox("stsz", Big(0, 4) + Big(track.sampleSizes, 4) +
                                                                 std::string(4 * std::size_t{track.sampleSizes}, '\x01')));
    // Version 1 widens the creation time, the modification time and the duration to 64 bits, while
    // the scale stays at 32. That moves the scale from 8 to 16 bytes into the fields, so the
    // reader has to look at the version first.
    const std::string mdhd = track.wide ? FullBox("mdhd", Big(0, 16) + Big(track.scale, 4) + Big(track.duration, 8) + Big(0, 4), 1)
                                        : FullBox("mdhd", Big(0, 8) + Big(track.scale, 4) + Big(track.duration, 4) + Big(0, 4));
    const std::string hdlr = FullBox("hdlr", Big(0, 4) + track.handler + std::string(12, '\0') + "handler" + '\0');
    std::string trak = FullBox("tkhd", std::string(80, '\0'));
    if (track.edits) {
        std::string elst = Big(track.edits->size(), 4);
        const int width = track.wide ? 8 : 4;
        // On disk the duration comes before the media time, the reverse of the pair's order. The
        // cast turns -1 into all ones, which the cut to `width` keeps as FF FF FF FF or its 8-byte
        // form. The final 0x10000 is a playback rate of 1.0 in 16.16.
        for (const auto& [mediaTime, duration] : *track.edits)
            elst += Big(duration, width) + Big(static_cast<uint64_t>(mediaTime), width) + Big(0x10000, 4);
        trak += Box("edts", FullBox("elst", elst, track.wide ? 1 : 0));
    }
    return Box("trak", trak + Box("mdia", mdhd + hdlr + Box("minf", FullBox("smhd", Big(0, 4)) + stbl)));
}

// Edit durations count in `movieScale`, not in the track's scale. With the default of 1000 they
// are milliseconds, so an edit of 2000 covers 88200 samples of a 44100 Hz track. An empty `udta`
// writes no such box.
std::string Moov(const std::vector<Track>& tracks, std::string_view udta = "", uint32_t movieScale = 1000) {
    std::string moov = FullBox("mvhd", Big(0, 8) + Big(movieScale, 4) + Big(0, 4) + std::string(80, '\0'));
    for (const Track& track : tracks) moov += TrackBox(track);
    if (!udta.empty()) moov += Box("udta", udta);
    return Box("moov", moov);
}

const std::string kFtyp = Box("ftyp", "M4A " + Big(0, 4) + "M4A mp42isom");
// The body length of 1000 is relied on elsewhere: the bitrate test divides these bytes by the
// track's length, and the guarded reader blocks exactly this range.
const std::string kMdat = Box("mdat", std::string(1000, '\x55'));

std::string File(const std::vector<Track>& tracks, std::string_view udta = "") {
    // The "moov" comes last, so any cut of such a file damages it. The tests that shorten a file
    // byte by byte depend on this order.
    return kFtyp + kMdat + Moov(tracks, udta);
}

// An AAC track of `packets` samples of 1024 at the scale.
Track AacTrack(std::string entry, uint32_t scale, uint32_t packets) {
    // Table and "mdhd" duration agree here: 10 packets give 10240 in both. Callers that replace
    // `times` afterwards leave `duration` as it was.
    Track track;
    track.entry = std::move(entry);
    track.scale = scale;
    track.times = {{packets, 1024}};
    track.duration = uint64_t{packets} * 1024;
    return track;
}

std::optional<SourceFacts> Probe(const std::string& bytes) {
    return ProbeMp4(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size()));
}
std::optional<SourceTags> Tags(const std::string& bytes) {
    return ReadMp4Tags(MemoryByteReader(bytes), static_cast<int64_t>(bytes.size()));
}

// ---- The probe ---------------------------------------------------------------------------

TEST(Mp4Source, AacFactsAreTheDecodersOutput) {
    // Frequency indexes: 3 48000, 4 44100, 6 24000, 7 22050, 11 8000.
    const std::string lc = AudioConfig(2, 4, 2);
    // Object type 5 states SBR outright: core rate index 7, core channels, output rate index 4,
    // then the core's own object type 2 and its three flag bits.
    const std::string he = Bits({{5, 5}, {4, 7}, {4, 2}, {4, 4}, {5, 2}, {3, 0}});       // SBR 22050 -> 44100
    const std::string heV2 = Bits({{5, 29}, {4, 6}, {4, 1}, {4, 3}, {5, 2}, {3, 0}});    // PS over a mono 24000 core
    // The config starts as plain LC at 22050. The 11-bit mark 0x2B7 after it introduces type 5, a
    // present bit and the output rate, so a parser that stops after the core's fields would report
    // 22050 instead of 44100.
    const std::string syncExtension = Bits({{5, 2}, {4, 7}, {4, 2}, {3, 0}, {11, 0x2B7}, {5, 5}, {1, 1}, {4, 4}});
    // A second mark, 0x548, is followed by a single bit that says whether PS is present. Here it
    // is 0, and the mono core has to stay mono.
    const std::string syncNoPs =
        Bits({{5, 2}, {4, 7}, {4, 1}, {3, 0}, {11, 0x2B7}, {5, 5}, {1, 1}, {4, 4}, {11, 0x548}, {1, 0}});
    // The 1 after the channel configuration is the frame length flag, which selects 960 samples
    // per packet instead of 1024.
    const std::string shortFrames = Bits({{5, 2}, {4, 4}, {4, 2}, {1, 1}, {2, 0}});
    const std::string shortFramesSbr = Bits({{5, 5}, {4, 7}, {4, 2}, {4, 4}, {5, 2}, {1, 1}, {2, 0}});
    // Type 31 is an escape: six more bits follow and 32 is added to them, hence 0 + 32.
    const std::string escapedType = Bits({{5, 31}, {6, 0}, {4, 4}, {4, 2}});             // 32: not AAC
    // Index 15 means that the rate itself follows in 24 bits.
    const std::string explicitRate = Bits({{5, 2}, {4, 15}, {24, 44100}, {4, 1}, {3, 0}});
    const struct {
        const char* name;
        std::string entry;
        uint32_t scale;
        int32_t rate, channels, bitrate;
        // The table in each file gives 1024 per packet, yet 10 packets are expected to yield
        // 10240, 20480 with SBR, or 9600 with 960-sample frames. The frames per packet must
        // therefore come from the audio config and not from the table's deltas.
        uint64_t frames;  // of 10 samples of the table
    } cases[] = {
        {"LC stereo", AacEntry(lc), 44100, 44100, 2, 128, 10240},
        {"LC mono 8 kHz", AacEntry(AudioConfig(2, 11, 1), 1, 8000, 24000), 8000, 8000, 1, 24, 10240},
        {"main profile", AacEntry(AudioConfig(1, 3, 2), 2, 48000), 48000, 48000, 2, 128, 10240},
        {"LTP", AacEntry(AudioConfig(4, 3, 2), 2, 48000), 48000, 48000, 2, 128, 10240},
        {"MPEG-2 AAC LC", AacEntry(lc, 2, 44100, 96000, 0x67), 44100, 44100, 2, 96, 10240},
        {"bitrate rounded", AacEntry(lc, 2, 44100, 191500), 44100, 44100, 2, 192, 10240},
        {"5.1", AacEntry(AudioConfig(2, 3, 6), 6, 48000), 48000, 48000, 6, 128, 10240},
        {"7.1: configuration 7", AacEntry(AudioConfig(2, 3, 7), 8, 48000), 48000, 48000, 8, 128, 10240},
        {"configuration 0: the entry's count", AacEntry(AudioConfig(2, 4, 0), 4), 44100, 44100, 4, 128, 10240},
        {"explicit rate", AacEntry(explicitRate, 1), 44100, 44100, 1, 128, 10240},
        // SBR doubles each sample's 1024 and the rate, whatever the table's scale.
        {"HE-AAC, core scale", AacEntry(he, 2, 22050, 48000), 22050, 44100, 2, 48, 20480},
        {"HE-AAC, output scale", AacEntry(he, 2, 44100, 48000), 44100, 44100, 2, 48, 20480},
        {"HE-AAC v2: two channels of a mono core", AacEntry(heV2, 1, 24000, 32000), 24000, 48000, 2, 32, 20480},
        {"SBR in the sync extension", AacEntry(syncExtension, 2, 22050), 22050, 44100, 2, 128, 20480},
        // FFmpeg's decoder gives SBR over a mono core in two channels, unless PS is signalled absent.
        {"HE-AAC over a mono core", AacEntry(Bits({{5, 5}, {4, 7}, {4, 1}, {4, 4}, {5, 2}, {3, 0}}), 1, 22050), 22050,
         44100, 2, 128, 20480},
        {"PS signalled absent", AacEntry(syncNoPs, 1, 22050), 22050, 44100, 1, 128, 20480},
        // Not signalled: the entry's doubled rate (or the media's scale) tells.
        {"implicit SBR", AacEntry(AudioConfig(2, 7, 2), 2, 44100), 22050, 44100, 2, 128, 20480},
        {"implicit SBR, the media's scale", AacEntry(AudioConfig(2, 7, 2), 2, 22050), 44100, 44100, 2, 128, 20480},
        {"implicit SBR and PS", AacEntry(AudioConfig(2, 6, 1), 1, 48000), 24000, 48000, 2, 128, 20480},
        {"24 kHz LC", AacEntry(AudioConfig(2, 6, 2), 2, 24000), 24000, 24000, 2, 128, 10240},
        {"960-sample frames", AacEntry(shortFrames), 44100, 44100, 2, 128, 9600},
        {"no SBR over 960-sample frames", AacEntry(shortFramesSbr, 2, 22050), 22050, 22050, 2, 128, 9600},
    };
    for (const auto& c : cases) {
        const std::optional<SourceFacts> facts = Probe(File({AacTrack(c.entry, c.scale, 10)}));
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->format, SourceFormat::Aac) << c.name;
        EXPECT_EQ(facts->rate, c.rate) << c.name;
        EXPECT_EQ(facts->channels, c.channels) << c.name;
        // AAC has no bit depth of its own; the facts describe decoded samples, which are 32-bit
        // float in every one of these cases.
        EXPECT_EQ(facts->bits, 32) << c.name;
        EXPECT_TRUE(facts->floatSamples) << c.name;
        // The file states bits per second and the facts give thousands, rounded to the nearest:
        // 191500 becomes 192.
        EXPECT_EQ(facts->bitrate, c.bitrate) << c.name;
        EXPECT_EQ(facts->frames, c.frames) << c.name;
        // `channels` keeps the source's count even when the flag says it will be mixed down, so
        // 5.1 is expected as 6 channels with the flag set.
        EXPECT_EQ(facts->mixedToStereo, c.channels > 2) << c.name;
    }
    EXPECT_FALSE(Probe(File({AacTrack(AacEntry(escapedType), 44100, 10)})));

    // Descriptor lengths in four bytes, as FFmpeg writes them.
    const std::optional<SourceFacts> ffmpeg =
        Probe(File({AacTrack(AudioEntry("mp4a", 2, 44100, Esds(0x40, 128000, lc, true)), 44100, 10)}));
    ASSERT_TRUE(ffmpeg);
    EXPECT_EQ(ffmpeg->bitrate, 128);
    EXPECT_EQ(ffmpeg->rate, 44100);
}

TEST(Mp4Source, AacWithoutABitrateTakesItsMediaOverItsLength) {
    // 1000 bytes of media over 44100 samples: 8 kbit/s.
    Track track = AacTrack(AacEntry(AudioConfig(2, 4, 2), 2, 44100, 0), 44100, 43);
    track.times = {{43, 1024}};
    // The edit asks for 44100 samples but the table ends at 43 * 1024 = 44032, so the expected
    // length stops at the table.
    track.edits = {{{0, 1000}}};  // a second
    const std::optional<SourceFacts> facts = Probe(File({track}));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->frames, 44032u);
    EXPECT_EQ(facts->bitrate, 8);
}

TEST(Mp4Source, AlacFactsComeFromItsMagicCookie) {
    const struct {
        int bits, channels;
        uint32_t rate;
    } cases[] = {{16, 2, 44100}, {24, 1, 96000}, {20, 2, 48000}, {32, 2, 192000}, {16, 6, 48000}};
    for (const auto& c : cases) {
        Track track;
        track.entry = AlacEntry(c.bits, c.channels, c.rate);
        track.scale = c.rate;
        // Unlike the short last AAC packet in the length test, this one counts by its delta: 9 *
        // 4096 + 1234 = 38098 frames.
        track.times = {{9, 4096}, {1, 1234}};  // the last packet shorter
        const std::optional<SourceFacts> facts = Probe(File({track}));
        ASSERT_TRUE(facts) << c.bits << " " << c.rate;
        EXPECT_EQ(facts->format, SourceFormat::Alac);
        EXPECT_EQ(facts->bits, c.bits);
        EXPECT_EQ(facts->channels, c.channels);
        EXPECT_EQ(facts->rate, static_cast<int32_t>(c.rate));
        EXPECT_FALSE(facts->floatSamples);
        // The cookie's average bitrate is 0 here, and for ALAC no estimate from the size of the
        // media is expected in its place.
        EXPECT_EQ(facts->bitrate, 0);
        EXPECT_EQ(facts->frames, 9u * 4096 + 1234);
        EXPECT_EQ(facts->mixedToStereo, c.channels > 2);
    }
    // The same entry with usual values passes above, so the refusals rest on the cookie alone: a
    // depth of 8 bits here, no channels in the next line. The table is valid in both.
    EXPECT_FALSE(Probe(File({{.entry = AlacEntry(8, 2, 44100), .times = {{1, 4096}}, .edits = {}}})));
    EXPECT_FALSE(Probe(File({{.entry = AlacEntry(16, 0, 44100), .times = {{1, 4096}}, .edits = {}}})));
}

TEST(Mp4Source, TheLengthIsWhatFfmpegDecodes) {
    // FFmpeg's own AAC files: priming 1024, the edit 3.3 s of 44100 (in
    // milliseconds), 143 packets and a last one of 122 in the table: the
    // decoder gives that last packet whole.
    const std::string lc = AacEntry(AudioConfig(2, 4, 1), 1);
    Track ffmpeg = AacTrack(lc, 44100, 0);
    ffmpeg.times = {{143, 1024}, {1, 122}};
    // The edit is 3.3 * 44100 = 145530 samples and starts at 1024, so it ends at 146554. That is
    // past 143 * 1024 = 146432 and so inside the 144th packet. All 144 packets count, less the
    // priming: 146432 frames.
    ffmpeg.edits = {{{1024, 3300}}};
    // iTunes: priming 2112 and an edit that ends inside packet 98 of 100.
    Track itunes = AacTrack(lc, 44100, 100);
    // 88 packets end at 90112 and 89 at 91136, so the packet that holds the edit's end is kept
    // whole. Less the 2112 of priming, 89024 frames remain.
    itunes.edits = {{{2112, 2000}}};  // 88200 samples: the edit ends at 90312, in packet 89
    Track emptyEditFirst = itunes;
    // The empty edit only delays playback. The expected length equals that of `itunes`, so its 500
    // ms add no frames and its -1 must not be taken for the priming.
    emptyEditFirst.edits = {{{-1, 500}, {2112, 2000}}};
    Track noEdit = AacTrack(lc, 44100, 100);
    Track editToTheEnd = AacTrack(lc, 44100, 100);
    // A duration of 0 leaves the end open: the priming still goes, and the rest of the table
    // counts, 102400 - 2112 = 100288.
    editToTheEnd.edits = {{{2112, 0}}};
    Track noTable = AacTrack(lc, 44100, 0);
    noTable.times = {};
    // With no entries in "stts" the "mdhd" duration is the only length left, ten seconds at 44100.
    noTable.duration = 441000;
    Track alac;
    alac.entry = AlacEntry(16, 2, 44100);
    alac.times = {{35, 4096}, {1, 2170}};
    // 35 * 4096 + 2170 is 145530, exactly 3.3 s at 44100, so this edit trims nothing.
    alac.edits = {{{0, 3300}}};
    Track alacTrimmed = alac;
    // Ten packets end at 40960 and eleven at 45056, so the expected length is 45056 rather than
    // 44100.
    alacTrimmed.edits = {{{0, 1000}}};  // 44100 samples end inside the 11th packet: kept whole
    const struct {
        const char* name;
        Track track;
        uint64_t frames;
    } cases[] = {
        {"ffmpeg's AAC", ffmpeg, 144 * 1024 - 1024},
        {"iTunes' AAC", itunes, 89 * 1024 - 2112},
        {"an empty edit first", emptyEditFirst, 89 * 1024 - 2112},
        {"no edit list", noEdit, 100 * 1024},
        {"an edit without a duration", editToTheEnd, 100 * 1024 - 2112},
        {"no sample table: the media's duration", noTable, 441000},
        {"ALAC", alac, 35 * 4096 + 2170},
        {"ALAC, its edit shorter", alacTrimmed, 11 * 4096},
    };
    for (const auto& c : cases) {
        const std::optional<SourceFacts> facts = Probe(File({c.track}));
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->frames, c.frames) << c.name;
    }
}

// The first word is the value's type code, the second the locale, left at 0. The tests use 0 for
// untyped, 1 for UTF-8, 2 for UTF-16, 13 and 14 for JPEG and PNG, and 21 for an integer.
std::string Data(uint32_t type, std::string_view value) { return Box("data", Big(type, 4) + Big(0, 4) + std::string(value)); }

// A free-form item of iTunes' mean.
std::string FreeForm(std::string_view name, std::string_view value) {
    // "mean" and "name" are full boxes, so their text starts after four bytes of version and
    // flags. The reader has to match both: the same name under another mean belongs to someone
    // else.
    return Box("----", FullBox("mean", "com.apple.iTunes") + FullBox("name", name) + Data(1, value));
}

// ISO's "meta" has a version word before its first child, while QuickTime's starts with the child
// at once. With `fullMeta` false the "hdlr" box sits where the four zero bytes would be, and the
// reader must find "ilst" either way.
std::string Udta(std::string_view items, bool fullMeta = true) {
    const std::string hdlr = FullBox("hdlr", Big(0, 4) + "mdirappl" + std::string(9, '\0'));
    const std::string body = hdlr + Box("ilst", items);
    return Box("meta", fullMeta ? Big(0, 4) + body : body);
}

TEST(Mp4Source, ITunesPrimingCountsWhereThereIsNoEditList) {
    const Track track = AacTrack(AacEntry(AudioConfig(2, 4, 2)), 44100, 100);
    const std::string smpb = " 00000000 00000840 000001C4 0000000000015888 00000000 00000000";
    const std::optional<SourceFacts> facts = Probe(File({track}, Udta(FreeForm("iTunSMPB", smpb))));
    ASSERT_TRUE(facts);
    // Only the second field, 0x840 = 2112, is taken off. The third and fourth, for the padding and
    // the sample count, leave the expected length alone: 102400 - 2112 = 100288, not the 88200
    // that 0x15888 stands for.
    EXPECT_EQ(facts->frames, 100u * 1024 - 0x840);
    // An edit list wins over it.
    Track edited = track;
    // Starts at 1024 with an open end. If both sources of priming were applied, the length would
    // come out 2112 shorter than the 101376 expected.
    edited.edits = {{{1024, 0}}};
    const std::optional<SourceFacts> withEdit = Probe(File({edited}, Udta(FreeForm("iTunSMPB", smpb))));
    ASSERT_TRUE(withEdit);
    EXPECT_EQ(withEdit->frames, 99u * 1024);
}

TEST(Mp4Source, TheBoxStructureInEachOfItsForms) {
    const Track track = AacTrack(AacEntry(AudioConfig(2, 4, 2)), 44100, 10);
    const std::string moov = Moov({track});
    // Drops the 8-byte header so that the same children can be wrapped again under a 64-bit size
    // or a size of 0.
    const std::string moovBody = moov.substr(8);
    // A size of 0 means that the box runs to the end of the file, so it can stand only last;
    // anything behind it would be part of it.
    const std::string sizeZeroMdat = Big(0, 4) + "mdat" + std::string(500, '\x55');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"moov before mdat", kFtyp + moov + kMdat},
        {"moov after mdat", kFtyp + kMdat + moov},
        {"a 64-bit mdat", kFtyp + LargeBox("mdat", std::string(100, '\0')) + moov},
        {"a 64-bit moov", kFtyp + LargeBox("moov", moovBody)},
        {"mdat of size 0 to the end", kFtyp + moov + sizeZeroMdat},
        {"moov of size 0 to the end", kFtyp + kMdat + Big(0, 4) + "moov" + moovBody},
        {"free boxes between", kFtyp + Box("free", "xx") + kMdat + Box("skip", "") + moov},
        {"QuickTime: no ftyp", Box("wide", "") + kMdat + moov},
        {"M4B", Box("ftyp", "M4B " + Big(0, 4) + "M4B isom") + moov},
        {"a damaged box after moov", kFtyp + moov + Big(3, 4) + "junk"},
    };
    for (const auto& c : cases) {
        const std::optional<SourceFacts> facts = Probe(c.bytes);
        // For the damaged trailing box this means the search ends with "moov": a size of 3, less
        // than a header, can't undo what was found before it.
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->rate, 44100) << c.name;
        EXPECT_EQ(facts->frames, 10240u) << c.name;
    }
}

TEST(Mp4Source, TheMediaAndTheTablesOfSampleSizesAreNeverRead) {
    Track track = AacTrack(AacEntry(AudioConfig(2, 4, 2)), 44100, 50000);
    // Makes the "stsz" table 200000 bytes long, while "stts" still needs a single entry for all
    // 50000 packets. The length can thus be found without the big table.
    track.sampleSizes = 50000;
    const std::string file = kFtyp + kMdat + Moov({track}, Udta(Box("\xA9nam", Data(1, "Title"))));
    const std::size_t tableAt = file.find("stsz") + 12;
    // The 8 bytes of the "mdat" header stay readable, because the reader needs their size to step
    // over the media to the "moov" behind it.
    const std::size_t mediaAt = kFtyp.size() + 8;
    // A reader that refuses every read that reaches into the media or the table.
    std::size_t bytesRead = 0;
    const ByteReader guarded = [&](int64_t offset, uint8_t* buffer, std::size_t count) -> std::optional<std::size_t> {
        const auto overlaps = [&](std::size_t at, std::size_t length) {
            // Both ranges are half-open, so a read that ends exactly where a blocked range starts
            // is let through.
            return static_cast<std::size_t>(offset) < at + length && static_cast<std::size_t>(offset) + count > at;
        };
        if (overlaps(tableAt, 4 * 50000) || overlaps(mediaAt, 1000)) return std::nullopt;
        // Counts what was asked for, even if the file ends sooner, and only for reads that were
        // not refused.
        bytesRead += count;
        return MemoryByteReader(file)(offset, buffer, count);
    };
    const std::optional<SourceFacts> facts = ProbeMp4(guarded, static_cast<int64_t>(file.size()));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->frames, 50000u * 1024);
    const std::optional<SourceTags> tags = ReadMp4Tags(guarded, static_cast<int64_t>(file.size()));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->title, "Title");
    // The counter runs on through both calls, so probe and tag reader together must stay below
    // 2000 bytes of a file of more than 200000. Reading the whole "moov" at once would fail this
    // even without the blocked ranges.
    EXPECT_LT(bytesRead, 2000u);
}

TEST(Mp4Source, WideHeadersAndQuickTimeEntries) {
    const std::string lc = AudioConfig(2, 4, 2);
    Track wide = AacTrack(AacEntry(lc), 44100, 10);
    // The 64-bit fields must be read at their own offsets; with the 32-bit layout the scale and
    // the edit would come out wrong.
    wide.wide = true;
    // The edit ends at 6522, between 6 * 1024 = 6144 and 7 * 1024 = 7168, which leaves 7168 - 2112
    // = 5056 frames.
    wide.edits = {{{2112, 100}}};  // 4410 samples from 2112: 7 packets
    const std::optional<SourceFacts> facts = Probe(File({wide}));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->frames, 7u * 1024 - 2112);

    // QuickTime's sound description version 1 (16 more bytes) with its
    // "esds" or ALAC's cookie inside a "wave" box.
    const auto version1 = [](std::string_view type, std::string_view boxes) {
        // The second Big(1, 2) is the version, in the place where AudioEntry has zeros. The 16
        // bytes it adds follow the rate, so child boxes begin that much later, and a parser that
        // ignored the version would read them as a box header.
        return Box(type, Big(0, 6) + Big(1, 2) + Big(1, 2) + Big(0, 6) + Big(2, 2) + Big(16, 2) + Big(0, 4) +
                             Big(uint64_t{44100} << 16, 4) + Big(1024, 4) + Big(0, 12) + std::string(boxes));
    };
    const std::string aacWave = Box("wave", Box("frma", "mp4a") + Esds(0x40, 128000, lc) + Big(0, 8));
    const std::string alac = AlacEntry(24, 2, 44100);
    // The search starts at 8 to pass the entry's own type at offset 4 and lands on the inner box
    // of the same name. Stepping back 4 takes in its size, so the whole cookie box is copied.
    const std::string alacWave = Box("wave", Box("frma", "alac") + alac.substr(alac.find("alac", 8) - 4));
    const std::optional<SourceFacts> aac = Probe(File({AacTrack(version1("mp4a", aacWave), 44100, 10)}));
    ASSERT_TRUE(aac);
    EXPECT_EQ(aac->format, SourceFormat::Aac);
    EXPECT_EQ(aac->frames, 10240u);
    const std::optional<SourceFacts> lossless = Probe(File({AacTrack(version1("alac", alacWave), 44100, 10)}));
    ASSERT_TRUE(lossless);
    EXPECT_EQ(lossless->format, SourceFormat::Alac);
    EXPECT_EQ(lossless->bits, 24);
}

TEST(Mp4Source, VideoEncryptedAndOtherCodecsAreRefused) {
    const std::string lc = AudioConfig(2, 4, 2);
    const Track audio = AacTrack(AacEntry(lc), 44100, 10);
    Track video;
    video.handler = "vide";
    // 78 bytes are the fixed fields of a video sample entry after its header.
    video.entry = Box("avc1", std::string(78, '\0'));
    video.times = {{10, 512}};
    Track chapterPictures = video;
    // The handler remains "vide"; only the codec differs. Since a video track is refused before or
    // after the audio, the codec must be what tells chapter pictures from a film.
    chapterPictures.entry = Box("jpeg", std::string(78, '\0'));
    Track text;
    text.handler = "text";
    text.entry = Box("text", std::string(40, '\0'));
    const auto withEntry = [&](std::string entry) { return AacTrack(std::move(entry), 44100, 10); };
    // The refused entries "drms", "enca" and "mp4a" with "sinf" all carry this valid config, so
    // their refusal can't be put down to a missing or broken one.
    const std::string esds = Esds(0x40, 128000, lc);
    // Beside a plain "mp4a" type this box is the only sign of encryption, so the entry's type
    // alone is not enough for the reader to decide on.
    const std::string sinf = Box("sinf", Box("frma", "mp4a") + FullBox("schm", "cenc" + Big(0x10000, 4)));

    EXPECT_TRUE(Probe(File({text, audio}))) << "a chapter text track is no audio";
    EXPECT_TRUE(Probe(File({audio, chapterPictures}))) << "an audiobook's chapter pictures are no video";
    const struct {
        const char* name;
        std::vector<Track> tracks;
    } refused[] = {
        {"a video track first", {video, audio}},
        {"a video track after", {audio, video}},
        {"no audio track", {text}},
        {"no track", {}},
        {"drms", {withEntry(AudioEntry("drms", 2, 44100, esds))}},
        {"enca", {withEntry(AudioEntry("enca", 2, 44100, esds + sinf))}},
        {"mp4a with a protection scheme", {withEntry(AudioEntry("mp4a", 2, 44100, esds + sinf))}},
        {"MP3 in MP4", {withEntry(AacEntry(lc, 2, 44100, 128000, 0x6B))}},
        {"MPEG-2 layer III", {withEntry(AacEntry(lc, 2, 44100, 128000, 0x69))}},
        {"AAC SSR", {withEntry(AacEntry(AudioConfig(3, 4, 2)))}},
        {"no esds", {withEntry(AudioEntry("mp4a", 2, 44100, ""))}},
        {"no audio config", {withEntry(AacEntry(""))}},
        {"AC-3", {withEntry(AudioEntry("ac-3", 2, 48000, Box("dac3", "\x10\x3d\xe0")))}},
        {"Opus", {withEntry(AudioEntry("Opus", 2, 48000, Box("dOps", std::string(11, '\0'))))}},
        {"FLAC", {withEntry(AudioEntry("fLaC", 2, 44100, FullBox("dfLa", std::string(38, '\0'))))}},
    };
    for (const auto& c : refused) EXPECT_FALSE(Probe(File(c.tracks))) << c.name;
}

TEST(Mp4Source, DamagedOrCutShortStructuresGiveNothing) {
    const std::string file = File({AacTrack(AacEntry(AudioConfig(2, 4, 2)), 44100, 10)});
    // Shows that the undamaged file is accepted, so that the refusals below come from the damage
    // and not from the file's making.
    ASSERT_TRUE(Probe(file));
    // Every cut of the file before its moov ends: nothing, never a crash.
    for (std::size_t length = 0; length < file.size(); ++length)
        EXPECT_FALSE(Probe(file.substr(0, length))) << length;
    std::string overlapping = file;  // the track's box claims more than its parent holds
    // Overwrites the size field in place, in the four bytes before the type, so the rest of the
    // file keeps its offsets.
    overlapping.replace(overlapping.find("trak") - 4, 4, Big(100000, 4));
    std::string tooSmall = file;
    // A size of 4 is less than the 8 bytes of the header itself. A walk that trusted it would step
    // into the middle of the same box.
    tooSmall.replace(tooSmall.find("mdia") - 4, 4, Big(4, 4));
    // Claims 2^40 bytes in a file of a few dozen. The size has to be held against the file's
    // length before anything is read or allocated by it.
    std::string hugeMoov = kFtyp + Big(1, 4) + "moov" + Big(uint64_t{1} << 40, 8);
    const std::string cases[] = {
        "",
        std::string(64, '\0'),
        std::string(64, '\xFF'),
        Box("ftyp", "M4A ") + Box("mdat", "abc"),  // no moov
        Box("RIFF", "WAVE") + Moov({AacTrack(AacEntry(AudioConfig(2, 4, 2)), 44100, 10)}),
        overlapping,
        tooSmall,
        hugeMoov,
        kFtyp + Big(7, 4) + "mdat" + Moov({}),
    };
    for (const std::string& bytes : cases) EXPECT_FALSE(Probe(bytes)) << bytes.size();
}

// ---- The tags ----------------------------------------------------------------------------

std::string Item(std::string_view type, std::string_view value) { return Box(type, Data(1, value)); }

std::string TaggedFile(std::string_view items, bool fullMeta = true) {
    return File({AacTrack(AacEntry(AudioConfig(2, 4, 2)), 44100, 10)}, Udta(items, fullMeta));
}

std::optional<SourceTags> TagsOfItems(std::string_view items, bool fullMeta = true) {
    return Tags(TaggedFile(items, fullMeta));
}

TEST(Mp4Source, EveryITunesFieldIsRead) {
    // Some names are split into two literals because a hex escape takes in every hex digit that
    // follows: "\xA9" before "ART", "alb", "day" or "cmt" would swallow the next letter. "nam",
    // "gen", "wrt" and "too" start with no hex digit and can stay joined.
    const std::string items = Item("\xA9nam", "Title") + Item("\xA9" "ART", "Artist") + Item("\xA9" "alb", "Album") +
                              Item("aART", "Album Artist") + Item("\xA9" "day", "2001-05-12") +
                              Item("\xA9" "cmt", "Comment") + Item("\xA9gen", "Shoegaze") +
                              Item("\xA9wrt", "Composer") + Item("cprt", "(c) 2001") +
                              Box("trkn", Data(0, Big(0, 2) + Big(3, 2) + Big(12, 2) + Big(0, 2))) +
                              Box("disk", Data(0, Big(0, 2) + Big(1, 2) + Big(2, 2))) + Item("\xA9too", "Lavf59");
    for (const bool fullMeta : {true, false}) {
        const std::optional<SourceTags> tags = TagsOfItems(items, fullMeta);
        ASSERT_TRUE(tags) << fullMeta;
        EXPECT_EQ(tags->title, "Title");
        EXPECT_EQ(tags->artist, "Artist");
        EXPECT_EQ(tags->album, "Album");
        EXPECT_EQ(tags->albumArtist, "Album Artist");
        EXPECT_EQ(tags->date, "2001-05-12");
        EXPECT_EQ(tags->comment, "Comment");
        EXPECT_EQ(tags->genre, "Shoegaze");
        EXPECT_EQ(tags->composer, "Composer");
        EXPECT_EQ(tags->copyright, "(c) 2001");
        // The pair holds two unused bytes, then number and total of two bytes each. "trkn" has two
        // more bytes behind them and "disk" has not, so the reader can't insist on one length.
        EXPECT_EQ(tags->trackNumber, 3);
        EXPECT_EQ(tags->trackTotal, 12);
        EXPECT_EQ(tags->discNumber, 1);
        EXPECT_EQ(tags->discTotal, 2);
        EXPECT_FALSE(tags->cover);
    }
}

TEST(Mp4Source, TagTextsInAnyScriptAndSeveralValues) {
    const std::string scripts[] = {"Ночь", "夜明け", "ليلة", "Ελλάδα", "🎵 música"};
    for (const std::string& text : scripts) {
        const std::optional<SourceTags> tags = TagsOfItems(Item("\xA9nam", text));
        ASSERT_TRUE(tags) << text;
        EXPECT_EQ(tags->title, text);
    }
    // UTF-16 (type 2), a number in a text's place (type 21), Latin-1 bytes, several data boxes.
    const std::optional<SourceTags> tags = TagsOfItems(
        Box("\xA9" "ART", Data(2, std::string("\x04\x1d\x04\x3e\xd8\x3c\xdf\xb5", 8))) +
        Box("\xA9" "day", Data(21, Big(1999, 2))) + Item("\xA9" "alb", "Caf\xE9") +
        Box("\xA9nam", Data(1, "One") + Data(1, "") + Data(1, "Two")));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->artist, "Но🎵");
    EXPECT_EQ(tags->date, "1999");
    EXPECT_EQ(tags->album, "Café");
    // The empty value in the middle leaves no trace; otherwise there would be a second separator.
    EXPECT_EQ(tags->title, "One; Two");
}

TEST(Mp4Source, GenreNumbersAreGenreNames) {
    // The item counts from 1 and the genre list from 0, so 18 means index 17.
    const std::optional<SourceTags> rock = TagsOfItems(Box("gnre", Data(0, Big(18, 2))));  // 17 + 1
    ASSERT_TRUE(rock);
    EXPECT_EQ(rock->genre, "Rock");
    EXPECT_EQ(GenreIndexOf(rock->genre), GenreIndexOf("(17)"));
    // A genre text wins; a number past the list is no genre.
    const std::optional<SourceTags> both = TagsOfItems(Box("gnre", Data(0, Big(18, 2))) + Item("\xA9gen", "Jazz"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->genre, "Jazz");
    // The largest valid number is kGenreCount, for the last index kGenreCount - 1, so this is the
    // first one past the list. The 0 below would be index -1. No other field is set, so both files
    // are expected to give no tags at all.
    EXPECT_FALSE(TagsOfItems(Box("gnre", Data(0, Big(kGenreCount + 1, 2)))));
    EXPECT_FALSE(TagsOfItems(Box("gnre", Data(0, Big(0, 2)))));
}

TEST(Mp4Source, FreeFormAtomsFillWhatTheItemsLack) {
    // Free-form names are matched in either case, as "composer" shows, and fill only the fields
    // still empty: the "aART" item keeps its value against ALBUMARTIST.
    const std::string items = Item("aART", "Items' Album Artist") + FreeForm("ALBUMARTIST", "Free Album Artist") +
                              FreeForm("composer", "Free Composer") + FreeForm("DISCNUMBER", "2") +
                              FreeForm("TOTALDISCS", "3") + FreeForm("TRACKTOTAL", "9") + FreeForm("YEAR", "1977") +
                              FreeForm("GENRE", "Krautrock") + FreeForm("COMMENT", "Free comment") +
                              Box("trkn", Data(0, Big(0, 2) + Big(4, 2) + Big(0, 4))) +
                              Box("----", FullBox("mean", "org.example") + FullBox("name", "TITLE") + Data(1, "Other"));
    const std::optional<SourceTags> tags = TagsOfItems(items);
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->albumArtist, "Items' Album Artist");
    EXPECT_EQ(tags->composer, "Free Composer");
    EXPECT_EQ(tags->date, "1977");
    EXPECT_EQ(tags->genre, "Krautrock");
    EXPECT_EQ(tags->comment, "Free comment");
    EXPECT_EQ(tags->title, "") << "another mean's name is not iTunes'";
    EXPECT_EQ(tags->trackNumber, 4);
    // The "trkn" item has number 4 but a total of 0. That counts as missing, so TRACKTOTAL
    // supplies the 9 while the number stays.
    EXPECT_EQ(tags->trackTotal, 9);
    EXPECT_EQ(tags->discNumber, 2);
    EXPECT_EQ(tags->discTotal, 3);
    const std::optional<SourceTags> spaced = TagsOfItems(FreeForm("ALBUM ARTIST", "Spaced"));
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->albumArtist, "Spaced");
}

TEST(Mp4Source, TheFirstCoverImageIsKept) {
    // None of these bytes is zero, so building the string from a literal keeps it whole.
    const std::string jpeg = "\xFF\xD8\xFF\xE0 a jpeg";
    const std::string png = "\x89PNG\r\n\x1a\n a png";
    const struct {
        const char* name;
        std::string covr;
        std::string mimeType, bytes;
    } cases[] = {
        {"JPEG", Box("covr", Data(13, jpeg)), "image/jpeg", jpeg},
        {"PNG", Box("covr", Data(14, png)), "image/png", png},
        {"by its magic bytes", Box("covr", Data(0, png)), "image/png", png},
        {"the first of several", Box("covr", Data(14, png) + Data(13, jpeg)), "image/png", png},
        {"an unknown image left out", Box("covr", Data(27, "BM a bitmap") + Data(13, jpeg)), "image/jpeg", jpeg},
    };
    for (const auto& c : cases) {
        const std::optional<SourceTags> tags = TagsOfItems(c.covr);
        ASSERT_TRUE(tags && tags->cover) << c.name;
        EXPECT_EQ(tags->cover->mimeType, c.mimeType) << c.name;
        EXPECT_EQ(tags->cover->bytes, c.bytes) << c.name;
        // 3 is the front cover among ID3's picture types; "covr" has no such field, so every cover
        // gets it.
        EXPECT_EQ(tags->cover->pictureType, 3) << c.name;
    }
}

TEST(Mp4Source, NoTagsWhereThereAreNone) {
    const Track track = AacTrack(AacEntry(AudioConfig(2, 4, 2)), 44100, 10);
    EXPECT_FALSE(Tags(File({track})));
    EXPECT_FALSE(TagsOfItems(""));
    // Neither an empty text nor the encoder's name alone makes a set of tags.
    EXPECT_FALSE(TagsOfItems(Item("\xA9nam", "") + Item("\xA9too", "Lavf59")));
    EXPECT_FALSE(Tags(""));
    EXPECT_FALSE(Tags(std::string(100, '\xFF')));
    // Cut short anywhere before the end of the moov: nothing, never a crash.
    const std::string file = TaggedFile(Item("\xA9nam", "Title"));
    for (std::size_t length = 0; length < file.size(); ++length) EXPECT_FALSE(Tags(file.substr(0, length))) << length;
    // A damaged item list gives nothing; a damaged item alone is left out.
    std::string damaged = file;
    // The list now claims more than its parent holds, so none of its items can be relied on, not
    // even the intact title.
    damaged.replace(damaged.find("ilst") - 4, 4, Big(100000, 4));
    EXPECT_FALSE(Tags(damaged));
    // The item's own size is right and only the "data" box inside it is too large, 500 bytes where
    // 8 are there. The walk can therefore still step to the next item and read the title.
    const std::optional<SourceTags> partly = TagsOfItems(Box("\xA9" "ART", Big(500, 4) + "data") + Item("\xA9nam", "Title"));
    ASSERT_TRUE(partly);
    EXPECT_EQ(partly->title, "Title");
    EXPECT_EQ(partly->artist, "");
}

}  // namespace
