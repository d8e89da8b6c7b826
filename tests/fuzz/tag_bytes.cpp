// The ID3 version 1 tag: any texts and genre made into the 128 bytes, which
// read back field by field to the texts (in Latin-1, cut to their fields, NUL padded)
// and to the genre chosen in the sorted list.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The field of `width` bytes at `at` as the text it was made from: the text
// in Latin-1 cut to the field, NUL padded.
template <std::size_t Capacity>
void CheckField(const std::array<uint8_t, kTagSize>& bytes, std::size_t at, const CountedText<Capacity>& text) {
    std::string expected = ToLatin1(text.str(), Capacity);
    expected.resize(Capacity, '\0');
    FUZZ_CHECK(std::memcmp(bytes.data() + at, expected.data(), Capacity) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    TagGroup tag;
    tag.Present = true;
    tag.Genre = input.ConsumeIntegralInRange<int32_t>(-3, kGenreCount + 3);
    if (input.ConsumeBool()) tag.Genre = input.ConsumeIntegral<int32_t>();
    tag.Title = input.ConsumeRandomLengthString(64);
    tag.Artist = input.ConsumeRandomLengthString(64);
    tag.Album = input.ConsumeRandomLengthString(64);
    tag.Year = input.ConsumeRandomLengthString(16);
    tag.Comment = input.ConsumeRemainingBytesAsString();

    const std::array<uint8_t, kTagSize> bytes = TagBytes(tag);
    FUZZ_CHECK(std::memcmp(bytes.data(), "TAG", 3) == 0);
    CheckField(bytes, 3, tag.Title);
    CheckField(bytes, 33, tag.Artist);
    CheckField(bytes, 63, tag.Album);
    CheckField(bytes, 93, tag.Year);
    CheckField(bytes, 97, tag.Comment);
    if (tag.Genre >= 0 && tag.Genre < kGenreCount) {
        FUZZ_CHECK(bytes[127] < kGenreCount);
        FUZZ_CHECK(SortedGenreNames()[static_cast<std::size_t>(tag.Genre)] == GenreNamesByNumber()[bytes[127]]);
    } else {
        FUZZ_CHECK(bytes[127] == 255);
    }
    return 0;
}
