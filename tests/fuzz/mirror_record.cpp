// The mirror's record file: any bytes give nothing or entries within the
// caps, finite numbers, sorted distinct sources; what was read is written as
// UTF-8 text that reads back to the same record without a damaged line, and
// is written again byte for byte.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/mirror_record.h"
#include "tests/fuzz/fuzz_check.h"
#include "utils/utf8.h"

namespace {

void CheckRecord(std::string_view bytes) {
    const settings::ParsedMirrorRecord parsed = settings::ParseMirrorRecord(bytes);
    const settings::MirrorRecord& record = parsed.record;
    if (!parsed.recognised) {
        FUZZ_CHECK(record.program.empty() && record.entries.empty() && parsed.damagedLines == 0);
        return;
    }
    FUZZ_CHECK(!record.program.empty() && record.program.size() <= bytes.size());
    FUZZ_CHECK(record.entries.size() <= settings::kMostMirrorEntries);
    // Without a byte escape, valid UTF-8 input gives valid UTF-8 texts.
    const bool utf8Texts = IsValidUtf8(bytes) && bytes.find("\\x") == std::string_view::npos;
    for (const settings::MirrorEntry& entry : record.entries) {
        for (const std::string* text : {&entry.source, &entry.audioIdentity, &entry.tagsHash, &entry.settingsHash,
                                        &entry.mp3}) {
            FUZZ_CHECK(text->size() <= bytes.size());
            if (utf8Texts) FUZZ_CHECK(IsValidUtf8(*text));
        }
        const LoudnessValues& values = entry.loudness;
        FUZZ_CHECK(std::isfinite(values.loudness) && std::isfinite(values.peak));
        FUZZ_CHECK(!values.albumLoudness || std::isfinite(*values.albumLoudness));
        FUZZ_CHECK(!values.albumPeak || std::isfinite(*values.albumPeak));
        FUZZ_CHECK(values.blocks.size() <= settings::kMostMirrorBlocks);
        for (const auto& [bin, count] : values.blocks) FUZZ_CHECK(bin >= 0 && bin <= 20000);
        // Sorted and distinct: each source finds its own entry.
        FUZZ_CHECK(settings::FindMirrorEntry(record, entry.source) == &entry);
    }

    const std::string written = settings::MirrorRecordBytes(record);
    FUZZ_CHECK(IsValidUtf8(written));
    FUZZ_CHECK(static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n')) == record.entries.size() + 1);
    const settings::ParsedMirrorRecord again = settings::ParseMirrorRecord(written);
    FUZZ_CHECK(again.recognised && again.damagedLines == 0);
    FUZZ_CHECK(again.record == record);
    FUZZ_CHECK(settings::MirrorRecordBytes(again.record) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckRecord(bytes);
    CheckRecord("quillet mirror 1\n" + std::string(bytes));
    return 0;
}
