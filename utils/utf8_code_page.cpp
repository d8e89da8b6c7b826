// The code-page half of utils/utf8.h: these conversions need Windows' tables.

#include "utils/utf8.h"

#include <windows.h>

unsigned SystemAnsiCodePage() {
    DWORD codePage = 0;
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<wchar_t*>(&codePage), sizeof codePage / sizeof(wchar_t)) == 0 ||
        codePage == 0)
        return 1252;
    return codePage;
}

std::string FromCodePage(std::string_view bytes, unsigned codePage) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) return std::string(bytes);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
    return Narrow(wide);
}

std::optional<std::string> ToCodePage(std::string_view utf8, unsigned codePage) {
    if (utf8.empty()) return std::string();
    if (!IsValidUtf8(utf8)) return std::nullopt;
    const std::wstring wide = Widen(utf8);
    const int size = static_cast<int>(wide.size());
    // UTF-7 and UTF-8 take neither the flag nor the question; every character has a form there.
    const bool unicodeCodePage = codePage == CP_UTF7 || codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    const DWORD flags = unicodeCodePage ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* askDefault = unicodeCodePage ? nullptr : &usedDefault;
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, askDefault);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), length, nullptr, askDefault);
    if (usedDefault) return std::nullopt;
    // Without best-fit a character can still come back as another one: check the round trip.
    if (FromCodePage(out, codePage) != utf8) return std::nullopt;
    return out;
}

std::string Utf8OrAnsi(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return FromCodePage(bytes, SystemAnsiCodePage());
}
