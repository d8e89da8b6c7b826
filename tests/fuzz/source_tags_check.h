#pragma once
// What holds for the tags any reader of a source's tags gives, whatever the
// bytes: texts valid UTF-8 within what the bytes can hold (a byte becomes at
// most 3 bytes of UTF-8, Latin-1 at most 2, UTF-16 at most 1.5; "; " joins
// values), numbers not negative, the picture within its limit and the
// bytes, and a genre text that names one names a listed genre.

#include <cstddef>
#include <optional>

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "tags/source_tags.h"
#include "tests/fuzz/fuzz_check.h"

inline void CheckSourceTags(const std::optional<SourceTags>& tags, std::size_t size) {
    if (!tags) return;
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
