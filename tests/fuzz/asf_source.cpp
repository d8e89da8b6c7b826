// The ASF (WMA) readers: any bytes give a refusal or facts within what a
// WMA stream can be, and no tags or tags whose texts are UTF-8 within what
// the bytes can hold.

#include <cstdint>
#include <string_view>

#include "utils/utf8.h"
#include "queue/source_probe.h"
#include "tags/source_tags.h"
#include "tests/fuzz/source_tags_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ByteReader read = MemoryByteReader(bytes);
    const auto length = static_cast<int64_t>(size);
    if (const std::optional<SourceFacts> facts = ProbeAsf(read, length)) {
        FUZZ_CHECK(facts->rate > 0 && facts->rate <= 192000);
        FUZZ_CHECK(facts->channels >= 1 && facts->channels <= 8);
        FUZZ_CHECK(facts->mixedToStereo == (facts->channels > 2));
        switch (facts->format) {
        case SourceFormat::Wma:
            FUZZ_CHECK(facts->channels <= 2 && facts->rate <= 50000);
            [[fallthrough]];
        case SourceFormat::WmaPro:
            // The header's bytes per second in kbit/s: under 500 bit/s rounds to 0.
            FUZZ_CHECK(facts->bits == 32 && facts->floatSamples);
            FUZZ_CHECK(facts->bitrate >= 0 && facts->bitrate <= (int64_t{0xFFFFFFFF} * 8 + 500) / 1000);
            break;
        case SourceFormat::WmaLossless:
            FUZZ_CHECK((facts->bits == 16 || facts->bits == 24) && !facts->floatSamples && facts->bitrate == 0);
            break;
        default:
            FUZZ_CHECK(false);
        }
        // At most 2^64 100-ns units of the rate, in whole milliseconds.
        FUZZ_CHECK(facts->frames <= (~uint64_t{0} / 10000 / 1000 + 1) * static_cast<uint64_t>(facts->rate));
        const SourceFacts stream = DecodedStream(*facts);
        FUZZ_CHECK(stream.channels == (facts->mixedToStereo ? 2 : facts->channels) && stream.frames == facts->frames);
    }
    CheckSourceTags(ReadAsfTags(read, length), size);
    return 0;
}
