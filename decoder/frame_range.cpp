/*
 * Splits range text at its colons and turns each part into numbers, giving no result at all when a
 * part is wrong. Text before the second colon of a piece goes through the same range parser as a
 * plain range, so both follow one set of rules.
 */
#include "decoder/frame_range.h"

namespace {

// Decimal digits alone (no sign, no space), at most kLargestFramePosition.
std::optional<uint64_t> ParseFrame(const std::string& text)
{
    // Fifteen digits are enough for 2^48 (281474976710656) and keep the sum below far from
    // overflowing 64 bits; leading zeros count towards them.
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > kLargestFramePosition)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<FrameRange> ParseFrameRange(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::optional<uint64_t> first = ParseFrame(text.substr(0, colon));
    if (!first)
        return std::nullopt;
    FrameRange range;
    range.first = *first;
    if (colon + 1 == text.size())
        return range;
    // A second colon ends up in this part and fails as no digit, so "1:2:3" is refused.
    const std::optional<uint64_t> end = ParseFrame(text.substr(colon + 1));
    // "5:5" is refused too: a range with an end holds at least one frame.
    if (!end || *end <= *first)
        return std::nullopt;
    range.end = *end;
    return range;
}

std::optional<PieceField> ParsePieceField(const std::string& text)
{
    const size_t first_colon = text.find(':');
    if (first_colon == std::string::npos)
        return std::nullopt;
    const size_t colon = text.find(':', first_colon + 1);
    if (colon == std::string::npos || colon + 1 == text.size())
        return std::nullopt;
    // For "0:100:C:\a.flac" this gets "0:100" and the path keeps its own colon; "0::a.flac" passes
    // "0:", an open range.
    const std::optional<FrameRange> range = ParseFrameRange(text.substr(0, colon));
    if (!range)
        return std::nullopt;
    return PieceField{text.substr(colon + 1), *range};
}
