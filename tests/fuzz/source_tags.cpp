// The readers of sources' tags: any bytes give no tags or tags within what
// the bytes can hold, their texts UTF-8, their picture within its limit.

#include <cstdint>
#include <string_view>

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "tags/source_tags.h"
#include "tests/fuzz/source_tags_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ByteReader read = MemoryByteReader(bytes);
    const auto length = static_cast<int64_t>(size);
    // The code page's own conversion needs Windows: Latin-1 stands in for it.
    const CodePageDecoder latin1 = [](std::string_view text, unsigned) { return FromLatin1(text); };
    CheckSourceTags(ReadWavTags(read, length, 1252, latin1), size);
    CheckSourceTags(ReadAiffTags(read, length), size);
    CheckSourceTags(ReadFlacTags(read, length), size);
    CheckSourceTags(ReadOggTags(read, length), size);
    CheckSourceTags(ReadMp3Tags(read, length), size);
    if (const std::optional<int32_t> genre = GenreIndexOf(bytes)) FUZZ_CHECK(*genre >= 0 && *genre < kGenreCount);
    return 0;
}
