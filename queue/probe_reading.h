#pragma once
// What the probes of compressed sources share among themselves: exact reads,
// little-endian fields, the ID3v2 tags before a stream, and a lossy stream's
// average bitrate from its bytes. Not for use outside queue/'s probes.

#include <cstdint>
#include <cstring>
#include <optional>

#include "utils/byte_reader.h"

namespace probe_reading {

// Exactly count bytes at offset, or false.
inline bool ReadExact(const ByteReader& read, int64_t offset, uint8_t* buffer, std::size_t count) {
    const std::optional<std::size_t> got = read(offset, buffer, count);
    return got && *got == count;
}

inline uint32_t Little16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
inline uint32_t Little24(const uint8_t* p) { return Little16(p) | (uint32_t{p[2]} << 16); }
inline uint32_t Little32(const uint8_t* p) { return Little16(p) | (Little16(p + 2) << 16); }

// The offset after any ID3v2 tags at offset 0 (each "ID3", its version, flags,
// a syncsafe size, and a footer where its flag says so).
inline int64_t AfterId3v2(const ByteReader& read, int64_t size) {
    int64_t at = 0;
    for (int tags = 0; tags < 4; ++tags) {
        uint8_t header[10];
        if (at + 10 > size || !ReadExact(read, at, header, sizeof header)) break;
        if (std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xFF || header[4] == 0xFF) break;
        if ((header[6] | header[7] | header[8] | header[9]) & 0x80) break;
        const int64_t body = (int64_t{header[6]} << 21) | (int64_t{header[7]} << 14) | (int64_t{header[8]} << 7) | header[9];
        at += 10 + body + ((header[5] & 0x10) ? 10 : 0);
    }
    return at;
}

// The average bitrate in kbit/s of `bytes` that play for `frames` at `rate`
// (rounded to the nearest); 0 where the length is unknown.
inline int32_t KilobitsPerSecond(int64_t bytes, uint64_t frames, int32_t rate) {
    if (bytes <= 0 || frames == 0 || rate <= 0) return 0;
    // bits * rate / frames / 1000, in floating point: no overflow for any size.
    const double kilobits = static_cast<double>(bytes) * 8.0 * rate / static_cast<double>(frames) / 1000.0;
    return kilobits >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(kilobits + 0.5);
}

}  // namespace probe_reading
