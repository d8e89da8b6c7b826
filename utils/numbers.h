#pragma once
// Number conversions shared by the displays and the estimates.

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <string>

constexpr long double kMegabyte = 1048576.0L;

// 2^63 - 1, held exactly by the 64-bit mantissa of a long double: a value
// below it still rounds (RoundEven) to a signed 64-bit integer.
constexpr long double kLargestInt64 = 9223372036854775807.0L;

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline int64_t RoundEven(long double value) {
    // nearbyint follows the current rounding mode, which is to-nearest-even
    // unless someone changed it; pin it so the result never depends on that.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(value);
    std::fesetround(saved);
    return static_cast<int64_t>(rounded);
}

// A count with leading zeros to three digits: 7 -> "007", 1234 -> "1234".
inline std::string PadThree(long long count) {
    std::string text = std::to_string(count);
    while (text.size() < 3) text.insert(text.begin(), '0');
    return text;
}
