// The range and piece fields of a decode request: whatever the text, a range
// read from it is a sane one that reads back the same when written again,
// and a piece's path is the text's end, never empty.

#include <cstdint>
#include <string>

#include "decoder/frame_range.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string Text(const FrameRange& range) {
    return std::to_string(range.first) + ":" + (range.end ? std::to_string(*range.end) : std::string());
}

void CheckRange(const FrameRange& range) {
    FUZZ_CHECK(range.first <= kLargestFramePosition);
    if (range.end) {
        FUZZ_CHECK(*range.end > range.first);
        FUZZ_CHECK(*range.end <= kLargestFramePosition);
    }
    const std::optional<FrameRange> again = ParseFrameRange(Text(range));
    FUZZ_CHECK(again && again->first == range.first && again->end == range.end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<FrameRange> range = ParseFrameRange(text)) {
        CheckRange(*range);
        // Only digits and one colon make a range.
        FUZZ_CHECK(text.find_first_not_of("0123456789:") == std::string::npos);
        FUZZ_CHECK(text.find(':') == text.rfind(':'));
    }
    if (const std::optional<PieceField> piece = ParsePieceField(text)) {
        CheckRange(piece->range);
        FUZZ_CHECK(!piece->path.empty() && piece->path.size() < text.size());
        FUZZ_CHECK(text.compare(text.size() - piece->path.size(), std::string::npos, piece->path) == 0);
        FUZZ_CHECK(text[text.size() - piece->path.size() - 1] == ':');
    }
    return 0;
}
