/*
 * Turns the bytes of a cue sheet into a CueSheet, or into a CueError that carries the line at
 * fault. DecodeCueText settles the encoding and gives UTF-8; ParseCueSheet splits that into lines
 * and feeds them in order to one SheetReader. The reader keeps only the sheet built so far and the
 * current line's number, so the order of lines matters: a TITLE before the first TRACK is the
 * disc's, a later one the last track's. The first error ends the parse, while unknown commands are
 * passed over.
 */
#include "queue/cue_sheet.h"

#include "utils/utf8.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char32_t kReplacement = 0xFFFD;

// UTF-16 units of the given byte order as UTF-8: Narrow turns a lone
// surrogate into U+FFFD; an odd last byte is half a unit, U+FFFD too.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    std::wstring units;
    units.reserve(bytes.size() / 2);
    // Stops before an odd last byte, which is dealt with after the loop.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Unsigned first: a plain char of 0x80 or above would be negative and, once widened, set
        // all the bits of the other half.
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 41 00 give 0x0041, "A", in little-endian order. Surrogate pairs stay two units
        // here, and Narrow joins them.
        units += static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    std::string text = Narrow(units);
    if (bytes.size() % 2 != 0) text += FromCodePoints(std::u32string(1, kReplacement));
    return text;
}

// UTF-8 with each malformed sequence as U+FFFD.
std::string WellFormed(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : FromCodePoints(ToCodePoints(bytes));
}

}  // namespace

// The order of the tests matters: a mark comes first, then the zero half of UTF-16, then valid
// UTF-8, and the ANSI code page last, since a single-byte code page can make some text of nearly
// any bytes.
std::optional<std::string> DecodeCueText(std::string_view bytes, CueOrigin origin, const AnsiToUtf8& ansiToUtf8) {
    if (bytes.size() > kLargestCueSheet) return std::nullopt;
    // The mark settles it: malformed bytes after it are replaced, and the code page is not tried.
    if (bytes.starts_with(kUtf8Mark)) return WellFormed(bytes.substr(kUtf8Mark.size()));
    // FLAC's comments are UTF-8 by their format, so nothing is guessed for them.
    if (origin == CueOrigin::FlacComment) return WellFormed(bytes);
    if (bytes.starts_with("\xFF\xFE")) return FromUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return FromUtf16(bytes.substr(2), true);
    // Without a mark, a sheet's first character is ASCII (a command's letter,
    // a blank): its zero half shows UTF-16 and its order.
    if (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0')) return FromUtf16(bytes, bytes[0] == '\0');
    // Has to come after the UTF-16 tests: ASCII text in UTF-16 without a mark is valid UTF-8 too,
    // with a NUL beside every letter.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    if (!ansiToUtf8) return std::nullopt;
    const std::optional<std::string> text = ansiToUtf8(bytes);
    if (!text) return std::nullopt;
    return WellFormed(*text);
}

// Pads to the two digits that sheets use: 7 gives "07", 12 gives "12".
std::string CueNumberText(int32_t number) {
    std::string text(number >= 0 && number < 10 ? "0" : "");
    return text += std::to_string(number);
}

// The first remark with the key wins. The comparison is exact and the parser stores keys in
// capitals, so ask for "DATE", not "date". An empty result can mean no such remark or one without
// a value.
std::string RemarkValue(const std::vector<CueRemark>& remarks, std::string_view key) {
    for (const CueRemark& remark : remarks)
        if (remark.key == key) return remark.value;
    return {};
}

namespace {

// Line ends are not blanks here; ParseCueSheet has already cut them off.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the same text and lives only as long as that does.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The first word of `rest` (up to a blank), which `rest` then goes past.
std::string_view NextWord(std::string_view& rest) {
    // With "  INDEX 01 00:02:00" the word is "INDEX" and `rest` becomes "01 00:02:00". A blank
    // `rest` gives an empty word, which callers take as a missing one.
    rest = Trimmed(rest);
    std::size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    const std::string_view word = rest.substr(0, end);
    rest = Trimmed(rest.substr(end));
    return word;
}

// Changes ASCII letters only, so the bytes of longer UTF-8 characters stay whole.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// A value as written: between its first and last quotes where it is quoted
// (the sheet has no escapes, so a title's own quotes stay inside), else the
// rest of the line. A quote that is never closed runs to the line's end.
std::string_view ValueOf(std::string_view rest) {
    rest = Trimmed(rest);
    if (!rest.starts_with('"')) return rest;
    // Searching from the end keeps inner quotes: "Say "Hi" now" gives Say "Hi" now. Position 0
    // means that the opening quote is the only one. Text after the last quote is dropped.
    const std::size_t closing = rest.rfind('"');
    return closing == 0 ? rest.substr(1) : rest.substr(1, closing - 1);
}

// A number of one to `digits` (at most 4) decimal digits.
std::optional<int32_t> NumberOf(std::string_view word, std::size_t digits) {
    // The limit on digits also keeps the sum below from overflowing. Signs are refused like any
    // other character that is no digit.
    if (word.empty() || word.size() > digits) return std::nullopt;
    int32_t value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// mm:ss:ff (minutes of up to four digits) as frames.
std::optional<CueFrames> TimeOf(std::string_view word) {
    const std::size_t first = word.find(':');
    // Looks for a second colon only where there is a first. A third one ends up in the frames'
    // word, which NumberOf then refuses.
    const std::size_t second = first == std::string_view::npos ? first : word.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::optional<int32_t> minutes = NumberOf(word.substr(0, first), 4);
    const std::optional<int32_t> seconds = NumberOf(word.substr(first + 1, second - first - 1), 2);
    const std::optional<int32_t> frames = NumberOf(word.substr(second + 1), 2);
    const auto perSecond = static_cast<int32_t>(kCueFramesPerSecond);
    if (!minutes || !seconds || !frames || *seconds >= 60 || *frames >= perSecond) return std::nullopt;
    // 03:25:40 is (3 * 60 + 25) * 75 + 40 = 15415 frames. The largest time, 9999:59:74, is
    // 44,999,999 and fits 32 bits.
    return static_cast<CueFrames>((*minutes * 60 + *seconds) * perSecond + *frames);
}

std::string MalformedTime(const std::string& what, std::string_view word) {
    return "malformed " + what + " \"" + std::string(word) + "\": mm:ss:ff with seconds below 60 and frames below 75";
}

// Reads the sheet line by line; each command fills the sheet or refuses it.
class SheetReader {
public:
    // The line's command; an error refuses the sheet.
    std::optional<CueError> Read(std::string_view line, int32_t number);
    // Moves the sheet out, so it is called once, after the last line.
    CueSheet Take() { return std::move(sheet_); }

private:
    // Takes the line from line_, which Read sets before it calls a command's method.
    CueError Error(std::string reason) const { return CueError{line_, std::move(reason)}; }
    std::optional<CueError> File(std::string_view rest);
    std::optional<CueError> Track(std::string_view rest);
    std::optional<CueError> Index(std::string_view rest);
    std::optional<CueError> Gap(std::string_view keyword, std::string_view rest, std::optional<CueFrames>& gap);
    void Remark(std::string_view rest);

    // The last TRACK's, where the head has ended.
    CueSheetTrack* CurrentTrack() { return sheet_.tracks.empty() ? nullptr : &sheet_.tracks.back(); }

    CueSheet sheet_;
    int32_t line_ = 0;
};

std::optional<CueError> SheetReader::Read(std::string_view line, int32_t number) {
    line_ = number;
    // Counted in bytes of UTF-8, not in characters.
    if (line.size() > kLongestCueLine)
        return Error("the line is longer than " + std::to_string(kLongestCueLine) + " bytes");
    std::string_view rest = line;
    const std::string_view keyword = NextWord(rest);
    const auto is = [keyword](std::string_view name) { return SameIgnoringAsciiCase(keyword, name); };
    // Null while the reader is still in the head. Good for this line only: a TRACK adds to the
    // vector, which can move the tracks.
    CueSheetTrack* const track = CurrentTrack();
    if (is("REM")) {
        Remark(rest);
    } else if (is("FILE")) {
        return File(rest);
    } else if (is("TRACK")) {
        return Track(rest);
    } else if (is("INDEX")) {
        return Index(rest);
    } else if (is("TITLE")) {
        (track ? track->title : sheet_.title) = ValueOf(rest);
    } else if (is("PERFORMER")) {
        (track ? track->performer : sheet_.performer) = ValueOf(rest);
    } else if (is("SONGWRITER")) {
        (track ? track->songwriter : sheet_.songwriter) = ValueOf(rest);
    } else if (is("CATALOG")) {
        // The catalog number belongs to the disc, so it goes to the sheet even when the line
        // stands inside a track.
        sheet_.catalog = ValueOf(rest);
    } else if (track && is("ISRC")) {
        track->isrc = ValueOf(rest);
    } else if (track && is("FLAGS")) {
        track->flags = Trimmed(rest);
    } else if (track && (is("PREGAP") || is("POSTGAP"))) {
        return Gap(keyword, rest, is("PREGAP") ? track->pregap : track->postgap);
    }
    return std::nullopt;  // a blank line, an unknown command, or a track's command in the head
}

std::optional<CueError> SheetReader::File(std::string_view rest) {
    // Tested before the name is read, so the list never grows past its limit.
    if (sheet_.files.size() >= kMostCueFiles) return Error("more than " + std::to_string(kMostCueFiles) + " files");
    rest = Trimmed(rest);
    CueFile file;
    file.line = line_;
    if (rest.starts_with('"')) {
        const std::size_t closing = rest.rfind('"');
        // `"My "Best" Album.wav" WAVE` gives the name My "Best" Album.wav and the type WAVE. With
        // an unclosed quote the whole rest is the name and the type stays empty.
        file.name = closing == 0 ? rest.substr(1) : rest.substr(1, closing - 1);
        if (closing != 0) file.type = Upper(Trimmed(rest.substr(closing + 1)));
    } else {
        // A bare name may hold blanks: the type is the last word.
        const std::size_t blank = rest.find_last_of(" \t");
        // `My Album.wav WAVE` splits at its last blank; a single word is all name and leaves the
        // type empty.
        file.name = blank == std::string_view::npos ? rest : Trimmed(rest.substr(0, blank));
        if (blank != std::string_view::npos) file.type = Upper(rest.substr(blank + 1));
    }
    if (file.name.empty()) return Error("FILE names no file");
    sheet_.files.push_back(std::move(file));
    return std::nullopt;
}

std::optional<CueError> SheetReader::Track(std::string_view rest) {
    // The file index below is the count of files less one, so there has to be one.
    if (sheet_.files.empty()) return Error("TRACK comes before any FILE");
    const std::string_view numberWord = NextWord(rest);
    const std::optional<int32_t> number = NumberOf(numberWord, 2);
    if (!number || *number < 1)
        return Error("malformed track number \"" + std::string(numberWord) + "\": tracks are numbered 01 to 99");
    // Numbers may skip but not repeat or fall: 01, 03 passes, 03, 03 does not. They run on across
    // FILE lines, so a second file does not start again at 01.
    if (!sheet_.tracks.empty() && sheet_.tracks.back().number >= *number)
        return Error("track " + CueNumberText(*number) + " comes after track " +
                     CueNumberText(sheet_.tracks.back().number) + ": track numbers must rise");
    CueSheetTrack& track = sheet_.tracks.emplace_back();
    track.number = *number;
    // Data tracks are not refused: they are kept with audio false, and their number still counts
    // for the order.
    track.type = Upper(NextWord(rest));
    // A type left out is taken for audio, what an image's sheet holds.
    track.audio = track.type.empty() || track.type == "AUDIO";
    // The latest FILE above the TRACK line; a later one does not change it.
    track.file = sheet_.files.size() - 1;
    track.line = line_;
    return std::nullopt;
}

std::optional<CueError> SheetReader::Index(std::string_view rest) {
    CueSheetTrack* const track = CurrentTrack();
    if (!track) return Error("INDEX stands outside a track");
    const std::string_view numberWord = NextWord(rest);
    const std::optional<int32_t> number = NumberOf(numberWord, 2);
    if (!number) return Error("malformed index number \"" + std::string(numberWord) + "\"");
    // The first index may have any number. After it 00, 01, 02 or 01, 03 pass, and a repeated
    // number is refused.
    if (!track->indexes.empty() && track->indexes.back().number >= *number)
        return Error("INDEX " + CueNumberText(*number) + " comes after INDEX " +
                     CueNumberText(track->indexes.back().number) + ": a track's indexes must rise");
    const std::string_view timeWord = NextWord(rest);
    const std::optional<CueFrames> frames = TimeOf(timeWord);
    if (!frames) return Error(MalformedTime("time", timeWord));
    // Each index keeps its own file, because a FILE line may stand between two indexes of a track:
    // INDEX 00 can lie at the end of one file and INDEX 01 at the start of the next. A track
    // exists only after a FILE, so the subtraction cannot go below zero.
    track->indexes.push_back(CueIndex{*number, sheet_.files.size() - 1, *frames, line_});
    return std::nullopt;
}

std::optional<CueError> SheetReader::Gap(std::string_view keyword, std::string_view rest,
                                         std::optional<CueFrames>& gap) {
    const std::string_view timeWord = NextWord(rest);
    // `gap` is the track's own field, chosen by Read; a second line of the same kind overwrites
    // the first.
    gap = TimeOf(timeWord);
    if (!gap) return Error(MalformedTime(Upper(keyword), timeWord));
    return std::nullopt;
}

void SheetReader::Remark(std::string_view rest) {
    CueSheetTrack* const track = CurrentTrack();
    std::vector<CueRemark>& remarks = track ? track->remarks : sheet_.remarks;
    // Has to run before ValueOf, since it moves `rest` past the key: `REM DATE 1998` gives the key
    // DATE and the value 1998.
    const std::string key = Upper(NextWord(rest));
    // A REM without a key, or one past the limit, is dropped without an error: remarks do not
    // refuse a sheet.
    if (key.empty() || remarks.size() >= kMostCueRemarks) return;
    remarks.push_back(CueRemark{key, std::string(ValueOf(rest))});
}

}  // namespace

std::variant<CueSheet, CueError> ParseCueSheet(std::string_view utf8) {
    // Text that did not come through DecodeCueText may still have its mark. Left in place, it
    // would stick to the first keyword and turn that into an unknown command.
    if (utf8.starts_with(kUtf8Mark)) utf8.remove_prefix(kUtf8Mark.size());
    SheetReader reader;
    int32_t number = 1;
    for (std::size_t at = 0; at < utf8.size(); ++number) {
        // The last line may have no line end; the search then gives npos, which the minimum turns
        // into the end of the text.
        const std::size_t end = std::min(utf8.find_first_of("\r\n", at), utf8.size());
        if (std::optional<CueError> error = reader.Read(utf8.substr(at, end - at), number)) return *std::move(error);
        at = end;
        // CR LF is stepped over as one line end, while a blank line still counts, so the numbers
        // in errors match those an editor shows.
        if (at < utf8.size() && utf8[at] == '\r') ++at;  // CR, or CR LF
        if (at < utf8.size() && utf8[at] == '\n') ++at;
    }
    // Empty text gets here as well and gives an empty sheet, not an error.
    return reader.Take();
}
