// The option fields of a decode request as the programs write them, and
// their ranges as the decoder reads them back (decoder/frame_range.h).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/frame_range.h"
#include "engine/source_decoder.h"

namespace {

// An empty bound and a zero bound are different inputs here, so both limits stay optional; pieces
// is taken by value and moved into the result.
DecodeOptions Options(bool sixteen, bool salvage, std::optional<uint64_t> first, std::optional<uint64_t> end,
                      std::vector<DecodeOptions::Piece> pieces = {}) {
    DecodeOptions options;
    options.sixteenBits = sixteen;
    options.salvage = salvage;
    options.first = first;
    options.end = end;
    options.pieces = std::move(pieces);
    return options;
}

// Compares the whole string, so the order of the fields counts as much as their text: stereo, 16,
// salvage, range, then one piece field per piece, each led by a tab.
TEST(DecodeOptionsTest, FieldsForEachOption) {
    struct Case {
        const char* name;
        DecodeOptions options;
        const char* fields;
    };
    // A missing start is written as 0 and a missing end as nothing after the colon, so {} to 5
    // gives 0:5 and 700000 to {} gives 700000:. With both missing there is no range field at all.
    const Case cases[] = {
        // Without a range, the fields a decode has always had.
        {"none", Options(false, false, {}, {}), "\tstereo"},
        {"16 and salvage", Options(true, true, {}, {}), "\tstereo\t16\tsalvage"},
        {"a range", Options(false, false, 123457, 400001), "\tstereo\trange=123457:400001"},
        {"to the end", Options(false, true, 700000, {}), "\tstereo\tsalvage\trange=700000:"},
        {"from the start", Options(false, false, {}, 5), "\tstereo\trange=0:5"},
        {"pieces", Options(true, false, 800000, {}, {{"C:\\Disc 2.flac", 0, 50000}, {"D:\\x.wav", 5, {}}}),
         "\tstereo\t16\trange=800000:\tpiece=0:50000:C:\\Disc 2.flac\tpiece=5::D:\\x.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeOptionFields(c.options), c.fields);
    }
}

// Splits the written text at its tabs and parses the fields again, so a change to the writer or
// the parsers alone shows up here.
TEST(DecodeOptionsTest, TheDecoderReadsTheRangesBack) {
    // The first path has colons of its own, so its field is piece=0:1:Z:\a:b\c.flac and only the
    // first two colons may separate values.
    const DecodeOptions options =
        Options(false, false, 131072, 200000, {{"Z:\\a:b\\c.flac", 0, 1}, {"E:\\last.ape", 4096, {}}});
    std::vector<std::string> fields;
    const std::string text = DecodeOptionFields(options);
    // at stands on the tab before a field. The first pass finds the next tab at 7 and takes the 6
    // characters of stereo; the last finds none, takes the rest and ends the loop.
    for (size_t at = 0; at != std::string::npos;) {
        const size_t next = text.find('\t', at + 1);
        fields.push_back(text.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    // One stereo, one range and two pieces; it must stop the test on failure because the fields
    // are indexed below.
    ASSERT_EQ(fields.size(), 4u);
    const std::optional<FrameRange> range = ParseFrameRange(fields[1].substr(6));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, 131072u);
    EXPECT_EQ(range->end, std::optional<uint64_t>(200000));
    for (size_t i = 0; i < options.pieces.size(); i++) {
        SCOPED_TRACE(i);
        // Both range= and piece= are six characters long, and the pieces start at field 2.
        const std::optional<PieceField> piece = ParsePieceField(fields[2 + i].substr(6));
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->path, options.pieces[i].path);
        EXPECT_EQ(piece->range.first, options.pieces[i].first);
        EXPECT_EQ(piece->range.end, options.pieces[i].end);
    }
}

}  // namespace
