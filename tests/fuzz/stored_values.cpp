// The settings' stored texts: any text parsed as a stored integer, and any
// registry section loaded for both programs. A loaded set of values is
// within its tables, and saving and loading it again gives the same values.

#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_values.h"
#include "tests/fuzz/fuzz_check.h"

// The registry's own sections are not built here; a target's sections are
// in memory, so the base class's operations only need to exist.
std::optional<std::string> registry::Section::read(const std::string&) { throw Error("no registry"); }
void registry::Section::write(const std::string&, const std::string&) { throw Error("no registry"); }
void registry::Section::remove(const std::string&) { throw Error("no registry"); }

namespace {

constexpr std::size_t kStereoCount = 4;
constexpr std::size_t kPriorityCount = 5;

// The texts of the input, one per read in load order: "\x01" a missing
// value, "\x02" a value of another type. A write is refused after the
// fuzzer's chosen number of them.
class ScriptedSection : public registry::Section {
public:
    ScriptedSection(std::vector<std::string> texts, int writesAllowed)
        : Section("fuzz"), texts_(std::move(texts)), writesAllowed_(writesAllowed) {}
    std::optional<std::string> read(const std::string& name) override {
        if (next_ >= texts_.size()) return std::nullopt;
        const std::string& text = texts_[next_++];
        if (text == "\x01") return std::nullopt;
        if (text == "\x02") throw registry::Error("Invalid data type for '" + name + "'");
        return text;
    }
    void write(const std::string& name, const std::string&) override {
        if (writesAllowed_-- <= 0) throw registry::Error("Failed to set data for '" + name + "'.");
    }

private:
    std::vector<std::string> texts_;
    std::size_t next_ = 0;
    int writesAllowed_;
};

// A section holding what a save wrote.
class SavedSection : public registry::Section {
public:
    explicit SavedSection(std::map<std::string, std::string> values) : Section("saved"), values_(std::move(values)) {}
    std::optional<std::string> read(const std::string& name) override {
        const auto found = values_.find(name);
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }
    void write(const std::string& name, const std::string& value) override { values_[name] = value; }

private:
    std::map<std::string, std::string> values_;
};

void CheckInteger(std::string_view text) {
    const std::optional<int32_t> value = settings::ParseInteger(text);
    if (value) FUZZ_CHECK(settings::ParseInteger(settings::IntegerText(*value)) == value);
    // Plain decimal digits agree with the library's reading.
    if (!text.empty() && text.size() < 19 && text.find_first_not_of("0123456789") == std::string_view::npos) {
        int64_t expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        FUZZ_CHECK(value.has_value() == (expected <= INT32_MAX));
        if (value) FUZZ_CHECK(*value == expected);
    }
    FUZZ_CHECK(settings::BooleanOr(std::string(text), true) == (value.value_or(1) != 0));
}

void CheckLoad(const std::vector<std::string>& texts, int writesAllowed, settings::Program program) {
    settings::SettingsValues defaults;
    defaults.encoderPath = "C:\\encoder.exe";
    settings::SettingsValues loaded = defaults;
    ScriptedSection section(texts, writesAllowed);
    const settings::LoadOutcome outcome =
        settings::LoadValues(section, program, defaults, kStereoCount, kPriorityCount, loaded);
    if (!outcome.error.empty()) return;

    FUZZ_CHECK(loaded.bitrate >= 15 && loaded.vbr <= 10);
    FUZZ_CHECK(loaded.stereo >= 0 && static_cast<std::size_t>(loaded.stereo) < kStereoCount);
    FUZZ_CHECK(loaded.priority >= 0 && static_cast<std::size_t>(loaded.priority) < kPriorityCount);
    FUZZ_CHECK(!(loaded.closeAtEnd && loaded.shutdownAtEnd));

    std::map<std::string, std::string> saved;
    for (const auto& [name, text] : settings::SavedValues(loaded, program, loaded.drive)) saved[name] = text;
    saved[settings::EncoderPathValueName(program)] = loaded.encoderPath;
    SavedSection again(saved);
    settings::SettingsValues reloaded = defaults;
    const settings::LoadOutcome second =
        settings::LoadValues(again, program, defaults, kStereoCount, kPriorityCount, reloaded);
    FUZZ_CHECK(second.error.empty() && !second.bitrateWrittenBack);
    FUZZ_CHECK(reloaded == loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckInteger(input);

    // Lines of the input: the first byte chooses how many writes succeed.
    const int writesAllowed = size > 0 ? data[0] % 3 : 1;
    std::vector<std::string> texts;
    std::size_t at = size > 0 ? 1 : 0;
    while (at < size) {
        const std::size_t end = std::min(input.find('\n', at), size);
        texts.emplace_back(input.substr(at, end - at));
        CheckInteger(texts.back());
        at = end + 1;
    }
    CheckLoad(texts, writesAllowed, settings::Program::Quillet);
    CheckLoad(texts, writesAllowed, settings::Program::Fendrel);
    return 0;
}
