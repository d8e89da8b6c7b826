/*
 * Picks a tag reader by a source's first bytes, and derives the same SourceTags from a path by a
 * name pattern, so that TagGroupOf can turn either into a job's TagGroup. On the name side,
 * pattern and path are cut at separators and their last parts paired; each pattern part becomes
 * tokens, which a backtracking matcher fits to its path part. One constant field table ties
 * pattern names to SourceTags members and serves parsing, matching and the example path alike.
 * Nothing is kept between calls: a matcher with its captures lives for one part.
 */
#include "tags/job_tags.h"

#include <algorithm>
#include <vector>

#include "utils/utf8.h"
#include "tags/tag_reading.h"
#include "queue/container_start.h"

// ---- a source's tags --------------------------------------------------------------

std::optional<SourceTags> ReadAnySourceTags(const ByteReader& read, int64_t size, unsigned ansiCodePage,
                                            const CodePageDecoder& decode) {
    uint8_t magic[16] = {};
    const std::optional<std::size_t> got = read(0, magic, sizeof magic);
    // Four bytes are the least the comparisons below need; the MP4 test looks at bytes 4 to 7 and
    // so checks for eight itself.
    if (!got || *got < 4) return std::nullopt;
    const std::string_view head(reinterpret_cast<const char*>(magic), *got);
    const std::string_view kind = head.substr(0, 4);
    if (kind == "RIFF") return ReadWavTags(read, size, ansiCodePage, decode);
    if (kind == "FORM") return ReadAiffTags(read, size);
    if (kind == "OggS") return ReadOggTags(read, size);
    if (head == kAsfHeader) return ReadAsfTags(read, size);
    if (head.size() >= 8 && IsMp4Box(head.substr(4, 4))) return ReadMp4Tags(read, size);
    uint8_t afterTag[4] = {};
    // Without an ID3v2 tag AfterId3v2 gives 0 and the first four bytes are looked at again. With a
    // tag whose body is 1000 bytes and which has no footer, the look is at offset 1010.
    const std::optional<std::size_t> gotAfter = read(tag_reading::AfterId3v2(read, size), afterTag, sizeof afterTag);
    if (gotAfter && *gotAfter == sizeof afterTag &&
        CarriesApeTags(std::string_view(reinterpret_cast<const char*>(afterTag), sizeof afterTag)))
        return ReadApeTags(read, size);
    // FLAC is tried before MP3 because ReadMp3Tags is the last resort: it needs no signature of
    // the audio itself, just an ID3 tag at the start or the end.
    if (std::optional<SourceTags> flac = ReadFlacTags(read, size)) return flac;
    return ReadMp3Tags(read, size);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first four digits in a row ("2001-05-12", "12.05.2001", "May 2001" give
// "2001"); without them the date's first four characters.
std::string YearOf(std::string_view date) {
    // Testing i + 4 against the size keeps all four lookups inside the text. In "12.05.2001" the
    // windows at 0 to 5 each contain a dot, and the one at 6 gives "2001".
    for (std::size_t i = 0; i + 4 <= date.size(); ++i)
        if (IsDigit(date[i]) && IsDigit(date[i + 1]) && IsDigit(date[i + 2]) && IsDigit(date[i + 3]))
            return std::string(date.substr(i, 4));
    return std::string(date);
}

}  // namespace

TagGroup TagGroupOf(const SourceTags& tags, const std::string& fileName, const std::string& coverPath) {
    TagGroup tag;
    tag.Present = true;
    // The file name stands in here alone; details.Title below keeps the source's own title, empty
    // or not, so the two can differ.
    tag.Title = tags.title.empty() ? fileName : tags.title;
    tag.Artist = tags.artist;
    tag.Album = tags.album;
    tag.Comment = tags.comment;
    tag.Year = YearOf(tags.date);
    tag.Genre = GenreIndexOf(tags.genre).value_or(-1);
    TagDetails details;
    details.Title = tags.title;
    details.Artist = tags.artist;
    details.Album = tags.album;
    details.Comment = tags.comment;
    details.Genre = tags.genre;
    // Keeps the index that was found for details.Genre beside the text, -1 included when the text
    // is not in the list.
    details.GenreNamed = tag.Genre;
    details.Track = tags.trackNumber;
    details.TrackTotal = tags.trackTotal;
    details.Disc = tags.discNumber;
    details.DiscTotal = tags.discTotal;
    details.AlbumArtist = tags.albumArtist;
    details.Composer = tags.composer;
    details.CoverPath = coverPath;
    tag.Details = details;
    return tag;
}

// ---- tags from names --------------------------------------------------------------------

namespace {

// Each row sets one of the two member pointers: text for a string member, number for an integer
// one. Code that stores a capture tests which one is set.
struct NameField {
    const char* name;
    std::string SourceTags::*text = nullptr;
    int32_t SourceTags::*number = nullptr;
    const char* example;
};

// The examples of year, track and disc must consist of digits, since these fields match nothing
// else and the example path is meant to fit its pattern. Year goes to the string member date,
// hence its own test in digitsOnly.
constexpr NameField kNameFields[] = {
    {"title", &SourceTags::title, nullptr, "Title"},
    {"artist", &SourceTags::artist, nullptr, "Artist"},
    {"album", &SourceTags::album, nullptr, "Album"},
    {"year", &SourceTags::date, nullptr, "1999"},
    {"track", nullptr, &SourceTags::trackNumber, "01"},
    {"disc", nullptr, &SourceTags::discNumber, "1"},
    {"genre", &SourceTags::genre, nullptr, "Genre"},
    {"comment", &SourceTags::comment, nullptr, "Comment"},
    {"albumartist", &SourceTags::albumArtist, nullptr, "Album Artist"},
    {"composer", &SourceTags::composer, nullptr, "Composer"},
};

}  // namespace

bool IsNamePatternField(std::string_view name) {
    return std::any_of(std::begin(kNameFields), std::end(kNameFields),
                       [name](const NameField& field) { return SameIgnoringAsciiCase(name, field.name); });
}

namespace {

// One piece of a pattern's part: literal text, or a field (nullptr: one that is ignored).
struct Token {
    bool isField = false;
    std::string literal;
    const NameField* field = nullptr;
    bool digitsOnly() const { return field && (field->number || field->text == &SourceTags::date); }
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The loop runs one step past the end so that the last part is flushed like the others. Empty
// parts are dropped: "a//b/" gives "a" and "b". The views point into the caller's text, which must
// outlive them.
std::vector<std::string_view> PartsOf(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsSeparator(text[i])) continue;
        if (i > start) parts.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

// "%track% - %title%": a field, the literal " - ", a field. A "%" without its
// closing one is literal text.
std::vector<Token> TokensOf(std::string_view part) {
    std::vector<Token> tokens;
    auto literal = [&tokens](std::string_view text) {
        if (text.empty()) return;
        if (tokens.empty() || tokens.back().isField) tokens.push_back({});
        tokens.back().literal += text;
    };
    while (!part.empty()) {
        const std::size_t open = part.find('%');
        // With no opening "%" npos is passed on, so one test covers both a missing opening and a
        // missing closing sign. "50% off" therefore stays a single literal.
        const std::size_t close = open == std::string_view::npos ? open : part.find('%', open + 1);
        if (close == std::string_view::npos) {
            literal(part);
            break;
        }
        literal(part.substr(0, open));
        const std::string_view name = part.substr(open + 1, close - open - 1);
        Token field{true, {}, nullptr};
        // A name found in no row leaves the pointer null: the token still consumes text, but its
        // capture is dropped. "%%" is such a field with an empty name, not an escaped percent
        // sign.
        for (const NameField& known : kNameFields)
            if (SameIgnoringAsciiCase(name, known.name)) field.field = &known;
        tokens.push_back(field);
        part.remove_prefix(close + 1);
    }
    return tokens;
}

// Matches tokens from `token` on against text from `at` on, the fields taking
// as few characters as the rest allows; captures[i] is token i's text. A
// state that failed once fails again, and a match that would take more than
// kMostSteps tries gives up: no real pattern and name come near, and a
// pathological pair (hundreds of fields against a long name) gives no tag
// instead of keeping the intake busy.
class PartMatcher {
public:
    // Tokens and text are referred to, not copied, so both must outlive the matcher. The table has
    // one extra row and column because a state may stand after the last token or the last
    // character.
    PartMatcher(const std::vector<Token>& tokens, std::string_view text)
        : tokens_(tokens), text_(text), captures_(tokens.size()),
          failed_((tokens.size() + 1) * (text.size() + 1), false) {}

    static constexpr int kMostSteps = 1 << 20;
    // The largest table of failed states kept: bits, tokens times characters.
    static constexpr std::size_t kMostStates = std::size_t{1} << 22;
    // To be asked before constructing, as the constructor allocates the whole table. Three tokens
    // against 40 characters need 4 * 41 = 164 states.
    static bool fits(std::size_t tokens, std::size_t characters) {
        return (tokens + 1) * (characters + 1) <= kMostStates;
    }

    // For "%track% - %title%" on "01 - Song", track first takes "0", the literal fails at 1, track
    // grows to "01", the literal fits at 2, and title grows from "S" until "Song" reaches the end.
    // Recursion goes no deeper than the number of tokens plus one.
    bool match(std::size_t token = 0, std::size_t at = 0) {
        // The counter is not reset, so once the limit is passed each pending call fails too and
        // the whole search unwinds.
        if (++steps_ > kMostSteps) return false;
        if (token == tokens_.size()) return at == text_.size();
        // A proxy to one bit of the table, still valid after the recursive calls because failed_
        // is not resized.
        std::vector<bool>::reference failed = failed_[token * (text_.size() + 1) + at];
        if (failed) return false;
        const Token& t = tokens_[token];
        if (!t.isField) {
            const std::string_view here = text_.substr(at, t.literal.size());
            if (SameIgnoringAsciiCase(here, t.literal) && match(token + 1, at + t.literal.size())) return true;
        } else {
            // Starting at at + 1 gives a field at least one character; trying the shortest end
            // first makes captures as short as the rest permits.
            for (std::size_t end = at + 1; end <= text_.size(); ++end) {
                // A longer capture would contain the same non-digit, so further ends are
                // pointless.
                if (t.digitsOnly() && !IsDigit(text_[end - 1])) break;
                if (++steps_ > kMostSteps) return false;
                // Overwritten at each try, so captures mean something only after match() has
                // returned true.
                captures_[token] = text_.substr(at, end - at);
                if (match(token + 1, end)) return true;
            }
        }
        // Different splits reach the same state: two fields over "abc" may take "a" and "bc" or
        // "ab" and "c", both leaving the next token at 3. The mark spares the second search.
        failed = true;
        return false;
    }
    std::string_view capture(std::size_t token) const { return captures_[token]; }

private:
    const std::vector<Token>& tokens_;
    std::string_view text_;
    std::vector<std::string_view> captures_;
    std::vector<bool> failed_;
    int steps_ = 0;
};

int32_t NumberOf(std::string_view digits) {
    int64_t value = 0;
    // Capped at every digit, so the product stays far within 64 bits however long the run is: "01"
    // gives 1, "99999999999" gives 2147483647. The characters must be digits, which digitsOnly
    // ensures for number fields.
    for (const char c : digits) value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
    return static_cast<int32_t>(value);
}

std::string_view NameWithoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A dot in first place begins the name and is kept, so the result is not emptied: ".wav" stays
    // whole, "01. Song.flac" becomes "01. Song".
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::optional<SourceTags> TagsFromName(std::string_view pattern, std::string_view path) {
    const std::vector<std::string_view> patternParts = PartsOf(pattern);
    std::vector<std::string_view> pathParts = PartsOf(path);
    // Ensures pathParts has at least one element for back() below, and that the subtraction for
    // first cannot wrap around.
    if (patternParts.empty() || pathParts.size() < patternParts.size()) return std::nullopt;
    pathParts.back() = NameWithoutExtension(pathParts.back());
    // The pattern is aligned to the path's end: three pattern parts against five path parts start
    // at index 2, leaving out the drive and the top folder.
    const std::size_t first = pathParts.size() - patternParts.size();

    SourceTags tags;
    bool anyField = false;
    for (std::size_t i = 0; i < patternParts.size(); ++i) {
        const std::vector<Token> tokens = TokensOf(patternParts[i]);
        if (!PartMatcher::fits(tokens.size(), pathParts[first + i].size())) return std::nullopt;
        PartMatcher matcher(tokens, pathParts[first + i]);
        if (!matcher.match()) return std::nullopt;
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            const NameField* field = tokens[t].field;
            if (!field) continue;
            anyField = true;
            // When a field occurs twice the first capture stays, also across parts. For numbers 0
            // counts as unset, so a later capture may replace a "00".
            if (field->text && (tags.*field->text).empty()) tags.*field->text = std::string(matcher.capture(t));
            if (field->number && tags.*field->number == 0) tags.*field->number = NumberOf(matcher.capture(t));
        }
    }
    // A pattern of literals and ignored fields may match but yields no value, which counts as no
    // tags.
    if (!anyField) return std::nullopt;
    return tags;
}

std::string ExamplePathFor(std::string_view pattern) {
    std::string path = "C:\\Music";
    for (const std::string_view part : PartsOf(pattern)) {
        path += '\\';
        for (const Token& token : TokensOf(part))
            path += !token.isField ? token.literal : token.field ? token.field->example : "Any";
    }
    return path + ".wav";
}

std::string TagsSummary(const SourceTags& tags) {
    std::string summary;
    // Skips empty values and puts the comma before each entry but the first, so no separator is
    // left at either end. Numbers of 0 are passed as empty strings to be skipped likewise.
    auto add = [&summary](const char* label, const std::string& value) {
        if (value.empty()) return;
        if (!summary.empty()) summary += ", ";
        summary.append(label).append(": ").append(value);
    };
    add("Artist", tags.artist);
    add("Album artist", tags.albumArtist);
    add("Album", tags.album);
    add("Disc", tags.discNumber > 0 ? std::to_string(tags.discNumber) : std::string());
    add("Track", tags.trackNumber > 0 ? std::to_string(tags.trackNumber) : std::string());
    add("Title", tags.title);
    add("Year", tags.date);
    add("Genre", tags.genre);
    add("Composer", tags.composer);
    add("Comment", tags.comment);
    return summary;
}

std::string NamePatternPreview(std::string_view pattern, std::string_view path) {
    const std::optional<SourceTags> tags = TagsFromName(pattern, path);
    return tags ? "Tag: " + TagsSummary(*tags) : "Tag: none, the pattern does not match this name";
}
