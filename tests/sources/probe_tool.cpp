// Prints what the source probes make of each file named: built natively by
// tests/sources/probe_files_test.sh, which compares it with what Debian's
// own tools say of the same files.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "queue/source_probe.h"

int main(int argc, char** argv) {
    static const char* const kFormats[] = {"flac", "vorbis", "opus", "mp3", "aac", "alac", "wma", "wmapro",
                                           "wmalossless", "wavpack", "monkey", "tta", "musepack"};
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const ByteReader read = MemoryByteReader(bytes);
        const auto size = static_cast<int64_t>(bytes.size());
        const std::optional<SourceFacts> facts = ProbeCompressedSource(read, size);
        if (!facts) {
            std::printf("%s refused\n", argv[i]);
            continue;
        }
        std::printf("%s %s %d %d %d %llu\n", argv[i], kFormats[static_cast<int>(facts->format)], facts->rate,
                    facts->channels, facts->bits, static_cast<unsigned long long>(facts->frames));
    }
    return 0;
}
