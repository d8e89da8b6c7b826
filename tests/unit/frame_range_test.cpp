// The ranges of frames and the pieces a decode request names, by tables of
// fields: what each reads as, and the ones that are no range.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "decoder/frame_range.h"

namespace {

// For a text that is no range, first and end are unused filler, since the loop moves on once
// validity is checked. In a valid case an end of nullopt means the range is open.
struct RangeCase {
    const char* text;
    bool valid;
    uint64_t first;
    std::optional<uint64_t> end;
};

// A range takes plain decimal digits around one colon; first must be given and lie below end,
// while end may be empty. End is excluded, so 2^48 itself is allowed there: 2^48-1 to 2^48 is one
// frame, and an end of 2^48+1 is refused.
TEST(FrameRangeTest, ReadsFirstAndEndOrToTheEnd) {
    const RangeCase cases[] = {
        {"0:1", true, 0, 1},
        {"123457:400001", true, 123457, 400001},
        {"700000:", true, 700000, std::nullopt},
        {"0:", true, 0, std::nullopt},
        {"281474976710655:281474976710656", true, 281474976710655ull, 281474976710656ull},  // up to 2^48
        {"100:100", false, 0, std::nullopt},  // empty
        {"200:100", false, 0, std::nullopt},  // backwards
        {":100", false, 0, std::nullopt},
        {"100", false, 0, std::nullopt},
        {"", false, 0, std::nullopt},
        {"-1:5", false, 0, std::nullopt},
        {"+1:5", false, 0, std::nullopt},
        {"1:+5", false, 0, std::nullopt},
        {" 1:5", false, 0, std::nullopt},
        {"1:5 ", false, 0, std::nullopt},
        {"1:2:3", false, 0, std::nullopt},
        {"0x10:0x20", false, 0, std::nullopt},
        {"0:281474976710657", false, 0, std::nullopt},          // past 2^48
        {"0:99999999999999999999999", false, 0, std::nullopt},  // past 64 bits
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<FrameRange> range = ParseFrameRange(c.text);
        // Ends the whole test on a mismatch, so the cases after it don't run.
        ASSERT_EQ(range.has_value(), c.valid);
        if (!range) continue;
        EXPECT_EQ(range->first, c.first);
        EXPECT_EQ(range->end, c.end);
    }
}

struct PieceCase {
    const char* text;
    bool valid;
    const char* path;
    uint64_t first;
    std::optional<uint64_t> end;
};

// The first two colons close first and end, and all the rest is the path. In 5::Z:\a:b.wav the end
// is empty and the path keeps both its colons. 0:10 is a range but no piece, as a second colon and
// a path are missing.
TEST(FrameRangeTest, APieceKeepsTheColonsOfItsPath) {
    const PieceCase cases[] = {
        {"0:50000:C:\\Music\\Disc 2.flac", true, "C:\\Music\\Disc 2.flac", 0, 50000},
        {"5::Z:\\a:b.wav", true, "Z:\\a:b.wav", 5, std::nullopt},
        {"0:10:\xD0\x9F\xD1\x80.flac", true, "\xD0\x9F\xD1\x80.flac", 0, 10},
        {"0:10:", false, "", 0, std::nullopt},  // no path
        {"0:10", false, "", 0, std::nullopt},
        {"10:5:a.flac", false, "", 0, std::nullopt},
        {":5:a.flac", false, "", 0, std::nullopt},
        {"a.flac", false, "", 0, std::nullopt},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<PieceField> piece = ParsePieceField(c.text);
        ASSERT_EQ(piece.has_value(), c.valid);
        if (!piece) continue;
        EXPECT_EQ(piece->path, c.path);
        EXPECT_EQ(piece->range.first, c.first);
        EXPECT_EQ(piece->range.end, c.end);
    }
}

}  // namespace
