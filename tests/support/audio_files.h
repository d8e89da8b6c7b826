#pragma once
// Writes small PCM WAV files for tests: a 44-byte header and either silence
// or a sine tone, 16-bit or 24-bit.

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "utils/utf8.h"

namespace audio_files {

inline void PutLittle(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// A WAV file of the given playing time; a tone of toneHz, or silence for 0;
// 16-bit samples, or 24-bit ones.
// Returns false when the file cannot be written.
inline bool WriteWav(const std::string& path, double seconds, double toneHz = 0, uint16_t channels = 2,
                     uint32_t rate = 44100, uint16_t bits = 16) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t sampleBytes = bits / 8u;
    const uint32_t dataBytes = frames * channels * sampleBytes;
    std::vector<uint8_t> bytes(44 + dataBytes, 0);
    const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
    const std::size_t at[] = {0, 8, 12, 36};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) bytes[at[i] + static_cast<std::size_t>(c)] = static_cast<uint8_t>(tags[i][c]);
    PutLittle(bytes, 4, 36 + dataBytes, 4);
    PutLittle(bytes, 16, 16, 4);
    PutLittle(bytes, 20, 1, 2);  // PCM
    PutLittle(bytes, 22, channels, 2);
    PutLittle(bytes, 24, rate, 4);
    PutLittle(bytes, 28, rate * channels * sampleBytes, 4);
    PutLittle(bytes, 32, channels * sampleBytes, 2);
    PutLittle(bytes, 34, bits, 2);
    PutLittle(bytes, 40, dataBytes, 4);
    if (toneHz > 0)
        for (uint32_t frame = 0; frame < frames; ++frame) {
            const double wave = std::sin(2 * 3.14159265358979 * toneHz * frame / rate);
            // The same level at either width.
            const auto sample = bits == 24 ? static_cast<int32_t>(8000 * 256 * wave) : static_cast<int16_t>(8000 * wave);
            for (uint16_t channel = 0; channel < channels; ++channel)
                PutLittle(bytes, 44 + (static_cast<std::size_t>(frame) * channels + channel) * sampleBytes,
                          static_cast<uint32_t>(sample), static_cast<int>(sampleBytes));
        }
    const HANDLE file =
        CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

}  // namespace audio_files
