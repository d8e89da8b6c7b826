// The probes of compressed sources: any bytes give a refusal or facts within
// what the formats can say.

#include <cstdint>
#include <string_view>

#include "queue/source_probe.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ByteReader read = MemoryByteReader(bytes);
    const auto length = static_cast<int64_t>(size);
    if (const std::optional<SourceFacts> flac = ProbeFlac(read, length)) {
        FUZZ_CHECK(flac->rate > 0 && flac->rate < (1 << 20));
        FUZZ_CHECK(flac->channels >= 1 && flac->channels <= 8);
        FUZZ_CHECK(flac->bits >= 4 && flac->bits <= 32);
        FUZZ_CHECK(flac->frames < (uint64_t{1} << 36));
    }
    if (const std::optional<SourceFacts> ogg = ProbeOgg(read, length)) {
        FUZZ_CHECK(ogg->format == SourceFormat::Vorbis || ogg->format == SourceFormat::Opus);
        FUZZ_CHECK(ogg->rate > 0 && ogg->channels >= 1 && ogg->channels <= 255 && ogg->bits == 16);
    }
    if (const std::optional<SourceFacts> mp3 = ProbeMp3(read, length)) {
        FUZZ_CHECK(mp3->rate >= 8000 && mp3->rate <= 48000);
        FUZZ_CHECK(mp3->channels == 1 || mp3->channels == 2);
        // A frame count holds at most 2^32 frames of 1152 samples.
        FUZZ_CHECK(mp3->frames <= uint64_t{0xFFFFFFFF} * 1152);
    }
    return 0;
}
