#pragma once
// Bytes read at offsets from a file or from memory alike: the readers of
// outside bytes (the header probe, the encoder's version) take a ByteReader,
// so their decisions run the same on a file, in a test and in a fuzz target.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

// Reads up to `count` bytes at `offset` into `buffer`: how many were read,
// fewer where the source ends (none past its end); nothing when the source
// cannot be read there.
using ByteReader = std::function<std::optional<std::size_t>(int64_t offset, uint8_t* buffer, std::size_t count)>;

// A reader over bytes in memory, which must outlive it. Like a file, it
// refuses a negative offset and gives nothing past the end.
inline ByteReader MemoryByteReader(std::string_view bytes) {
    return [bytes](int64_t offset, uint8_t* buffer, std::size_t count) -> std::optional<std::size_t> {
        if (offset < 0) return std::nullopt;
        if (static_cast<uint64_t>(offset) >= bytes.size()) return 0;
        const std::size_t got = std::min(count, bytes.size() - static_cast<std::size_t>(offset));
        if (got > 0) std::memcpy(buffer, bytes.data() + offset, got);
        return got;
    };
}

// A reader over an open file (a Windows file handle, which stays the caller's).
ByteReader FileByteReader(void* file);
