/*
 * Turns registry texts into settings and back, applying the corrections and save rules that the
 * rows of StoredValues() name. LoadValues walks LoadOrder, reads a row's text from the section,
 * parses it and passes it through the row's correction into the caller's record. SavedValues and
 * RemovedValues work out what a save writes and deletes, without touching the registry themselves.
 * All three reach the fields through accessors that take a mutable SettingsValues, hence their
 * working copies of const input.
 */
#include "settings/settings_values.h"

#include "settings/stored_values.h"
#include "utils/utf8.h"

namespace settings {

Program ProgramOf(const ProgramProfile& profile) {
    return profile.storedSet;
}

// Blanks are skipped before the sign and nowhere else, so "- 5" and "5 " are not numbers.
std::optional<int32_t> ParseInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal and fails at its 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Catches an empty text, blanks alone and a lone sign, which the digit loop would otherwise
    // let through as 0.
    if (text.empty()) return std::nullopt;
    // Decimal up to 2^31 (for the lowest negative value); hexadecimal up to 32 bits.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Testing after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit sum cannot wrap however long the text is.
        if (value > limit) return std::nullopt;
    }
    // The sign is applied in unsigned arithmetic, where 2^31 can be negated without overflow:
    // "-2147483648" gives the bits 0x80000000, the lowest int32_t. "0xFFFFFFFF" gives -1 and
    // "-0x10" gives -16.
    const auto bits = static_cast<uint32_t>(negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
    return static_cast<int32_t>(bits);
}

int32_t IntegerOr(const std::optional<std::string>& text, int32_t fallback) {
    if (!text) return fallback;
    return ParseInteger(*text).value_or(fallback);
}

// The fallback passes through IntegerOr as 1 or 0. "2" and "-1" are true, while the word "true" is
// not a number and yields the fallback.
bool BooleanOr(const std::optional<std::string>& text, bool fallback) {
    return IntegerOr(text, fallback ? 1 : 0) != 0;
}

std::string IntegerText(int32_t value) { return std::to_string(value); }

std::string BooleanText(bool value) { return value ? "1" : "0"; }

int32_t CorrectedBitrate(int32_t loaded) { return loaded < 15 ? kDefaultBitrate : loaded; }

// Negative values pass unchanged; VbrCaption shows them as "Off", like 0.
int32_t CorrectedVbr(int32_t loaded) { return loaded > 10 ? 0 : loaded; }

// The fallback is returned untested, so the caller must pass one that lies inside the table.
int32_t IndexWithin(int32_t loaded, std::size_t tableSize, int32_t fallback) {
    return loaded >= 0 && static_cast<std::size_t>(loaded) < tableSize ? loaded : fallback;
}

std::string BitrateCaption(int32_t bitrate) { return std::to_string(bitrate) + "kbps"; }

// 1 gives "0", and 10, the highest value CorrectedVbr lets through, gives "9".
std::string VbrCaption(int32_t vbr) { return vbr < 1 ? "Off" : std::to_string(vbr - 1); }

Position CentredPosition(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
    // Integer division truncates toward zero, also for a window larger than the screen.
    return {(screenWidth - windowWidth) / 2, (screenHeight - windowHeight) / 2};
}

int32_t ParallelJobsOf(const std::optional<std::string>& text) {
    if (!text) return kDefaultParallelJobs;
    // Comparing texts instead of parsing them refuses other spellings of a number in range: "04",
    // "+4" and "0x4" all give the default.
    for (int32_t parallel = kAutoParallelJobs; parallel <= kMaxParallelJobs; ++parallel)
        if (*text == std::to_string(parallel)) return parallel;
    return kDefaultParallelJobs;
}

std::string ParallelJobsCaption(int32_t parallel) {
    return parallel == kAutoParallelJobs ? "Auto" : std::to_string(parallel);
}

TagRules TagRulesOf(const SettingsValues& values) {
    return {values.sourceTags, values.nameTags, values.namePattern, values.splitCue};
}

bool ChecksEachMp3(bool verify, bool verifyChosen, const ProgramProfile& profile, const std::string& encoderPath) {
    // A check that was chosen off returns false here, before the encoder path is looked at.
    if (verify || verifyChosen) return verify;
    // The default path is ASCII, so ASCII letter case is all that Windows' comparison of names adds here.
    return profile.shipsEncoder && SameIgnoringAsciiCase(encoderPath, profile.encoderDefaultPath);
}

SettingsValues DefaultValues(const ProgramProfile& profile, Position centre) {
    SettingsValues values;
    values.position = centre;
    values.encoderPath = profile.encoderDefaultPath;
    return values;
}

// Finds the row by its rule, not its name: the encoder path is the one value of each program under
// SaveRule::Never. A second such row earlier in the table would be returned instead.
std::string EncoderPathValueName(Program program) {
    for (const StoredValue& value : StoredValues())
        if (value.save == SaveRule::Never && KeptBy(value, program)) return value.name;
    return {};
}

std::vector<std::pair<std::string, std::string>> SavedValues(const SettingsValues& values, Program program,
                                                             std::optional<int32_t> drive) {
    SettingsValues v = values;  // the fields are reached through accessors that take a mutable record
    std::vector<std::pair<std::string, std::string>> out;
    for (const StoredValue& value : StoredValues()) {
        if (!KeptBy(value, program) || value.save == SaveRule::Never) continue;
        if (value.save == SaveRule::CheckedDrive) {
            // The text comes from the `drive` argument; the record's own drive field is not
            // consulted.
            if (drive) out.emplace_back(value.name, IntegerText(*drive));
            continue;
        }
        if (value.save == SaveRule::WhileOn && !std::get<FlagField>(value.field)(v)) continue;
        if (value.save == SaveRule::WhileChosen && !std::get<FlagField>(value.field)(v) && !v.verifyChosen) continue;
        if (value.save == SaveRule::UnlessDefault) {
            // The yardstick is a newly built record, not DefaultValues, and comparing stored texts
            // serves all three field types. With parallel at 1 both texts are "1" and the row is
            // skipped; at 4 the pair "Parallel", "4" is written.
            SettingsValues fresh;
            if (StoredText(value.field, v) == StoredText(value.field, fresh)) continue;
        }
        out.emplace_back(value.name, StoredText(value.field, v));
    }
    return out;
}

// Mirrors the WhileOn and WhileChosen tests in SavedValues: a row under either rule lands in
// exactly one of the two results, so a change to one condition needs the same change in the other.
std::vector<std::string> RemovedValues(const SettingsValues& values, Program program) {
    SettingsValues v = values;
    std::vector<std::string> out;
    for (const StoredValue& value : StoredValues())
        if (KeptBy(value, program) && (value.save == SaveRule::WhileOn || value.save == SaveRule::WhileChosen) &&
            !std::get<FlagField>(value.field)(v) && (value.save == SaveRule::WhileOn || !v.verifyChosen))
            out.emplace_back(value.name);
    return out;
}

LoadOutcome LoadValues(registry::Section& section, Program program, const SettingsValues& defaults,
                       std::size_t stereoCount, std::size_t priorityCount, SettingsValues& v) {
    LoadOutcome outcome;
    SettingsValues d = defaults;
    try {
        for (const StoredValue* value : LoadOrder(program)) {
            const std::optional<std::string> stored = section.read(value->name);
            if (const auto* text = std::get_if<TextField>(&value->field)) {
                (*text)(v) = stored.value_or((*text)(d));
                continue;
            }
            if (const auto* flag = std::get_if<FlagField>(&value->field)) {
                (*flag)(v) = BooleanOr(stored, (*flag)(d));
                // Relies on "Close" having the earlier load step (10, against 11 for "Shutdown");
                // read afterwards, it would overwrite this false.
                if (value->load == LoadRule::EndsClose && (*flag)(v)) v.closeAtEnd = false;
                // Presence alone makes it a choice: a text that is not a number also sets
                // verifyChosen, with verify itself taken from the defaults.
                if (value->load == LoadRule::VerifyChoice) v.verifyChosen = stored.has_value();
                continue;
            }
            const IntegerField integer = std::get<IntegerField>(value->field);
            const int32_t read = IntegerOr(stored, integer(d));
            int32_t& target = integer(v);
            switch (value->load) {
            case LoadRule::Bitrate:
                // The field is set before the write, so a refused write still leaves the corrected
                // bitrate in the record, with bitrateWrittenBack false and the error returned.
                target = CorrectedBitrate(read);
                if (target != read) {
                    section.write(value->name, IntegerText(target));
                    outcome.bitrateWrittenBack = true;
                }
                break;
            case LoadRule::Vbr: target = CorrectedVbr(read); break;
            case LoadRule::StereoIndex: target = IndexWithin(read, stereoCount, kDefaultStereo); break;
            case LoadRule::PriorityIndex: target = IndexWithin(read, priorityCount, kDefaultPriority); break;
            // Judges the stored text, not `read`: for "04" read is 4, but ParallelJobsOf gives 1.
            case LoadRule::ParallelJobs: target = stored ? ParallelJobsOf(stored) : integer(d); break;
            case LoadRule::ReplayGainMode: target = read >= kReplayGainOff && read <= kReplayGainAlbum ? read : kReplayGainOff; break;
            case LoadRule::AsRead:
            case LoadRule::EndsClose:
            case LoadRule::VerifyChoice: target = read; break;
            }
        }
    } catch (const registry::Error& error) {
        outcome.error = error.what();
    }
    return outcome;
}

}  // namespace settings
