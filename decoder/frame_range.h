// The ranges of sample frames a decode writes, as a request names them
// (decode_main.cpp): "FIRST:END", "FIRST:" (to the stream's end), and a
// piece of another source, "FIRST:END:PATH". Pure: no files, no Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The frames of a source's stream that a decode writes: [first, end), or
// from first to the stream's end where end is absent.
struct FrameRange {
    uint64_t first = 0;
    std::optional<uint64_t> end;
};

// The largest frame a range may name: far beyond any stream (2^48 frames are
// over 180 years at 48 kHz), and small enough that its bytes count in 64 bits.
constexpr uint64_t kLargestFramePosition = uint64_t(1) << 48;

// "FIRST:END" (END after FIRST) or "FIRST:", decimal; anything else is none.
std::optional<FrameRange> ParseFrameRange(const std::string& text);

// A further source whose frames follow: "FIRST:END:PATH" (END may be empty;
// the path last, for it may hold colons, and not empty).
struct PieceField {
    std::string path;  // UTF-8, as the request gives it
    FrameRange range;
};
std::optional<PieceField> ParsePieceField(const std::string& text);
