/*
 * Converts between UTF-8, UTF-16, Latin-1 and code points without asking the system. Whatever
 * reads UTF-8 steps through it with Decode, which moves the caller's offset on by at least one
 * byte, so the loops end on damaged input too. Whatever builds UTF-8 appends through AppendUtf8.
 * No state is kept between calls. Decode only reports a malformed byte; its caller decides whether
 * that becomes U+FFFD, "?", one counted character or a refusal.
 */
#include "utils/utf8.h"

// Windows-free: the code pages are in utf8_code_page.cpp.

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Lies above U+10FFFF, so no decoded character can equal it. U+FFFD could not serve as the mark,
// since a well-formed text may contain it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the character at `at` and moves past it; kInvalid (moving one byte)
// when the bytes there are not a well-formed sequence.
char32_t Decode(std::string_view text, std::size_t& at) {
    // Needs at < text.size(). The cast keeps bytes from 0x80 up from turning negative where char
    // is signed.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms of
    // ASCII, so none of them may lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return kInvalid;
    }
    // As a subtraction this cannot wrap, because at is below the size. A sequence cut off by the
    // end costs one byte, and the bytes after it are judged on their own.
    if (text.size() - at < length) {
        ++at;
        return kInvalid;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return kInvalid;
        }
        // E2 82 AC goes 0x2, 0x82, 0x20AC: six more bits from each continuation byte.
        value = (value << 6) | (next & 0x3F);
    }
    // The bit patterns alone let these through: E0 80 80 gives 0 (overlong, below 0x800), ED A0 80
    // gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return kInvalid;
    }
    at += length;
    return value;
}

// Picks the shortest form by size, the only one Decode accepts. U+20AC takes three bytes: 0xE0 |
// 2, 0x80 | 2, 0x80 | 0x2C, so E2 82 AC. Surrogates are not looked for here; Narrow replaces them
// before it calls.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
    std::wstring out;
    // Enough for any input: a byte yields at most one unit, and a four-byte character yields two.
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t c = Decode(utf8, at);
        if (c == kInvalid) c = kReplacement;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200
            // give DE00.
            c -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (c >> 10));
            out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = static_cast<char16_t>(utf16[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size()) {
            const char32_t low = static_cast<char16_t>(utf16[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                // The low half is used up with its partner; without this step it would come round
                // again as an unpaired one.
                ++i;
            }
        }
        // A joined pair is 0x10000 or more by now, so only a half without its partner is still in
        // this range. The unit after a lone high half is read in its own turn.
        if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
        AppendUtf8(out, c);
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size())
        if (Decode(bytes, at) == kInvalid) return false;
    return true;
}

std::string ToLatin1(std::string_view utf8, std::size_t maxBytes) {
    std::string out;
    std::size_t at = 0;
    while (at < utf8.size() && out.size() < maxBytes) {
        const char32_t c = Decode(utf8, at);
        // kInvalid is above 0xFF as well, so a malformed byte also becomes "?".
        out += c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return out;
}

std::string FromLatin1(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    // Without the unsigned step a signed 0xE9 would widen to a huge code point instead of U+00E9,
    // which is written as C3 A9.
    for (const char c : latin1) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string_view FirstCharacters(std::string_view utf8, std::size_t maxCharacters) {
    std::size_t at = 0;
    // A malformed byte counts as one character. The result is a view into the caller's bytes and
    // lives no longer than they do.
    for (std::size_t count = 0; count < maxCharacters && at < utf8.size(); ++count) Decode(utf8, at);
    return utf8.substr(0, at);
}

std::size_t WholeCharactersLength(std::wstring_view utf16, std::size_t maxCharacters) {
    std::size_t at = 0;
    for (std::size_t count = 0; count < maxCharacters && at < utf16.size(); ++count) {
        const bool high = utf16[at] >= 0xD800 && utf16[at] <= 0xDBFF;
        if (!high) {
            ++at;
        } else if (at + 1 < utf16.size() && utf16[at + 1] >= 0xDC00 && utf16[at + 1] <= 0xDFFF) {
            at += 2;
        } else {
            break;  // the first half of a pair whose second half is missing
        }
    }
    return at;
}

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t at = 0;
    std::size_t count = 0;
    // Counts calls of Decode, malformed bytes included, so the number equals the length of what
    // ToCodePoints returns.
    for (; at < utf8.size(); ++count) Decode(utf8, at);
    return count;
}

std::u32string ToCodePoints(std::string_view utf8) {
    std::u32string points;
    points.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t c = Decode(utf8, at);
        points += c == kInvalid ? kReplacement : c;
    }
    return points;
}

std::string FromCodePoints(std::u32string_view codePoints) {
    std::string text;
    text.reserve(codePoints.size());
    for (const char32_t c : codePoints) AppendUtf8(text, c);
    return text;
}
