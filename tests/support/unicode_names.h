#pragma once
// File names in several scripts, as UTF-8, for the tests that follow names
// through the programs. The system's ANSI code page of the test prefix is a
// Western one: all but the first name have characters it cannot write.

#include <string>
#include <vector>

namespace unicode_names {

struct Name {
    const char* what;
    std::string stem;  // the file name without ".wav": what the queue's row shows
};

inline const std::vector<Name>& Names() {
    static const std::vector<Name> names = {
        {"Latin with accents", "Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga"},                   // Björk – Jóga
        {"Greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"},                            // Ωμέγα
        {"Cyrillic", "\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xBA\xD0\xB0"},                 // Сказка
        {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},                                   // שלום
        {"Japanese", "\xE9\x9B\xA8\xE3\x81\xAE\xE6\x97\xA5"},                             // 雨の日
        {"emoji beyond the BMP", "\xF0\x9F\x8E\xB5 demo"},                                // 🎵 demo
        {"Latin letters outside the ANSI code page", "\xC5\x81\xC3\xB3\x64\xC5\xBA"},   // Łódź
    };
    return names;
}

}  // namespace unicode_names
