/*
 * Wraps Windows calls that work on wide buffers, so that callers deal only in UTF-8. No state is
 * kept between calls. The two path queries answer a failure with an empty string, while
 * FileNameKey falls back to the path in its own letter case.
 */
#include "utils/wide_calls.h"

#include <vector>

std::string ModuleFileName(HMODULE module) {
    // Paths beyond MAX_PATH: grow the buffer until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // When the buffer is too small the call fills it and returns its full size, so only a
        // shorter length proves the name complete.
        if (length < buffer.size() - 1) return Narrow(std::wstring_view(buffer.data(), length));
        // Doubling from 261 ends at 33408 units, more than a Windows path can have.
        if (buffer.size() > 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string ShortPathName(const std::string& path) {
    const std::wstring wide = Widen(path);
    // This size counts the closing null, the length from the second call does not. A length of
    // size or more means the name grew in between.
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), shortPath.data(), size);
    if (length == 0 || length >= size) return {};
    shortPath.resize(length);
    return Narrow(shortPath);
}

std::string LowerCase(const std::string& text) {
    std::wstring wide = Widen(text);
    if (!wide.empty()) CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Narrow(wide);
}

std::string UpperCase(const std::string& text) {
    std::wstring wide = Widen(text);
    if (!wide.empty()) CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Narrow(wide);
}

std::string FileNameKey(std::string_view path) {
    std::string key(path);
    bool ascii = true;
    for (char& c : key) {
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // For other texts the half-converted key is dropped and the work starts again from path.
    if (ascii) return key;
    // Without LCMAP_LINGUISTIC_CASING the mapping is the file system's, one
    // unit for one unit, the same in every locale.
    std::wstring wide = Widen(path);
    std::wstring upper(wide.size(), L'\0');
    const int made = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                                   upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (made <= 0) return Narrow(wide);
    upper.resize(static_cast<std::size_t>(made));
    return Narrow(upper);
}
