// The audio identity: any bytes give nothing or one text, the same each
// time, of a known kind and a hash in lowercase hex.

#include <cstdint>
#include <string>
#include <string_view>

#include "queue/audio_identity.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ByteReader read = MemoryByteReader(bytes);
    const auto length = static_cast<int64_t>(size);
    const std::optional<std::string> identity = AudioIdentity(read, length);
    FUZZ_CHECK(AudioIdentity(read, length) == identity);
    if (!identity) return 0;
    const std::size_t colon = identity->find(':');
    FUZZ_CHECK(colon != std::string::npos);
    const std::string kind = identity->substr(0, colon);
    FUZZ_CHECK(kind == "flac-md5" || kind == "flac-h128" || kind == "data-h128" || kind == "mp3-h128" ||
               kind == "ogg-h128" || kind == "mp4-h128" || kind == "file-h128");
    FUZZ_CHECK(identity->size() == colon + 1 + 32);
    for (std::size_t i = colon + 1; i < identity->size(); ++i) {
        const char digit = (*identity)[i];
        FUZZ_CHECK((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f'));
    }
    return 0;
}
