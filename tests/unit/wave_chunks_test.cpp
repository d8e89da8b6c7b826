// The WAV header probe's chunk walk, by a table of headers built here: the
// format chunk behind other chunks (odd sizes padded), WAVE_FORMAT_EXTENSIBLE's
// sub-format and mask, RF64 and BW64 sizes from ds64, the plain layout read
// as it always was; and the figures of a form sourcedec decodes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "queue/probe_bytes.h"

namespace {

// Gives the low bytes of the value, lowest first, as RIFF stores numbers: Le(44100, 4) is 44 AC 00
// 00. Bytes beyond the width are dropped.
std::string Le(uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string Chunk(const std::string& id, const std::string& body) {
    // The size field leaves out the padding byte: a body of 27 bytes is stored with size 27 but
    // takes 8 + 27 + 1 = 36 bytes, and a walk that forgets the last one looks for the next id a
    // byte too early.
    return id + Le(body.size(), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// The length is given because the text starts with a zero byte; without it the string would be
// empty. Behind a two-byte sub-format tag it completes a 16-byte GUID.
const std::string kGuidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);

std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    // Byte rate and frame size follow from the other fields: 44100 Hz, 2 channels and 16 bits give
    // 176400 bytes a second and 4 bytes a frame. The product is taken in 64 bits so that it can't
    // overflow before the division.
    return Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(uint64_t{rate} * channels * bits / 8, 4) +
           Le(channels * bits / 8, 2) + Le(bits, 2);
}

std::string Extensible(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t mask) {
    // The outer tag only says "extensible"; the real encoding is subTag. The 22 is the size of
    // what follows it: 2 bytes of valid bits, 4 of mask and 16 of GUID.
    return Fmt(0xFFFE, channels, rate, bits) + Le(22, 2) + Le(bits, 2) + Le(mask, 4) + Le(subTag, 2) + kGuidTail;
}

// A RIFF (or RF64, BW64) WAVE file of these chunks.
std::string Wave(const std::string& chunks, const std::string& riff = "RIFF") {
    // RIFF counts the four bytes of "WAVE" and the chunks. The 64-bit forms put FFFFFFFF here,
    // which sends the reader to ds64 for the size.
    return riff + Le(riff == "RIFF" ? 4 + chunks.size() : 0xFFFFFFFF, 4) + "WAVE" + chunks;
}

struct Case {
    const char* name;
    std::string file;
    bool recognised;
    int32_t channels, bits, rate;
    WaveContainer container;
    WaveEncoding encoding;
    bool extensible;
    uint32_t mask;
    int64_t frames;  // -1: none told
};

TEST(WaveChunksTest, TheWalkFindsTheFormatAndItsForm) {
    // In the rows that share these 400 bytes the frame count follows from the frame size: 400 / 4
    // = 100 for 16-bit stereo, 400 / 8 = 50 for 32-bit float stereo, 400 / 1 = 400 for mono A-law
    // and 400 / 16 = 25 for 64-bit float stereo.
    const std::string samples(400, '\x01');  // 100 frames of 16-bit stereo
    const std::string pcm = Chunk("fmt ", Fmt(1, 2, 44100, 16));
    const std::string data = Chunk("data", samples);
    // A data chunk that claims 4000 bytes is held to the 400 present. The ds64 of the BW64 row
    // tells 200 bytes, fewer than the 400 there, so its 50 frames can only come from ds64. An
    // extensible header with an unknown GUID is still recognised, but as Other and with mask 0,
    // though the header holds 3.
    const Case cases[] = {
        {"plain 44-byte layout", Wave(pcm + data), true, 2, 16, 44100, WaveContainer::Riff, WaveEncoding::Pcm,
         false, 0, 100},
        {"JUNK of an odd size first", Wave(Chunk("JUNK", std::string(27, '\0')) + pcm + data), true, 2, 16, 44100,
         WaveContainer::Riff, WaveEncoding::Pcm, false, 0, 100},
        {"LIST and bext first", Wave(Chunk("LIST", "INFOINAM\x05\0\0\0Tone\0\0") + Chunk("bext", std::string(257, 'b')) +
                                     pcm + data),
         true, 2, 16, 44100, WaveContainer::Riff, WaveEncoding::Pcm, false, 0, 100},
        {"fact and PEAK first, float",
         Wave(Chunk("fact", Le(50, 4)) + Chunk("PEAK", std::string(24, '\0')) + Chunk("fmt ", Fmt(3, 2, 48000, 32)) +
              data),
         true, 2, 32, 48000, WaveContainer::Riff, WaveEncoding::Float, false, 0, 50},
        {"A-law", Wave(Chunk("fmt ", Fmt(6, 1, 44100, 8) + Le(0, 2)) + data), true, 1, 8, 44100,
         WaveContainer::Riff, WaveEncoding::ALaw, false, 0, 400},
        {"µ-law", Wave(Chunk("fmt ", Fmt(7, 2, 44100, 8) + Le(0, 2)) + data), true, 2, 8, 44100,
         WaveContainer::Riff, WaveEncoding::MuLaw, false, 0, 200},
        {"extensible PCM of 6 channels",
         Wave(Chunk("fmt ", Extensible(1, 6, 48000, 24, 0x3F)) + Chunk("data", std::string(180, '\0'))), true, 6,
         24, 48000, WaveContainer::Riff, WaveEncoding::Pcm, true, 0x3F, 10},
        {"extensible float 64", Wave(Chunk("fmt ", Extensible(3, 2, 44100, 64, 3)) + data), true, 2, 64, 44100,
         WaveContainer::Riff, WaveEncoding::Float, true, 3, 25},
        {"extensible of an unknown GUID",
         Wave(Chunk("fmt ", Fmt(0xFFFE, 2, 44100, 16) + Le(22, 2) + Le(16, 2) + Le(3, 4) + Le(1, 2) +
                                std::string(14, 'x')) +
              data),
         true, 2, 16, 44100, WaveContainer::Riff, WaveEncoding::Other, true, 0, 100},
        {"data claiming more than the file", Wave(pcm + "data" + Le(4000, 4) + samples), true, 2, 16, 44100,
         WaveContainer::Riff, WaveEncoding::Pcm, false, 0, 100},
        {"RF64 with ds64",
         Wave(Chunk("ds64", Le(0, 8) + Le(400, 8) + Le(100, 8) + Le(0, 4)) + pcm + "data" + Le(0xFFFFFFFF, 4) +
                  samples,
              "RF64"),
         true, 2, 16, 44100, WaveContainer::Rf64, WaveEncoding::Pcm, false, 0, 100},
        {"BW64 with ds64",
         Wave(Chunk("ds64", Le(0, 8) + Le(200, 8) + Le(50, 8) + Le(0, 4)) + pcm + "data" + Le(0xFFFFFFFF, 4) +
                  samples,
              "BW64"),
         true, 2, 16, 44100, WaveContainer::Rf64, WaveEncoding::Pcm, false, 0, 50},
        {"RF64 without a format chunk", Wave(Chunk("JUNK", std::string(40, '\0')), "RF64"), false, 0, 0, 0,
         WaveContainer::Riff, WaveEncoding::Pcm, false, 0, -1},
        {"MPEG layer 3 behind a JUNK chunk", Wave(Chunk("JUNK", "ab") + Chunk("fmt ", Fmt(85, 2, 44100, 0)) + data),
         false, 0, 0, 0, WaveContainer::Riff, WaveEncoding::Pcm, false, 0, -1},
        // No format chunk before the samples: the fixed offsets, as always.
        {"data before fmt", Wave(Chunk("data", std::string(4, '\0')) + Chunk("fmt ", Fmt(1, 2, 44100, 16)) + data),
         true, 0, 0, 16, WaveContainer::Riff, WaveEncoding::Other, false, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbedHeader header = ReadHeader(MemoryByteReader(c.file), static_cast<int64_t>(c.file.size()));
        ASSERT_EQ(header.recognised, c.recognised);
        if (!c.recognised) continue;
        // This row is told by its name, so the two strings must change together. Its table figures
        // are not compared. Offset 34 falls on the second chunk's channel count, so bits comes out
        // as 2.
        if (std::string(c.name) == "data before fmt") {
            // Bytes 20 to 35 read as they always were: inside the first chunks.
            EXPECT_EQ(header.bits, static_cast<int32_t>(static_cast<uint8_t>(c.file[34]) | (c.file[35] << 8)));
            continue;
        }
        EXPECT_EQ(header.channels, c.channels);
        EXPECT_EQ(header.bits, c.bits);
        EXPECT_EQ(header.rate, c.rate);
        EXPECT_EQ(header.form.container, c.container);
        EXPECT_EQ(header.form.encoding, c.encoding);
        EXPECT_EQ(header.form.extensible, c.extensible);
        EXPECT_EQ(header.form.channelMask, c.mask);
        // A missing count turns into -1, which no row that gets this far expects, so it fails the
        // row.
        EXPECT_EQ(header.frames.value_or(-1), c.frames);
    }
}

// Which forms each program's encoder reads, and what the decoder makes of the rest.
TEST(WaveChunksTest, EachProgramNamesTheFormsItsEncoderReads) {
    // Reading a form and decoding it are separate questions: LAME takes 12-bit AIFF, which the
    // decoder does not, and with float it is the other way round.
    struct Row {
        const char* name;
        WaveForm form;
        bool lameReads;
        bool bladeEncReads;
        bool decodable;
        uint32_t outChannels, outBits;  // what sourcedec writes; for BladeEnc always 16 bits
    };
    // The decoder's output keeps 8, 16, 24 and 32 bits of mono or stereo PCM. 64-bit float comes
    // down to 32, A-law and µ-law go from 8 up to 16, and more than two channels are mixed to
    // stereo, where 8 bits also become 16.
    const Row rows[] = {
        {"PCM 16 stereo", {WaveContainer::Riff, WaveEncoding::Pcm, false, 2, 16, 0}, true, true, true, 2, 16},
        {"PCM 16 extensible", {WaveContainer::Riff, WaveEncoding::Pcm, true, 2, 16, 3}, true, false, true, 2, 16},
        {"PCM 8 mono", {WaveContainer::Riff, WaveEncoding::Pcm, false, 1, 8, 0}, true, true, true, 1, 8},
        {"PCM 24 extensible", {WaveContainer::Riff, WaveEncoding::Pcm, true, 2, 24, 3}, true, false, true, 2, 24},
        {"PCM 32", {WaveContainer::Riff, WaveEncoding::Pcm, false, 2, 32, 0}, true, false, true, 2, 32},
        {"AIFF 16", {WaveContainer::Aiff, WaveEncoding::Pcm, false, 2, 16, 0}, true, true, true, 2, 16},
        {"AIFF 24", {WaveContainer::Aiff, WaveEncoding::Pcm, false, 1, 24, 0}, true, false, true, 1, 24},
        {"float 32", {WaveContainer::Riff, WaveEncoding::Float, false, 2, 32, 0}, false, false, true, 2, 32},
        {"float 64", {WaveContainer::Riff, WaveEncoding::Float, true, 2, 64, 3}, false, false, true, 2, 32},
        {"A-law", {WaveContainer::Riff, WaveEncoding::ALaw, false, 1, 8, 0}, false, false, true, 1, 16},
        {"µ-law", {WaveContainer::Riff, WaveEncoding::MuLaw, false, 2, 8, 0}, false, false, true, 2, 16},
        {"RF64 PCM 16", {WaveContainer::Rf64, WaveEncoding::Pcm, false, 2, 16, 0}, false, false, true, 2, 16},
        {"6 channels of 24", {WaveContainer::Riff, WaveEncoding::Pcm, true, 6, 24, 0x3F}, false, false, true, 2, 24},
        {"3 channels of 8", {WaveContainer::Riff, WaveEncoding::Pcm, false, 3, 8, 0}, false, false, true, 2, 16},
        {"ADPCM", {WaveContainer::Riff, WaveEncoding::Other, false, 2, 4, 0}, false, false, false, 2, 4},
        {"PCM 12 in AIFF", {WaveContainer::Aiff, WaveEncoding::Pcm, false, 2, 12, 0}, true, false, false, 2, 12},
        {"19 channels", {WaveContainer::Riff, WaveEncoding::Pcm, false, 19, 16, 0}, false, false, false, 2, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LameReadsWaveForm(row.form), row.lameReads);
        EXPECT_EQ(BladeEncReadsWaveForm(row.form), row.bladeEncReads);
        EXPECT_EQ(DecodableWaveForm(row.form), row.decodable);
        // An answer comes back even for a form that can't be decoded, such as 2 channels of 16
        // bits for the 19 channels, so DecodableWaveForm has to be asked as well.
        const DecodedForm out = DecodedFormOf(row.form);
        EXPECT_EQ(out.channels, row.outChannels);
        EXPECT_EQ(out.bits, row.outBits);
        // With true the depth is 16 whatever the source, raised from 8 or lowered from 24; the
        // channels don't change.
        const DecodedForm sixteen = DecodedFormOf(row.form, true);
        EXPECT_EQ(sixteen.channels, row.outChannels);
        EXPECT_EQ(sixteen.bits, 16u);
    }
}

// A decoded form's figures are those of the stream sourcedec writes: what
// the encoder gets, stereo for a downmix.
TEST(WaveChunksTest, DecodedFiguresCountTheDecodersStream) {
    const std::vector<int> rates = {16000, 22050, 32000, 44100, 48000};
    const ProbeRules rules{128, true, rates};
    // 6 channels of 24 bits, 48000 frames (one second): decoded to stereo of 24 bits.
    const std::string six = Wave(Chunk("fmt ", Extensible(1, 6, 48000, 24, 0x3F)) +
                                 Chunk("data", std::string(size_t{48000} * 18, '\0')));
    const ProbedHeader header = ReadHeader(MemoryByteReader(six), static_cast<int64_t>(six.size()));
    ASSERT_TRUE(header.recognised);
    // The 44 bytes are the plain header; each of the 48000 frames shrinks from 6 * 3 = 18 bytes to
    // 2 * 3 = 6.
    EXPECT_EQ(DecodedWaveSize(header), 44 + 48000 * 6);
    const std::optional<ProbedJob> job = ProbeDecodedWaveFigures(header, rules);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->channels, 2);
    EXPECT_EQ(job->bits, 24);
    EXPECT_EQ(job->rate, 48000);
    EXPECT_EQ(job->seconds, 0);  // 1 s rounds to a multiple of 8

    // A-law at 8000 Hz: a rate quillet does not take, decoded or not.
    const std::string alaw = Wave(Chunk("fmt ", Fmt(6, 1, 8000, 8) + Le(0, 2)) + Chunk("data", std::string(800, 'a')));
    const ProbedHeader low = ReadHeader(MemoryByteReader(alaw), static_cast<int64_t>(alaw.size()));
    ASSERT_TRUE(low.recognised);
    EXPECT_FALSE(ProbeDecodedWaveFigures(low, rules));
    // The size is told even without a job: 800 one-byte samples become 800 of two bytes, 1644
    // bytes in all.
    EXPECT_EQ(DecodedWaveSize(low), 44 + 800 * 2);

    // For BladeEnc the stream is of 16 bits.
    ProbeRules sixteen = rules;
    // Set on a copy, as the RF64 check at the end uses the rules without this flag.
    // DecodedWaveSize gets the same choice as its second argument, so the two must agree.
    sixteen.decodesWaveToSixteenBits = true;
    EXPECT_EQ(DecodedWaveSize(header, true), 44 + 48000 * 4);
    const std::optional<ProbedJob> sixteenJob = ProbeDecodedWaveFigures(header, sixteen);
    ASSERT_TRUE(sixteenJob);
    EXPECT_EQ(sixteenJob->channels, 2);
    EXPECT_EQ(sixteenJob->bits, 16);

    // An RF64 file is never taken as it is.
    const std::string rf64 = Wave(Chunk("ds64", Le(0, 8) + Le(400, 8) + Le(100, 8) + Le(0, 4)) +
                                      Chunk("fmt ", Fmt(1, 2, 44100, 16)) + "data" + Le(0xFFFFFFFF, 4) +
                                      std::string(400, '\0'),
                                  "RF64");
    const ProbedHeader big = ReadHeader(MemoryByteReader(rf64), static_cast<int64_t>(rf64.size()));
    ASSERT_TRUE(big.recognised);
    // The samples are plain 16-bit stereo at a listed rate, so the container alone keeps the file
    // from being taken directly; by way of the decoder it gives a job.
    EXPECT_FALSE(ProbeFigures(big, static_cast<int64_t>(rf64.size()), rules));
    ASSERT_TRUE(ProbeDecodedWaveFigures(big, rules));
}

}  // namespace
