// The BladeEnc version read out of an executable's bytes: whatever the
// bytes, the caption is "v " and a number, "v ?.??", or nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/encoder_location.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> caption = encoder_location::VersionCaptionIn(MemoryByteReader(bytes));
    if (!caption) {
        // No marker in any block of its own.
        FUZZ_CHECK(bytes.substr(0, encoder_location::kVersionBlockSize).find(encoder_location::kVersionMarker) ==
                   std::string_view::npos);
        return 0;
    }
    FUZZ_CHECK(bytes.find(encoder_location::kVersionMarker) != std::string_view::npos);
    if (*caption == "v ?.??") return 0;
    FUZZ_CHECK(caption->starts_with("v ") && caption->size() <= 6);
    FUZZ_CHECK(encoder_location::IsNumberText(std::string_view(*caption).substr(2)));
    return 0;
}
