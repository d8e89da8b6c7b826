// The readers of sources' tags: any bytes give no tags or tags within what
// the bytes can hold, their texts UTF-8, their picture within its limit.

#include <cstdint>
#include <string_view>

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "tags/source_tags.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void Check(const std::optional<SourceTags>& tags, std::size_t size) {
    if (!tags) return;
    // A byte becomes at most 3 bytes of UTF-8 (a Latin-1 or UTF-16 text at most 2 or 1.5 per byte; "; " joins).
    for (const std::string* text : {&tags->title, &tags->artist, &tags->album, &tags->date, &tags->comment, &tags->genre,
                                    &tags->albumArtist, &tags->composer, &tags->copyright}) {
        FUZZ_CHECK(IsValidUtf8(*text));
        FUZZ_CHECK(text->size() <= 3 * size);
    }
    for (const int32_t number : {tags->trackNumber, tags->trackTotal, tags->discNumber, tags->discTotal})
        FUZZ_CHECK(number >= 0);
    if (tags->cover) {
        FUZZ_CHECK(tags->cover->bytes.size() <= kLargestPicture && tags->cover->bytes.size() <= size);
        FUZZ_CHECK(IsValidUtf8(tags->cover->mimeType) && IsValidUtf8(tags->cover->description));
        FUZZ_CHECK(tags->cover->pictureType >= 0 && tags->cover->pictureType <= 255);
    }
    if (const std::optional<int32_t> genre = GenreIndexOf(tags->genre)) FUZZ_CHECK(*genre >= 0 && *genre < kGenreCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ByteReader read = MemoryByteReader(bytes);
    const auto length = static_cast<int64_t>(size);
    // The code page's own conversion needs Windows: Latin-1 stands in for it.
    const CodePageDecoder latin1 = [](std::string_view text, unsigned) { return FromLatin1(text); };
    Check(ReadWavTags(read, length, 1252, latin1), size);
    Check(ReadAiffTags(read, length), size);
    Check(ReadFlacTags(read, length), size);
    Check(ReadOggTags(read, length), size);
    Check(ReadMp3Tags(read, length), size);
    if (const std::optional<int32_t> genre = GenreIndexOf(bytes)) FUZZ_CHECK(*genre >= 0 && *genre < kGenreCount);
    return 0;
}
