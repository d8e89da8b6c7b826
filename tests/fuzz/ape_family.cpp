// The probes of WavPack, Monkey's Audio, TTA and Musepack sources and the
// reader of their APE tags: any bytes give a refusal, or facts within what
// the formats can say and the decoder plays, or tags within what the bytes
// can hold, their texts UTF-8, their picture within its limit.

#include <cstdint>
#include <string_view>

#include "utils/utf8.h"
#include "queue/source_probe.h"
#include "tags/source_tags.h"
#include "tests/fuzz/source_tags_check.h"

namespace {

// What holds for every one of these formats' facts.
void CheckFacts(const SourceFacts& facts, SourceFormat format) {
    FUZZ_CHECK(facts.format == format);
    FUZZ_CHECK(facts.rate > 0);
    FUZZ_CHECK(facts.channels >= 1);
    FUZZ_CHECK(facts.bitrate >= 0);
    FUZZ_CHECK(facts.mixedToStereo == (facts.channels > 2 && (format != SourceFormat::Tta || facts.channels <= 8)));
    const SourceFacts stream = DecodedStream(facts);
    FUZZ_CHECK(stream.channels == (facts.mixedToStereo ? 2 : facts.channels) && stream.frames == facts.frames);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ByteReader read = MemoryByteReader(bytes);
    const auto length = static_cast<int64_t>(size);
    if (const std::optional<SourceFacts> wv = ProbeWavPack(read, length)) {
        CheckFacts(*wv, SourceFormat::WavPack);
        FUZZ_CHECK(wv->channels <= 4096);  // twelve bits of count in the long channel info
        FUZZ_CHECK(wv->floatSamples ? wv->bits == 32 : (wv->bits == 8 || wv->bits == 16 || wv->bits == 24 || wv->bits == 32));
        FUZZ_CHECK(wv->frames < 0xFFFFFFFFu && (wv->frames != 0 || wv->bitrate == 0));
    }
    if (const std::optional<SourceFacts> ape = ProbeMonkey(read, length)) {
        CheckFacts(*ape, SourceFormat::Monkey);
        FUZZ_CHECK(ape->channels <= 2 && (ape->bits == 8 || ape->bits == 16 || ape->bits == 24));
        FUZZ_CHECK(!ape->floatSamples && ape->bitrate == 0 && ape->frames > 0);
        // Every frame has its 4-byte seek table entry in the file.
        FUZZ_CHECK(ape->frames <= (static_cast<uint64_t>(size) / 4) * 0x7FFFFFFFull);
    }
    if (const std::optional<SourceFacts> tta = ProbeTta(read, length)) {
        CheckFacts(*tta, SourceFormat::Tta);
        FUZZ_CHECK(tta->channels <= 16 && tta->bits >= 1 && tta->bits <= 24 && tta->rate <= 1000000);
        FUZZ_CHECK(!tta->floatSamples && tta->bitrate == 0 && tta->frames > 0 && tta->frames <= 0xFFFFFFFFu);
    }
    if (const std::optional<SourceFacts> mpc = ProbeMusepack(read, length)) {
        CheckFacts(*mpc, SourceFormat::Musepack);
        FUZZ_CHECK(mpc->rate == 44100 || mpc->rate == 48000 || mpc->rate == 37800 || mpc->rate == 32000);
        FUZZ_CHECK(mpc->channels <= 2 && mpc->bits == 16 && !mpc->floatSamples);
        FUZZ_CHECK(mpc->frames != 0 || mpc->bitrate == 0);
    }
    CheckSourceTags(ReadApeTags(read, length), size);
    return 0;
}
