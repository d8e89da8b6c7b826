// The BladeEnc version read out of the executable's banner, over bytes from
// any source; encoder_location.cpp opens the file.

#include <string>

#include "settings/encoder_location.h"

namespace encoder_location {

namespace {

// Up to `count` bytes at `offset`: fewer when the source ends, none when it cannot be read.
std::string ReadAt(const ByteReader& read, int64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    const std::optional<std::size_t> got = read(offset, reinterpret_cast<uint8_t*>(bytes.data()), count);
    bytes.resize(got ? *got : 0);
    return bytes;
}

}  // namespace

bool IsNumberText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - start;
    };
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == text.size();
}

std::string VersionCaption(std::string_view fourBytes) {
    if (fourBytes.size() < 4 || !IsNumberText(fourBytes)) return "v ?.??";
    const std::string_view text = fourBytes.substr(0, fourBytes.find('\0'));
    return "v " + std::string(text);
}

std::optional<std::string> VersionCaptionIn(const ByteReader& read) {
    // A marker spanning two blocks is not found: each block is searched alone.
    for (int64_t blockStart = 0;; blockStart += static_cast<int64_t>(kVersionBlockSize)) {
        const std::string block = ReadAt(read, blockStart, kVersionBlockSize);
        if (block.empty()) return std::nullopt;
        const std::size_t found = block.find(kVersionMarker);
        if (found != std::string::npos) {
            const int64_t marker = blockStart + static_cast<int64_t>(found);
            std::string version = ReadAt(read, marker + static_cast<int64_t>(kVersionOffset), 4);
            if (!version.empty() && version[0] == '=')
                version = ReadAt(read, marker + static_cast<int64_t>(kVersionOffsetAfterLine), 4);
            return VersionCaption(version);
        }
        if (block.size() < kVersionBlockSize) return std::nullopt;
    }
}

}  // namespace encoder_location
