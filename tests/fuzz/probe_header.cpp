// The header probe over any file start: the header read from the bytes (a
// WAV file's chunk walk, WAVE_FORMAT_EXTENSIBLE, RF64's ds64 chunk, AIFF),
// and the job's figures from it for both programs' rules at extreme
// bitrates and sizes, as the encoder reads it and as sourcedec decodes it.

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "queue/probe_bytes.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const std::vector<int> kQuilletRates = {16000, 22050, 32000, 44100, 48000};
const std::vector<int> kFendrelRates = {32000, 44100, 48000};
constexpr int32_t kBitrates[] = {std::numeric_limits<int32_t>::min(), 8, 128, 320,
                                 std::numeric_limits<int32_t>::max()};

void CheckFigures(const ProbedHeader& header, int64_t size) {
    for (const bool quillet : {true, false}) {
        for (const int32_t bitrate : kBitrates) {
            const ProbeRules rules{bitrate, quillet, quillet ? kQuilletRates : kFendrelRates};
            const std::optional<ProbedJob> job = ProbeFigures(header, size, rules);
            if (!job) continue;
            FUZZ_CHECK(header.recognised && size <= kLargestSource);
            FUZZ_CHECK(job->channels == header.channels && job->bits == header.bits && job->rate == header.rate);
            FUZZ_CHECK(job->channels > 0 && job->bits > 0 && job->rate > 0);
            FUZZ_CHECK(job->seconds >= 0 && job->seconds % 8 == 0);
            FUZZ_CHECK(quillet || job->bitrate == bitrate);
            WaveGroup wave;
            wave.Size = size;
            wave.Channels = job->channels;
            wave.Bits = job->bits;
            wave.Rate = job->rate;
            for (const int32_t other : kBitrates) {
                const int64_t estimate = EstimatedMp3Size(wave, other);
                FUZZ_CHECK(estimate >= 0);
            }
        }
    }
}

// The figures of the stream sourcedec writes for a form the encoder does not
// read: quillet's at the decoded form's bits, fendrel's at 16 bits.
void CheckDecodedFigures(const ProbedHeader& header) {
    for (const bool quillet : {true, false}) {
        const int64_t decodedSize = DecodedWaveSize(header, !quillet);
        FUZZ_CHECK(decodedSize >= 44);
        for (const int32_t bitrate : kBitrates) {
            const ProbeRules rules{bitrate, quillet, quillet ? kQuilletRates : kFendrelRates, quillet, !quillet};
            const std::optional<ProbedJob> job = ProbeDecodedWaveFigures(header, rules);
            if (!job) continue;
            FUZZ_CHECK(header.recognised && header.frames && DecodableWaveForm(header.form));
            const DecodedForm out = DecodedFormOf(header.form, !quillet);
            FUZZ_CHECK(job->channels == static_cast<int32_t>(out.channels) && job->rate == header.rate);
            FUZZ_CHECK(quillet || out.bits == 16);
            FUZZ_CHECK(out.channels >= 1 && out.channels <= 2 && out.channels <= header.form.channels);
            FUZZ_CHECK(job->bits == static_cast<int32_t>(out.bits) && out.bits % 8 == 0);
            FUZZ_CHECK(decodedSize == static_cast<int64_t>(44 + *header.frames * out.channels * (out.bits / 8)));
            FUZZ_CHECK(job->seconds >= 0 && job->seconds % 8 == 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ByteReader read = MemoryByteReader(bytes);
    const auto length = static_cast<int64_t>(size);
    // As it is, as the start of a file of 2 GB, and as that of the largest
    // file the probe takes and of one byte more (the rest unreadable, as of a
    // file cut short while it is probed).
    for (const int64_t claimed : {length, int64_t{0x7FFFFFFF}, kLargestSource, kLargestSource + 1}) {
        const ProbedHeader header = ReadHeader(read, claimed);
        if (!header.recognised) FUZZ_CHECK(header.channels == 0 && header.bits == 0 && header.rate == 0);
        if (header.recognised) FUZZ_CHECK(size >= 12);
        // An RF64 file is taken only as sourcedec decodes it.
        if (header.form.container == WaveContainer::Rf64)
            FUZZ_CHECK(!ProbeFigures(header, claimed, ProbeRules{128, true, kQuilletRates}));
        CheckFigures(header, claimed);
        CheckDecodedFigures(header);
    }
    return 0;
}
