// A job's tag from a name pattern, a path and a source's bytes: the input is
// the pattern, a NUL, the path, a NUL, and the source. Any of them give a
// tag within what they hold, or none; the tag's ID3v2.3 bytes read back as a
// whole tag of their own length.

#include <cstdint>
#include <string>
#include <string_view>

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "tags/job_tags.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string_view TakeUpToNul(std::string_view& rest) {
    const std::size_t nul = rest.find('\0');
    const std::string_view taken = rest.substr(0, nul);
    rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
    return taken;
}

void CheckTag(const SourceTags& tags, std::size_t size) {
    for (const std::string* text : {&tags.title, &tags.artist, &tags.album, &tags.date, &tags.comment, &tags.genre,
                                    &tags.albumArtist, &tags.composer})
        FUZZ_CHECK(text->size() <= 3 * size + 2);
    for (const int32_t number : {tags.trackNumber, tags.trackTotal, tags.discNumber, tags.discTotal})
        FUZZ_CHECK(number >= 0);
    const TagGroup tag = TagGroupOf(tags, "name");
    FUZZ_CHECK(tag.Present && CharacterCount(tag.Title.str()) <= 30 && CharacterCount(tag.Year.str()) <= 4);
    FUZZ_CHECK(tag.Genre >= -1 && tag.Genre < kGenreCount);
    const std::string bytes = Id3v2Bytes(tag, tags.cover ? &*tags.cover : nullptr);
    FUZZ_CHECK(Id3v2Length(bytes) == bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view pattern = TakeUpToNul(rest);
    const std::string_view path = TakeUpToNul(rest);

    if (const std::optional<SourceTags> tags = TagsFromName(pattern, path)) {
        // A name's fields are pieces of the path.
        for (const std::string* text : {&tags->title, &tags->artist, &tags->album, &tags->date, &tags->comment,
                                        &tags->genre, &tags->albumArtist, &tags->composer})
            FUZZ_CHECK(text->size() <= path.size() && path.find(*text) != std::string_view::npos);
        CheckTag(*tags, path.size());
    }
    const std::string example = ExamplePathFor(pattern);
    if (const std::optional<SourceTags> tags = TagsFromName(pattern, example)) CheckTag(*tags, example.size());
    (void)TagsSummary(SourceTags{});

    const CodePageDecoder latin1 = [](std::string_view text, unsigned) { return FromLatin1(text); };
    if (const std::optional<SourceTags> tags =
            ReadAnySourceTags(MemoryByteReader(rest), static_cast<int64_t>(rest.size()), 1252, latin1))
        CheckTag(*tags, rest.size());
    return 0;
}
