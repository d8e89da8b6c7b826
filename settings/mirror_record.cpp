/*
 * Turns a MirrorRecord into text and back: a first line with the program's name and the format
 * mark, then one line of tab-separated fields per entry. Escaping keeps tabs and line breaks out
 * of the texts, so the reader can split a line first and unescape afterwards. A damaged entry line
 * is counted and skipped, while a wrong first line rejects the whole text. Writing, parsing,
 * sorting and finding share the order of CompareNames, on which the binary search relies.
 */
#include "settings/mirror_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "utils/utf8.h"

namespace settings {

namespace {

// The leading space parts the mark from the program's name, which IsProgramName allows no space.
constexpr std::string_view kFormat = " mirror 1";
// In order: source, size, modified, audio identity, tags hash, settings hash, MP3, measured,
// silent, loudness, peak, album loudness, album peak, blocks. MirrorRecordBytes and ParseEntry
// both spell this order out and must change together.
constexpr std::size_t kFieldCount = 14;
constexpr int32_t kLargestBin = 20000;  // as the decoder's measurement (tags/replay_gain.cpp)

// ASCII letters folded to upper case, as Windows' ordinal comparison ignoring case does.
unsigned char AsciiUpper(char c) {
    // The direction of folding affects the order: '_' (0x5F) lies between 'Z' and 'a', so "a"
    // folded to 'A' (0x41) sorts before "_", where folding down would put it after.
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// Negative, zero or positive as Windows orders names: ASCII letters folded,
// other bytes compared unsigned.
int CompareNames(std::string_view a, std::string_view b) {
    // Bytes beyond ASCII are not folded, so names that differ only in the case of an accented
    // letter stay different here.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = AsciiUpper(a[i]);
        const unsigned char y = AsciiUpper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // With an equal common part the shorter name comes first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SourceBefore(const MirrorEntry& a, const MirrorEntry& b) { return CompareNames(a.source, b.source) < 0; }

// The length of the well-formed UTF-8 character of two bytes or more at `at`; 0 when none starts there.
std::size_t MultiByteCharacter(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length alone. 0x80 to 0xBF only continue a character, and 0xC0, 0xC1
    // and 0xF5 upwards occur in no well-formed UTF-8, so all of these give 0.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                                ? 4
                                                                                              : 0;
    if (length == 0 || text.size() - at < length || !IsValidUtf8(text.substr(at, length))) return 0;
    return length;
}

// Keeps every byte recoverable, even in text that is not valid UTF-8: a lone 0xE9 becomes "\xE9"
// and a control byte 0x01 becomes "\x01", while well-formed characters stay readable.
void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') out += "\\\\";
        else if (byte == '\t') out += "\\t";
        else if (byte == '\n') out += "\\n";
        else if (byte == '\r') out += "\\r";
        else if (byte >= 0x20 && byte < 0x7F) out += text[i];
        else if (const std::size_t length = byte >= 0x80 ? MultiByteCharacter(text, i) : 0; length > 0) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
        ++i;
    }
}

void AppendNumber(std::string& out, auto value) {
    // Room for the 20 digits of the largest 64-bit value, so the conversion's error code needs no
    // check.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// The shortest decimal that reads back as the same double.
void AppendDouble(std::string& out, double value) {
    char text[64];
    // Unlike printf, to_chars ignores the locale: the decimal sign is a point on every system, as
    // from_chars expects.
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The reverse of AppendEscaped. An escape that is unknown or cut short gives no text at all, which
// makes ParseEntry refuse the line.
std::optional<std::string> Unescaped(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
        case '\\': text += '\\'; break;
        case 't': text += '\t'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 'x': {
            // At the 'x' two more characters must follow. In "\x4" the size is 3 and i is 1, which
            // leaves 2, so it is refused.
            if (field.size() - i < 3) return std::nullopt;
            const int high = HexDigit(field[i + 1]);
            const int low = HexDigit(field[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // For "\xE9" this is 14 * 16 + 9 = 233, the byte 0xE9.
            text += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return text;
}

template <class T>
std::optional<T> ParseWhole(std::string_view text) {
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "12a" stops early and is refused, as are an empty text,
    // a value too large for T, a leading space or plus, and "-1" for an unsigned T.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseDouble(std::string_view text) {
    const std::optional<double> value = ParseWhole<double>(text);
    // from_chars also accepts "inf" and "nan", which would otherwise enter the record as values.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<bool> ParseFlag(std::string_view text) {
    if (text == "0") return false;
    if (text == "1") return true;
    return std::nullopt;
}

// An album value: empty when unknown.
bool ParseOptionalDouble(std::string_view text, std::optional<double>& value) {
    if (text.empty()) return value.reset(), true;
    value = ParseDouble(text);
    return value.has_value();
}

// Reads "120:3 121:5" as the pairs (120, 3) and (121, 5); an empty field means no blocks. On
// failure the pairs read so far remain in `blocks`, so the caller must discard them.
bool ParseBlocks(std::string_view text, std::vector<std::pair<int32_t, uint64_t>>& blocks) {
    while (!text.empty()) {
        // Checked before the next pair is read, so exactly kMostMirrorBlocks pairs still pass.
        if (blocks.size() == kMostMirrorBlocks) return false;
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (space != std::string_view::npos && text.empty()) return false;  // a trailing space: not written so
        const std::size_t colon = word.find(':');
        // Two spaces in a row give an empty word, which is refused here too.
        if (colon == std::string_view::npos) return false;
        const std::optional<int32_t> bin = ParseWhole<int32_t>(word.substr(0, colon));
        const std::optional<uint64_t> count = ParseWhole<uint64_t>(word.substr(colon + 1));
        if (!bin || !count || *bin < 0 || *bin > kLargestBin) return false;
        blocks.emplace_back(*bin, *count);
    }
    return true;
}

std::optional<MirrorEntry> ParseEntry(std::string_view line) {
    std::string_view fields[kFieldCount];
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const std::size_t tab = line.find('\t');
        // A tab must follow each field but the last, and none may follow that one. Lines with too
        // few or too many fields both fail.
        if ((tab == std::string_view::npos) != (i == kFieldCount - 1)) return std::nullopt;
        fields[i] = line.substr(0, tab);
        if (tab != std::string_view::npos) line.remove_prefix(tab + 1);
    }
    MirrorEntry entry;
    std::string* const texts[] = {&entry.source, &entry.audioIdentity, &entry.tagsHash, &entry.settingsHash,
                                  &entry.mp3};
    // Positions of the escaped texts, matched one to one with `texts` above.
    const std::size_t textFields[] = {0, 3, 4, 5, 6};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        std::optional<std::string> text = Unescaped(fields[textFields[i]]);
        if (!text) return std::nullopt;
        *texts[i] = std::move(*text);
    }
    const std::optional<uint64_t> size = ParseWhole<uint64_t>(fields[1]);
    const std::optional<uint64_t> modified = ParseWhole<uint64_t>(fields[2]);
    const std::optional<bool> measured = ParseFlag(fields[7]);
    const std::optional<bool> silent = ParseFlag(fields[8]);
    const std::optional<double> loudness = ParseDouble(fields[9]);
    const std::optional<double> peak = ParseDouble(fields[10]);
    if (!size || !modified || !measured || !silent || !loudness || !peak) return std::nullopt;
    entry.size = *size;
    entry.modified = *modified;
    LoudnessValues& values = entry.loudness;
    values.measured = *measured;
    values.silent = *silent;
    values.loudness = *loudness;
    values.peak = *peak;
    if (!ParseOptionalDouble(fields[11], values.albumLoudness) || !ParseOptionalDouble(fields[12], values.albumPeak) ||
        !ParseBlocks(fields[13], values.blocks))
        return std::nullopt;
    return entry;
}

bool IsProgramName(std::string_view name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// The next line of `bytes` (without its "\n" and a "\r" before it), taken off the front.
std::string_view NextLine(std::string_view& bytes) {
    const std::size_t end = bytes.find('\n');
    // Without a "\n" `end` is npos and substr takes the rest, so a last line without a line break
    // is read as well.
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

// Sorts pointers, leaving the caller's record as it is. The stable sort keeps equal sources in
// their given order, so the one that ParseMirrorRecord keeps is the first given.
std::string MirrorRecordBytes(const MirrorRecord& record) {
    std::vector<const MirrorEntry*> sorted;
    sorted.reserve(record.entries.size());
    for (const MirrorEntry& entry : record.entries) sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MirrorEntry* a, const MirrorEntry* b) { return SourceBefore(*a, *b); });

    // Written without escaping or checking: the name must satisfy IsProgramName, or
    // ParseMirrorRecord will not recognise the result.
    std::string out = record.program;
    out += kFormat;
    out += '\n';
    for (const MirrorEntry* entry : sorted) {
        const LoudnessValues& values = entry->loudness;
        AppendEscaped(out, entry->source);
        out += '\t';
        AppendNumber(out, entry->size);
        out += '\t';
        AppendNumber(out, entry->modified);
        for (const std::string* text : {&entry->audioIdentity, &entry->tagsHash, &entry->settingsHash, &entry->mp3}) {
            out += '\t';
            AppendEscaped(out, *text);
        }
        out += values.measured ? "\t1" : "\t0";
        out += values.silent ? "\t1\t" : "\t0\t";
        AppendDouble(out, values.loudness);
        out += '\t';
        AppendDouble(out, values.peak);
        out += '\t';
        // An unknown album value leaves its field empty, which keeps it apart from a measured 0.
        if (values.albumLoudness) AppendDouble(out, *values.albumLoudness);
        out += '\t';
        if (values.albumPeak) AppendDouble(out, *values.albumPeak);
        out += '\t';
        for (std::size_t i = 0; i < values.blocks.size(); ++i) {
            if (i > 0) out += ' ';
            AppendNumber(out, values.blocks[i].first);
            out += ':';
            AppendNumber(out, values.blocks[i].second);
        }
        out += '\n';
    }
    return out;
}

ParsedMirrorRecord ParseMirrorRecord(std::string_view bytes) {
    ParsedMirrorRecord parsed;
    const std::string_view first = NextLine(bytes);
    // The "<=" refuses a line that is the mark alone, with no program before it.
    if (first.size() <= kFormat.size() || !first.ends_with(kFormat)) return parsed;
    const std::string_view program = first.substr(0, first.size() - kFormat.size());
    if (!IsProgramName(program)) return parsed;
    parsed.recognised = true;
    parsed.record.program = std::string(program);

    std::vector<MirrorEntry>& entries = parsed.record.entries;
    while (!bytes.empty()) {
        const std::string_view line = NextLine(bytes);
        // Blank lines are passed over without counting as damage.
        if (line.empty()) continue;
        std::optional<MirrorEntry> entry;
        // Once the list holds kMostMirrorEntries, each further line that is not blank counts as
        // damaged.
        if (line.size() <= kLongestMirrorLine && entries.size() < kMostMirrorEntries) entry = ParseEntry(line);
        if (entry) entries.push_back(std::move(*entry));
        else ++parsed.damagedLines;
    }
    // Sorted as written; of sources the same to Windows the first in the file is kept.
    std::stable_sort(entries.begin(), entries.end(), SourceBefore);
    // unique compares neighbours only, so it depends on the sort just above. "C:\A.wav" and
    // "c:\a.wav" count as repeats, and the dropped ones are added to the damaged lines.
    const auto repeated = std::unique(entries.begin(), entries.end(), [](const MirrorEntry& a, const MirrorEntry& b) {
        return CompareNames(a.source, b.source) == 0;
    });
    parsed.damagedLines += static_cast<std::size_t>(entries.end() - repeated);
    entries.erase(repeated, entries.end());
    return parsed;
}

// Restores the order FindMirrorEntry needs after entries were added or their sources changed.
void SortMirrorEntries(std::vector<MirrorEntry>& entries) { std::stable_sort(entries.begin(), entries.end(), SourceBefore); }

// The entries must already be sorted, as ParseMirrorRecord leaves them. The result points into
// `record`, so it is valid only until its entries change.
const MirrorEntry* FindMirrorEntry(const MirrorRecord& record, std::string_view source) {
    const auto found = std::lower_bound(record.entries.begin(), record.entries.end(), source,
                                        [](const MirrorEntry& entry, std::string_view name) {
                                            return CompareNames(entry.source, name) < 0;
                                        });
    // lower_bound gives the first entry not before `source`, which may be a different name, hence
    // the second comparison.
    if (found == record.entries.end() || CompareNames(found->source, source) != 0) return nullptr;
    return &*found;
}

}  // namespace settings
