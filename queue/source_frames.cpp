/*
 * Finds the length of a WAV or AIFF file in sample frames by walking its chunks from offset 12.
 * AIFF answers at its COMM chunk, while WAV must pass "fmt " for the block size before "data" can
 * be divided by it. A failed read or a walk that ends early gives nothing.
 */
#include "queue/source_frames.h"

#include <cstring>

namespace {

uint32_t Little32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Big32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// A short read counts as a failure, so callers never parse a partly filled buffer.
bool ReadExactly(const ByteReader& read, int64_t offset, uint8_t* into, std::size_t count) {
    const std::optional<std::size_t> got = read(offset, into, count);
    return got && *got == count;
}

}  // namespace

std::optional<uint64_t> PcmFrames(const ByteReader& read, int64_t size) {
    uint8_t start[12] = {};
    if (!ReadExactly(read, 0, start, sizeof start)) return std::nullopt;
    const bool wave = std::memcmp(start, "RIFF", 4) == 0 && std::memcmp(start + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(start, "FORM", 4) == 0 &&
                      (std::memcmp(start + 8, "AIFF", 4) == 0 || std::memcmp(start + 8, "AIFC", 4) == 0);
    if (!wave && !aiff) return std::nullopt;
    uint32_t blockAlign = 0;
    // Chunks are walked to the end of the file; each is padded to an even length.
    for (int64_t at = 12; at + 8 <= size;) {
        uint8_t chunk[8];
        if (!ReadExactly(read, at, chunk, sizeof chunk)) return std::nullopt;
        const uint32_t length = wave ? Little32(chunk + 4) : Big32(chunk + 4);
        const int64_t body = at + 8;
        if (aiff && std::memcmp(chunk, "COMM", 4) == 0) {
            uint8_t fields[6];
            if (!ReadExactly(read, body, fields, sizeof fields)) return std::nullopt;
            // The frame count follows the 2-byte channel count.
            return Big32(fields + 2);
        }
        if (wave && std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fields[14];
            if (!ReadExactly(read, body, fields, sizeof fields)) return std::nullopt;
            blockAlign = Little16(fields + 12);
        }
        if (wave && std::memcmp(chunk, "data", 4) == 0) {
            // Covers "data" ahead of "fmt " as well as a block size of zero, and prevents a
            // division by zero.
            if (blockAlign == 0) return std::nullopt;
            // Not negative, as the loop condition keeps body within size. With body 44, size 1044,
            // a claimed 4000 bytes and blocks of 4, the result is 1000 / 4 = 250 frames.
            const int64_t inFile = size - body;
            const int64_t bytes = static_cast<int64_t>(length) < inFile ? static_cast<int64_t>(length) : inFile;
            return static_cast<uint64_t>(bytes) / blockAlign;
        }
        // The 64-bit sum cannot wrap on a huge length, and each step advances at least 8 bytes, so
        // the walk ends.
        at = body + length + (length & 1);
    }
    return std::nullopt;
}
