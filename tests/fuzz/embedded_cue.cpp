// The cue sheet an image holds: any bytes give no sheet, or a text that is
// UTF-8 and no longer than the bytes can hold (a CUESHEET block written out
// takes at most twice its bytes), which the sheet's own reader then reads.

#include <cstdint>
#include <string_view>

#include "queue/cue_sheet.h"
#include "tags/embedded_cue.h"
#include "tests/fuzz/fuzz_check.h"
#include "utils/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> sheet = ReadEmbeddedCueSheet(MemoryByteReader(bytes), static_cast<int64_t>(size));
    if (!sheet) return 0;
    FUZZ_CHECK(!sheet->empty());
    FUZZ_CHECK(IsValidUtf8(*sheet));
    FUZZ_CHECK(sheet->size() <= 2 * size);
    const AnsiToUtf8 noCodePage = [](std::string_view) { return std::nullopt; };
    if (const std::optional<std::string> text = DecodeCueText(*sheet, CueOrigin::FlacComment, noCodePage)) {
        FUZZ_CHECK(IsValidUtf8(*text));
        (void)ParseCueSheet(*text);
    }
    return 0;
}
