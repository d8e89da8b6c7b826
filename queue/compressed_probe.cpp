// The probe of a compressed source: each format's own probe in turn, MP3's
// last and only for a file that starts as no other container.
#include "queue/source_probe.h"

#include "queue/container_start.h"

std::optional<SourceFacts> ProbeCompressedSource(const ByteReader& read, int64_t size) {
    for (const auto probe : {ProbeFlac, ProbeOgg, ProbeMp4, ProbeAsf, ProbeWavPack, ProbeMonkey, ProbeTta, ProbeMusepack})
        if (std::optional<SourceFacts> facts = probe(read, size)) return facts;
    uint8_t start[16];
    const std::optional<std::size_t> got = read(0, start, sizeof start);
    if (got && StartsAsOtherContainer(std::string_view(reinterpret_cast<const char*>(start), *got)))
        return std::nullopt;
    return ProbeMp3(read, size);
}
