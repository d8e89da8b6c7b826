// The probe of a compressed source: each format's own probe in turn.
#include "queue/source_probe.h"

std::optional<SourceFacts> ProbeCompressedSource(const ByteReader& read, int64_t size) {
    for (const auto probe : {ProbeFlac, ProbeOgg, ProbeMp4, ProbeAsf, ProbeWavPack, ProbeMonkey, ProbeTta, ProbeMusepack,
                             ProbeMp3})
        if (std::optional<SourceFacts> facts = probe(read, size)) return facts;
    return std::nullopt;
}
