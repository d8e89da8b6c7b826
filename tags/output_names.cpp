/*
 * Turns a tag and a naming pattern such as "%artist%\[%disc%-]%track% %title%" into the folders
 * and the file name of an MP3 that Windows accepts. The tag's fields first become plain UTF-8
 * texts; one walker then parses the pattern, either to check it or, with a second visitor, to fill
 * it in. The resulting path is split at its backslashes, and each part is cleaned and shortened on
 * its own. Only when the base folder and the copy number are known are the parts shortened again
 * to fit the whole path. Lengths are counted in UTF-16 units, while the editing is done on code
 * points so that no character is split.
 */
#include "tags/output_names.h"

#include <algorithm>
#include <cstdio>

#include "id3/tag_file.h"
#include "tags/job_tags.h"
#include "utils/utf8.h"

namespace {

// ---- the tag's values ----------------------------------------------------------------

std::string TrackText(int32_t track, int32_t total) {
    // A missing track number gives an empty text, which lets a "[ ]" part around %track% drop out.
    if (track <= 0) return {};
    char text[16];
    // The width is a minimum that keeps names in order when sorted: track 7 of 12 gives "07", 7 of
    // 120 gives "007", and 123 without a total stays "123".
    std::snprintf(text, sizeof text, "%0*d", total >= 100 ? 3 : 2, static_cast<int>(track));
    return text;
}

}  // namespace

NameValues NameValuesOf(const TagGroup& tag, const std::string& fileName) {
    NameValues values;
    // Set before the tag is looked at, because the file name stands in for a missing title even
    // where there is no tag.
    values.fileName = fileName;
    if (!tag.Present) return values;
    // Details is dereferenced here, so a tag with Present set must have it.
    const TagDetails& details = *tag.Details;
    values.title = FullTextOf(details.Title, tag.Title);
    values.artist = FullTextOf(details.Artist, tag.Artist);
    values.album = FullTextOf(details.Album, tag.Album);
    values.comment = FullTextOf(details.Comment, tag.Comment);
    values.year = TextBeforeNul(tag.Year);
    values.albumArtist = details.AlbumArtist;
    values.composer = details.Composer;
    values.track = TrackText(details.Track, details.TrackTotal);
    // Disc 1 of 1 says nothing and is left out; disc 1 with an unknown total of 0 is kept.
    if (details.Disc > 0 && details.DiscTotal != 1) values.disc = std::to_string(details.Disc);
    const std::vector<std::string>& genres = SortedGenreNames();
    // The genre's own text counts only while the tag still has the genre number that text belongs
    // to. Otherwise the number is an index into the sorted names, and one outside the list leaves
    // the genre empty.
    if (!details.Genre.empty() && tag.Genre == details.GenreNamed) values.genre = details.Genre;
    else if (tag.Genre >= 0 && static_cast<std::size_t>(tag.Genre) < genres.size())
        values.genre = genres[static_cast<std::size_t>(tag.Genre)];
    return values;
}

// The disc is left empty, so the example shows a pattern's "[ ]" part with %disc% as dropped.
NameValues ExampleNameValues() {
    NameValues values;
    values.title = "Title";
    values.artist = "Artist";
    values.album = "Album";
    values.albumArtist = "Album Artist";
    values.year = "1999";
    values.track = "01";
    values.genre = "Genre";
    values.composer = "Composer";
    values.comment = "Comment";
    values.fileName = "01 - Title";
    return values;
}

namespace {

// ---- the pattern -------------------------------------------------------------------------

bool IsSeparator(char32_t c) { return c == '\\' || c == '/'; }
// The control characters are those below 0x20, DEL (0x7F) and the range 0x80 to 0x9F.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
// What Windows refuses in a name besides the separators.
bool IsRefused(char32_t c) {
    return IsControl(c) || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

// A field's value made fit for a name: its separators and the characters
// Windows refuses replaced by look-alikes or removed.
std::u32string FitValue(std::u32string_view value) {
    std::u32string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char32_t c = value[i];
        switch (c) {
        // A separator inside a value must not make a folder: a title "A/B" becomes "A-B", and only
        // the pattern's own separators divide the path.
        case '\\': case '/': case '|': out += U'-'; break;
        // A colon before a space gets a space in front of its dash: "Part: Two" becomes "Part -
        // Two", but "12:30" becomes "12-30".
        case ':': out += i + 1 < value.size() && value[i + 1] == ' ' ? U" -" : U"-"; break;
        case '*': case '?': break;
        case '"': out += U'\''; break;
        case '<': out += U'('; break;
        case '>': out += U')'; break;
        default:
            if (!IsControl(c)) out += c;
        }
    }
    return out;
}

// One field of a pattern: its name and its value outside and inside "[ ]".
struct Field {
    std::string_view name;
    std::string NameValues::*value;
};
// Walk's sentence about an unknown field lists these names by hand, so a new row here has to be
// added there too.
constexpr Field kFields[] = {
    {"title", &NameValues::title},         {"artist", &NameValues::artist},
    {"album", &NameValues::album},         {"albumartist", &NameValues::albumArtist},
    {"year", &NameValues::year},           {"track", &NameValues::track},
    {"disc", &NameValues::disc},           {"genre", &NameValues::genre},
    {"composer", &NameValues::composer},   {"comment", &NameValues::comment},
    {"filename", &NameValues::fileName},
};

const Field* FieldNamed(std::string_view name) {
    for (const Field& field : kFields)
        if (SameIgnoringAsciiCase(name, field.name)) return &field;
    return nullptr;
}

// The value of a field: %albumartist% falls back to %artist%, and outside
// "[ ]" a missing artist, album or title has its stand-in.
std::string ValueOf(const Field& field, const NameValues& values, bool optional) {
    // With no album artist, the artist "X" gives "X". With neither, the result is "Unknown Artist"
    // outside "[ ]" and empty inside, where the empty value tells Expansion to drop the whole
    // part.
    std::string value = values.*field.value;
    if (!value.empty()) return value;
    if (field.value == &NameValues::albumArtist) value = values.artist;
    if (!value.empty() || optional) return value;
    if (field.value == &NameValues::albumArtist || field.value == &NameValues::artist) return "Unknown Artist";
    if (field.value == &NameValues::album) return "Unknown Album";
    if (field.value == &NameValues::title) return values.fileName;
    return {};
}

// Walks the pattern: text(run) for literal characters, separator(), field(f)
// for each known field, open() and close() for "[" and "]". Stops at the
// first fault and returns its sentence.
template <class Visit>
std::optional<std::string> Walk(std::string_view pattern, Visit& visit) {
    // The visitor is called as the walk goes on, so after a fault it holds a half-built result
    // that the caller must throw away.
    bool inGroup = false;
    int folders = 0;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const char c = pattern[at];
        if (c == '%') {
            // A "%" pairs with the next one wherever that stands: in "50% - %title%" the text " -
            // " is taken for a field name and refused. A "%" with none after it falls through to
            // the literal text below.
            const std::size_t close = pattern.find('%', at + 1);
            if (close != std::string_view::npos) {
                const std::string_view name = pattern.substr(at + 1, close - at - 1);
                const Field* field = FieldNamed(name);
                if (!field)
                    return "The pattern names an unknown field: %" + std::string(name) +
                           "%. The fields are %title%, %artist%, %album%, %albumartist%, %year%, %track%, %disc%, "
                           "%genre%, %composer%, %comment% and %filename%.";
                visit.field(*field);
                at = close + 1;
                continue;
            }
        }
        if (c == '[') {
            if (inGroup) return std::string("A \"[\" stands inside another part in \"[ ]\".");
            inGroup = true;
            visit.open();
        } else if (c == ']') {
            if (!inGroup) return std::string("A \"]\" has no \"[\" before it.");
            inGroup = false;
            visit.close();
        } else if (IsSeparator(static_cast<unsigned char>(c))) {
            // Separators inside "[ ]" count as well, even if the part is later dropped, so the
            // limit depends on the pattern alone and not on a tag's values.
            if (++folders > kMaxPatternFolders)
                return "The pattern makes more than " + std::to_string(kMaxPatternFolders) + " folders.";
            visit.separator();
        } else {
            std::size_t end = at + 1;
            while (end < pattern.size() && std::string_view("%[]\\/").find(pattern[end]) == std::string_view::npos) ++end;
            // The run ends only at ASCII characters, which never occur within a multi-byte UTF-8
            // sequence, so it can be decoded by itself. It has at least one byte, which keeps the
            // loop moving even for a lone "%".
            const std::u32string run = ToCodePoints(pattern.substr(at, end - at));
            for (const char32_t point : run) {
                if (!IsRefused(point)) continue;
                std::string problem = "The pattern holds a character that Windows does not allow in names: ";
                if (IsControl(point)) {
                    problem += "a control character.";
                } else {
                    problem += '"';
                    problem += FromCodePoints(std::u32string(1, point));
                    problem += "\".";
                }
                return problem;
            }
            visit.text(run);
            at = end;
            continue;
        }
        ++at;
    }
    if (inGroup) return std::string("A \"[\" has no \"]\" after it.");
    return std::nullopt;
}

// For checking a pattern without filling it in: the same walk runs, so a check and an expansion
// agree on what is a fault.
struct NoVisit {
    void field(const Field&) {}
    void open() {}
    void close() {}
    void separator() {}
    void text(const std::u32string&) {}
};

// The pattern filled in: literal separators as "\", field values fitted.
struct Expansion {
    explicit Expansion(const NameValues& filledFrom) : values(filledFrom) {}
    // Only a reference, so the values must outlive the expansion.
    const NameValues& values;
    std::u32string path;
    std::u32string group;  // the part in "[ ]" so far
    bool inGroup = false;
    bool groupMissing = false;  // a field of the group has no value

    std::u32string& out() { return inGroup ? group : path; }
    void field(const Field& f) {
        const std::string value = ValueOf(f, values, inGroup);
        // Also set outside "[ ]", where it has no effect, since open() clears it before a group
        // begins.
        if (value.empty()) groupMissing = true;
        out() += FitValue(ToCodePoints(value));
    }
    void open() {
        inGroup = true;
        groupMissing = false;
        group.clear();
    }
    void close() {
        inGroup = false;
        // One missing field drops the whole part with its literal text: "[%disc%-]%track%" gives
        // "2-03" with a disc and "03" without. A part that names no field is kept.
        if (!groupMissing) path += group;
    }
    void separator() { out() += U'\\'; }
    void text(const std::u32string& run) { out() += run; }
};

// ---- names Windows accepts ---------------------------------------------------------------

std::size_t UnitsOf(std::u32string_view text) {
    std::size_t units = 0;
    // Code points from 0x10000 up take a surrogate pair in UTF-16 and count as two.
    for (const char32_t c : text) units += c >= 0x10000 ? 2 : 1;
    return units;
}

char32_t AsciiUpper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The length of the reserved device name the part begins with ("CON",
// "com1", also "NUL.txt" and "AUX .mp3"), or 0.
std::size_t ReservedLength(std::u32string_view part) {
    // Only the text before the first dot counts, without its trailing spaces: "AUX .mp3" is cut to
    // 4 characters, then to "AUX", and gives 3. "CONSOLE" is longer than "CON" and gives 0.
    std::size_t end = part.find(U'.');
    if (end == std::u32string_view::npos) end = part.size();
    while (end > 0 && part[end - 1] == ' ') --end;
    const std::u32string_view device = part.substr(0, end);
    // name in capitals
    auto is = [&](std::u32string_view name) {
        return device.size() == name.size() &&
               std::equal(device.begin(), device.end(), name.begin(),
                          [](char32_t a, char32_t b) { return AsciiUpper(a) == b; });
    };
    if (is(U"CON") || is(U"PRN") || is(U"AUX") || is(U"NUL")) return end;
    if (device.size() == 4) {
        const char32_t digit = device[3];
        const bool port = is(std::u32string(U"COM") + digit) || is(std::u32string(U"LPT") + digit);
        // Windows reserves the superscript digits too.
        if (port && ((digit >= '1' && digit <= '9') || digit == U'\u00B9' || digit == U'\u00B2' || digit == U'\u00B3'))
            return end;
    }
    return 0;
}

// Leading spaces and trailing dots and spaces removed, "_" for nothing, "_"
// after a reserved device name.
std::u32string CleanPart(std::u32string part) {
    std::size_t start = 0;
    while (start < part.size() && part[start] == ' ') ++start;
    // The trimming comes first, as it may uncover a device name: " con. " becomes "con" and then
    // "con_". The "_" goes right after the device, so "NUL.txt" becomes "NUL_.txt".
    part.erase(0, start);
    while (!part.empty() && (part.back() == ' ' || part.back() == '.')) part.pop_back();
    // A part of dots alone ends here too, so ".." becomes a folder "_" and not a step up.
    if (part.empty()) return U"_";
    if (const std::size_t device = ReservedLength(part)) part.insert(device, 1, U'_');
    return part;
}

// The part shortened to at most units (at least 1), cleaned again: a cut
// may leave a trailing dot or a device name.
std::u32string ShortenPart(const std::u32string& part, std::size_t units) {
    // CleanPart may add a "_" and make the cut too long again, so the budget shrinks until the
    // result fits. "CONSOLE" in 3 units is cut to "CON", cleaned to the 4 units of "CON_", and
    // then cut to "CO". A budget of 1 ends the loop, also for units of 0.
    for (std::size_t budget = std::max<std::size_t>(units, 1);; --budget) {
        std::u32string cut;
        std::size_t used = 0;
        for (const char32_t c : part) {
            const std::size_t width = c >= 0x10000 ? 2 : 1;
            // A character of two units that does not fit whole is left out, never halved.
            if (used + width > budget) break;
            cut += c;
            used += width;
        }
        cut = CleanPart(std::move(cut));
        if (UnitsOf(cut) <= units || budget == 1) return cut;
    }
}

constexpr std::u32string_view kExtension = U".mp3";

}  // namespace

std::size_t Utf16Units(std::string_view utf8) { return UnitsOf(ToCodePoints(utf8)); }

std::optional<std::string> OutputPatternProblem(std::string_view pattern) {
    NoVisit visit;
    return Walk(pattern, visit);
}

OutputName ExpandOutputPattern(std::string_view pattern, const NameValues& values) {
    Expansion expansion(values);
    // After a fault the path built so far is replaced by the plain file name, so a name comes out
    // of any pattern.
    if (Walk(pattern, expansion)) expansion.path = ToCodePoints(values.fileName);
    OutputName name;
    std::u32string_view rest = expansion.path;
    for (;;) {
        const std::size_t separator = rest.find(U'\\');
        // Two separators in a row leave an empty part between them, which CleanPart turns into a
        // folder "_".
        const std::u32string part = CleanPart(std::u32string(rest.substr(0, separator)));
        if (separator == std::u32string_view::npos) {
            // The last part is the file name and leaves room for the extension, which is added
            // only in OutputPathIn. Folders may use the full length.
            name.name = FromCodePoints(ShortenPart(part, kMaxNameUnits - kExtension.size()));
            return name;
        }
        name.folders.push_back(FromCodePoints(ShortenPart(part, kMaxNameUnits)));
        rest.remove_prefix(separator + 1);
    }
}

std::vector<std::string> FitOutputFolders(const std::string& base, const std::vector<std::string>& folders,
                                          std::size_t longestNameUnits) {
    std::vector<std::u32string> parts;
    // The length of the whole path: base, folders with a "\" each, name and extension. The base is
    // counted as it stands, so it has to bring its own trailing "\".
    std::size_t units = Utf16Units(base) + longestNameUnits + kExtension.size();
    for (const std::string& folder : folders) {
        parts.push_back(ToCodePoints(folder));
        units += UnitsOf(parts.back()) + 1;
    }
    if (units <= kMaxPathUnits) return folders;
    // The innermost folder gives way first, and the outer ones only if that is not enough. With 10
    // units too many, a last folder of 6 goes down to 1 and the one before it loses the remaining
    // 5. If all are down to one unit, the path may still be too long.
    for (std::size_t i = parts.size(); i-- > 0 && units > kMaxPathUnits;) {
        const std::size_t over = units - kMaxPathUnits;
        const std::size_t before = UnitsOf(parts[i]);
        parts[i] = ShortenPart(parts[i], before > over ? before - over : 1);
        // Subtracts what was really saved, since cleaning can take off more than was asked.
        units -= before - UnitsOf(parts[i]);
    }
    std::vector<std::string> fitted;
    for (const std::u32string& part : parts) fitted.push_back(FromCodePoints(part));
    return fitted;
}

std::string OutputPathIn(const std::string& folder, const std::string& name, int number) {
    const std::u32string suffix = number > 1 ? ToCodePoints(" (" + std::to_string(number) + ")") : std::u32string();
    // The name is cut before the number is added, so " (2)" and the extension stay whole however
    // long the name is. Both are ASCII, so their size() is also their length in UTF-16 units.
    std::u32string stem = ShortenPart(ToCodePoints(name), kMaxNameUnits - kExtension.size() - suffix.size());
    const std::size_t others = Utf16Units(folder) + suffix.size() + kExtension.size();
    // The second limit is the whole path's. Where the folder alone uses it up, one unit of the
    // name is still kept.
    if (others + UnitsOf(stem) > kMaxPathUnits) stem = ShortenPart(stem, others < kMaxPathUnits ? kMaxPathUnits - others : 1);
    return folder + FromCodePoints(stem + suffix) + FromCodePoints(kExtension);
}

std::string OutputPathFor(const std::string& base, const OutputName& name, int number) {
    const std::size_t numberUnits = number > 1 ? std::to_string(number).size() + 3 : 0;  // " (n)"
    std::string folder = base;
    // The larger of the full name and one character with its number is reserved. For a name of 30
    // units, numbers 1 and 2 both reserve 30, so both copies land in the same folders and the
    // number shortens the name instead.
    for (const std::string& part : FitOutputFolders(base, name.folders, std::max(Utf16Units(name.name), 1 + numberUnits)))
        folder += part + "\\";
    return OutputPathIn(folder, name.name, number);
}

// Measures the shortest path that the shortening above can reach; if even that is too long, no
// cutting of folders or name would help.
std::optional<std::string> OutputRoomProblem(const std::string& base, const OutputName& name) {
    // Each folder one character and its "\", the name one character, its number and ".mp3".
    const std::size_t shortest = Utf16Units(base) + 2 * name.folders.size() + 1 + kNumberUnits + kExtension.size();
    if (shortest <= kMaxPathUnits) return std::nullopt;
    return "Below \"" + base + "\" the pattern's " + std::to_string(name.folders.size()) +
           " folders leave no room for the MP3's name: a path may hold " + std::to_string(kMaxPathUnits) +
           " characters.";
}

std::string FitForName(std::string_view text) { return FromCodePoints(FitValue(ToCodePoints(text))); }
