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
        if (ogg->format == SourceFormat::Flac) {
            // Ogg FLAC: STREAMINFO's figures, as native FLAC's.
            FUZZ_CHECK(ogg->rate > 0 && ogg->rate < (1 << 20));
            FUZZ_CHECK(ogg->channels >= 1 && ogg->channels <= 8);
            FUZZ_CHECK(ogg->bits >= 4 && ogg->bits <= 32);
        } else {
            FUZZ_CHECK(ogg->format == SourceFormat::Vorbis || ogg->format == SourceFormat::Opus);
            FUZZ_CHECK(ogg->rate > 0 && ogg->channels >= 1 && ogg->channels <= 255 && ogg->bits == 16);
        }
        // Mixed down only from three to eight channels; the decoder's stream has at most two then.
        FUZZ_CHECK(!ogg->mixedToStereo || (ogg->channels >= 3 && ogg->channels <= 8));
        const SourceFacts stream = DecodedStream(*ogg);
        FUZZ_CHECK(stream.channels == (ogg->mixedToStereo ? 2 : ogg->channels) && stream.frames == ogg->frames);
    }
    if (const std::optional<SourceFacts> mp3 = ProbeMp3(read, length)) {
        FUZZ_CHECK(mp3->rate >= 8000 && mp3->rate <= 48000);
        FUZZ_CHECK(mp3->channels == 1 || mp3->channels == 2);
        FUZZ_CHECK(!mp3->mixedToStereo);
        // A frame count holds at most 2^32 frames of 1152 samples.
        FUZZ_CHECK(mp3->frames <= uint64_t{0xFFFFFFFF} * 1152);
        const std::optional<Mp3InfoFrame> info = FindMp3InfoFrame(read, length);
        if (info) {
            // Without a count of bytes only zero is impossible; a count of zero bytes tells nothing.
            if (!info->bytes) FUZZ_CHECK(info->countPossible == (info->frames != 0));
            FUZZ_CHECK(!info->bytes || *info->bytes != 0);
            // A count that cannot be the stream's gives way to the frames in
            // the file: at most its bytes over the smallest frame (24 bytes),
            // of 1152 samples each.
            if (!info->countPossible)
                FUZZ_CHECK(mp3->frames <= static_cast<uint64_t>(length) / 24 * 1152);
        }
    } else {
        FUZZ_CHECK(!FindMp3InfoFrame(read, length));
    }
    return 0;
}
