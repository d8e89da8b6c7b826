// The MP4 probe and tag reader: any bytes give a refusal or facts and tags
// within what the format can say.

#include <cstdint>
#include <string_view>

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "queue/source_probe.h"
#include "tags/source_tags.h"
#include "tests/fuzz/source_tags_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ByteReader read = MemoryByteReader(bytes);
    const auto length = static_cast<int64_t>(size);
    if (const std::optional<SourceFacts> facts = ProbeMp4(read, length)) {
        FUZZ_CHECK(facts->channels >= 1 && facts->channels <= 8);
        FUZZ_CHECK(facts->mixedToStereo == (facts->channels > 2));
        FUZZ_CHECK(facts->frames <= (uint64_t{1} << 62));
        if (facts->format == SourceFormat::Aac) {
            // The core's rate at most 96 kHz, doubled by SBR.
            FUZZ_CHECK(facts->rate > 0 && facts->rate <= 192000);
            FUZZ_CHECK(facts->bits == 32 && facts->floatSamples);
            FUZZ_CHECK(facts->bitrate >= 0 && facts->bitrate <= 4608);  // AAC's largest frames
        } else {
            FUZZ_CHECK(facts->format == SourceFormat::Alac);
            FUZZ_CHECK(facts->rate > 0 && facts->rate <= 384000);
            FUZZ_CHECK(facts->bits == 16 || facts->bits == 20 || facts->bits == 24 || facts->bits == 32);
            FUZZ_CHECK(!facts->floatSamples && facts->bitrate == 0);
        }
    }
    const std::optional<SourceTags> tags = ReadMp4Tags(read, length);
    CheckSourceTags(tags, size);
    if (tags) {
        for (const int32_t number : {tags->trackNumber, tags->trackTotal, tags->discNumber, tags->discTotal})
            FUZZ_CHECK(number <= 999999999);  // 16 bits in "trkn", 9 digits in a free-form text
        if (tags->cover) FUZZ_CHECK(tags->cover->mimeType == "image/jpeg" || tags->cover->mimeType == "image/png");
    }
    return 0;
}
