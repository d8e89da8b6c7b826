// The AIFF sample rate: ten bytes of an 80-bit extended float to a whole
// number, checked against the platform's own 80-bit long double.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "queue/probe_bytes.h"
#include "tests/fuzz/fuzz_check.h"

static_assert(std::numeric_limits<long double>::digits == 64, "the check needs x87 extended long doubles");

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size != 10) return -1;
    std::array<uint8_t, 10> bytes;
    std::memcpy(bytes.data(), data, 10);
    const std::optional<int32_t> rate = ExtendedToInt(bytes);

    // The same bits as a little-endian long double.
    long double value = 0;
    uint8_t reversed[sizeof(long double)] = {};
    for (int i = 0; i < 10; ++i) reversed[i] = bytes[9 - i];
    std::memcpy(&value, reversed, sizeof reversed);

    const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    const bool leadingBit = (bytes[2] & 0x80) != 0;
    if (exponent == 0x7FFF) {
        FUZZ_CHECK(rate == 0);
    } else if (exponent != 0 && !leadingBit) {
        // an unnormal, which the platform refuses to compute with: nothing to compare
    } else if (std::fabs(value) < 2147483647.0L) {
        // Rounded to a neighbour of the value (the sum is formed in doubles).
        FUZZ_CHECK(rate.has_value());
        FUZZ_CHECK(std::fabs(static_cast<long double>(*rate) - value) <= 0.5L + 1e-6L);
    } else if (std::fabs(value) >= 2147483649.0L) {
        FUZZ_CHECK(!rate.has_value());
    }
    return 0;
}
