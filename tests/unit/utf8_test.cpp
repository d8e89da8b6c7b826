// Text conversions: UTF-8 and UTF-16, the ANSI code page of older files and
// of BladeEnc, and the Latin-1 of ID3v1 tags.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "utils/utf8.h"

namespace {

struct RoundTripCase {
    const char* what;
    const char* utf8;
    std::wstring utf16;
};

// Googletest finds this by the argument's type, so it must stay in the same namespace; a failed
// case then shows its name instead of raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.what; }

class Utf8RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(Utf8RoundTrip, WidensAndNarrowsBack) {
    // Both directions are compared with the literal text, so two conversions that are wrong in
    // matching ways can't cancel out.
    EXPECT_EQ(Widen(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(Narrow(GetParam().utf16), GetParam().utf8);
    EXPECT_TRUE(IsValidUtf8(GetParam().utf8));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Utf8RoundTrip,
    testing::Values(RoundTripCase{"ascii", "C:\\Music\\a b.wav", L"C:\\Music\\a b.wav"},
                    RoundTripCase{"latin", "Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga", L"Bj\u00F6rk \u2013 J\u00F3ga"},
                    RoundTripCase{"greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", L"\u03A9\u03BC\u03AD\u03B3\u03B1"},
                    RoundTripCase{"japanese", "\xE9\x9B\xA8\xE3\x81\xAE\xE6\x97\xA5", L"\u96E8\u306E\u65E5"},
                    RoundTripCase{"emoji beyond the BMP", "\xF0\x9F\x8E\xB5 demo", L"\xD83C\xDFB5 demo"},
                    RoundTripCase{"empty", "", L""}));

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"ANSI byte", "Caf\xE9", L"Caf\uFFFD"},
        {"cut sequence at the end", "ab\xE2\x80", L"ab\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(IsValidUtf8(c.bytes));
        // Each bad byte gives its own U+FFFD: the cut E2 80 gives two, the encoded surrogate ED A0
        // 80 three and F4 90 80 80 four.
        EXPECT_EQ(Widen(c.bytes), c.wide);
    }
    // An unpaired surrogate from the system side does not make invalid UTF-8.
    EXPECT_EQ(Narrow(std::wstring(L"a\xD800" L"b")), "a\xEF\xBF\xBD" "b");
}

TEST(CodePage, ConvertsOnlyWhatTheCodePageCanHold) {
    // Byte 80 is the euro sign in 1252 but a control character in Latin-1, so this also shows that
    // the code page's own table is used.
    EXPECT_EQ(FromCodePage("Caf\xE9 \x80", 1252), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(ToCodePage("Caf\xC3\xA9 \xE2\x82\xAC", 1252), std::optional<std::string>("Caf\xE9 \x80"));
    EXPECT_EQ(ToCodePage("C:\\plain.wav", 1252), std::optional<std::string>("C:\\plain.wav"));
    // Cyrillic has no form in 1252, and no best-fit look-alike is taken instead.
    EXPECT_EQ(ToCodePage("\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0.wav", 1252), std::nullopt);
    EXPECT_EQ(ToCodePage("\xC4\x80", 1252), std::nullopt);  // A with macron: best fit would give "A"
    // The word that 1252 refuses as a whole fits 1251 with one byte for each of its six letters.
    EXPECT_EQ(ToCodePage("\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0", 1251),
              std::optional<std::string>("\xD1\xEA\xE0\xE7\xEA\xE0"));
}

TEST(CodePage, OldTextsThatAreNotUtf8AreReadInTheSystemAnsiCodePage) {
    const unsigned codePage = SystemAnsiCodePage();
    EXPECT_NE(codePage, 0u);
    // Windows can be set to UTF-8 as its ANSI code page. The fallback must still be another one,
    // or a lone E9 could not be read.
    EXPECT_NE(codePage, static_cast<unsigned>(CP_UTF8));
    EXPECT_EQ(Utf8OrAnsi("plain"), "plain");
    EXPECT_EQ(Utf8OrAnsi("Caf\xC3\xA9"), "Caf\xC3\xA9");
    EXPECT_EQ(Utf8OrAnsi("Caf\xE9"), FromCodePage("Caf\xE9", codePage));
    EXPECT_TRUE(IsValidUtf8(Utf8OrAnsi("Caf\xE9")));
}

TEST(Latin1, OutsideLatin1BecomesAQuestionMarkAndLimitsCountBytes) {
    struct Case {
        const char* what;
        const char* utf8;
        std::size_t limit;
        std::string latin1;
    } cases[] = {
        {"ascii", "Title", 30, "Title"},
        {"accents are one byte each", "Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga", 30, "Bj\xF6rk ? J\xF3ga"},
        {"cyrillic", "\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0", 30, "??????"},
        {"emoji is one character", "\xF0\x9F\x8E\xB5!", 30, "?!"},
        {"cut at the limit by characters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, "\xE9\xE9\xE9\xE9"},
        {"year of four", "2024\xC3\xA9", 4, "2024"},
        {"invalid byte", "a\xFF" "b", 30, "a?b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit counts bytes written, not bytes read: five é take ten bytes in UTF-8, and a
        // limit of 4 keeps four of them. A character outside Latin-1 gives one question mark
        // however many UTF-8 bytes it has.
        EXPECT_EQ(ToLatin1(c.utf8, c.limit), c.latin1);
    }
    EXPECT_EQ(FromLatin1("Bj\xF6rk"), "Bj\xC3\xB6rk");
}

TEST(Characters, CountedAndCutWhole) {
    const std::string text = "a\xC3\xA9\xE9\x9B\xA8\xF0\x9F\x8E\xB5";  // a, é, 雨, 🎵
    // The text has 1 + 2 + 3 + 4 = 10 bytes but four characters, so the first two end after byte
    // 3, and asking for more than there are gives the whole text.
    EXPECT_EQ(CharacterCount(text), 4u);
    EXPECT_EQ(FirstCharacters(text, 2), "a\xC3\xA9");
    EXPECT_EQ(FirstCharacters(text, 3), "a\xC3\xA9\xE9\x9B\xA8");
    EXPECT_EQ(FirstCharacters(text, 10), text);
}

}  // namespace
