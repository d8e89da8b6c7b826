#pragma once
// Text conversions. Inside the programs every text is a std::string holding
// UTF-8; the Windows boundary is wide (UTF-16, the -W functions). Files of
// older versions and BladeEnc speak the system's ANSI code page, ID3v1 tags
// speak Latin-1.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// ASCII letters folded to lower case; every other byte as it is (UTF-8's
// multi-byte characters untouched).
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Equal but for the letter case of ASCII letters.
inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// UTF-8 to UTF-16. A byte that does not start a well-formed sequence becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The system's own ANSI code page: the locale's (LOCALE_IDEFAULTANSICODEPAGE),
// not GetACP(), which a manifest can turn into 65001 for this process.
unsigned SystemAnsiCodePage();
// Bytes in a Windows code page as UTF-8.
std::string FromCodePage(std::string_view bytes, unsigned codePage);
// UTF-8 in a Windows code page; nothing when a character has no exact form there.
std::optional<std::string> ToCodePage(std::string_view utf8, unsigned codePage);
// A text read from a file of an older version: UTF-8 when it is valid UTF-8,
// otherwise bytes in the system's ANSI code page.
std::string Utf8OrAnsi(std::string_view bytes);

// UTF-8 as Latin-1 in at most maxBytes bytes: a character outside Latin-1
// becomes "?", and a character is never cut (one Latin-1 byte each).
std::string ToLatin1(std::string_view utf8, std::size_t maxBytes = std::string::npos);
std::string FromLatin1(std::string_view latin1);
// The longest start of a UTF-8 text that has at most maxCharacters characters.
std::string_view FirstCharacters(std::string_view utf8, std::size_t maxCharacters);
// The number of characters (code points) in a UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);
// UTF-8 as code points and back; a byte that does not start a well-formed
// sequence becomes U+FFFD.
std::u32string ToCodePoints(std::string_view utf8);
std::string FromCodePoints(std::u32string_view codePoints);
// The length in UTF-16 units of the longest start of a UTF-16 text that holds
// at most maxCharacters whole characters (a surrogate pair is one; half of one is none).
std::size_t WholeCharactersLength(std::wstring_view utf16, std::size_t maxCharacters);
