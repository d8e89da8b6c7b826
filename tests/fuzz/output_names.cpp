// MP3 names from a pattern and tag texts: the input is a byte that picks the
// target folder and the number, then the pattern and the eleven field values,
// each ended by a NUL. Any of them give a path below the target folder whose
// parts are non-empty names Windows accepts (at most 255 UTF-16 units, no
// refused character, no leading space, no trailing dot or space, no reserved
// device name), ending with ".mp3", at most 259 units with the target folder;
// or the pattern is refused with a sentence.

#include <cstdint>
#include <string>
#include <string_view>

#include "tags/output_names.h"
#include "tests/fuzz/fuzz_check.h"
#include "utils/utf8.h"

namespace {

std::string TakeUpToNul(std::string_view& rest) {
    const std::size_t nul = rest.find('\0');
    const std::string taken(rest.substr(0, nul));
    rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
    return taken;
}

// The device names as Windows reads them: the part before its first dot,
// trailing spaces left out, in any case.
bool IsReserved(const std::u32string& part) {
    std::u32string device = part.substr(0, part.find(U'.'));
    while (!device.empty() && device.back() == U' ') device.pop_back();
    for (char32_t& c : device)
        if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    if (device == U"CON" || device == U"PRN" || device == U"AUX" || device == U"NUL") return true;
    if (device.size() != 4 || (device.substr(0, 3) != U"COM" && device.substr(0, 3) != U"LPT")) return false;
    const char32_t digit = device[3];
    return (digit >= '1' && digit <= '9') || digit == U'\u00B9' || digit == U'\u00B2' || digit == U'\u00B3';
}

void CheckPart(const std::u32string& part) {
    FUZZ_CHECK(!part.empty());
    FUZZ_CHECK(Utf16Units(FromCodePoints(part)) <= kMaxNameUnits);
    FUZZ_CHECK(part.front() != U' ');
    FUZZ_CHECK(part.back() != U' ' && part.back() != U'.');
    for (const char32_t c : part)
        FUZZ_CHECK(c >= 0x20 && std::u32string_view(U"<>:\"/\\|?*").find(c) == std::u32string_view::npos);
    FUZZ_CHECK(!IsReserved(part));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Target folders up to the longest the folder limit leaves room for.
    const std::string bases[] = {"C:\\Out\\", "", "D:\\" + std::string(176, 'b') + "\\",
                                 "C:\\M\xC3\xBCsik\\\xF0\x9F\x8E\xB5\\"};
    const std::string& base = bases[data[0] % 4];
    const int number = 1 + data[0] / 4 % 16;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string pattern = TakeUpToNul(rest);
    NameValues values;
    for (std::string* field : {&values.title, &values.artist, &values.album, &values.albumArtist, &values.year,
                               &values.track, &values.disc, &values.genre, &values.composer, &values.comment,
                               &values.fileName})
        *field = TakeUpToNul(rest);

    if (const std::optional<std::string> problem = OutputPatternProblem(pattern)) {
        FUZZ_CHECK(!problem->empty() && problem->back() == '.');
        return 0;
    }
    const std::string path = OutputPathFor(base, ExpandOutputPattern(pattern, values), number);
    FUZZ_CHECK(path.compare(0, base.size(), base) == 0);
    FUZZ_CHECK(Utf16Units(path) <= kMaxPathUnits);
    FUZZ_CHECK(path.size() > base.size() + 4 && path.compare(path.size() - 4, 4, ".mp3") == 0);
    const std::u32string relative = ToCodePoints(path.substr(base.size()));
    std::size_t start = 0;
    for (;;) {
        const std::size_t separator = relative.find(U'\\', start);
        const std::u32string part = relative.substr(start, separator - start);
        if (separator == std::u32string::npos) {
            CheckPart(part.substr(0, part.size() - 4));  // the name before ".mp3"
            CheckPart(part);
            break;
        }
        CheckPart(part);
        start = separator + 1;
    }
    return 0;
}
