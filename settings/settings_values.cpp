#include "settings/settings_values.h"

namespace settings {

Program ProgramOf(const ProgramProfile& profile) {
    // Only the BladeEnc front-end has the priority option.
    return profile.hasPriority() ? Program::Fendrel : Program::Quillet;
}

std::optional<int32_t> ParseInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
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
        if (value > limit) return std::nullopt;
    }
    const auto bits = static_cast<uint32_t>(negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
    return static_cast<int32_t>(bits);
}

int32_t IntegerOr(const std::optional<std::string>& text, int32_t fallback) {
    if (!text) return fallback;
    return ParseInteger(*text).value_or(fallback);
}

bool BooleanOr(const std::optional<std::string>& text, bool fallback) {
    return IntegerOr(text, fallback ? 1 : 0) != 0;
}

std::string IntegerText(int32_t value) { return std::to_string(value); }

std::string BooleanText(bool value) { return value ? "1" : "0"; }

int32_t CorrectedBitrate(int32_t loaded) { return loaded < 15 ? kDefaultBitrate : loaded; }

int32_t CorrectedVbr(int32_t loaded) { return loaded > 10 ? 0 : loaded; }

int32_t IndexWithin(int32_t loaded, std::size_t tableSize, int32_t fallback) {
    return loaded >= 0 && static_cast<std::size_t>(loaded) < tableSize ? loaded : fallback;
}

std::string BitrateCaption(int32_t bitrate) { return std::to_string(bitrate) + "kbps"; }

std::string VbrCaption(int32_t vbr) { return vbr < 1 ? "Off" : std::to_string(vbr - 1); }

Position CentredPosition(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
    // Integer division truncates toward zero, also for a window larger than the screen.
    return {(screenWidth - windowWidth) / 2, (screenHeight - windowHeight) / 2};
}

int32_t ParallelJobsOf(const std::optional<std::string>& text) {
    if (!text) return kDefaultParallelJobs;
    for (int32_t parallel = 0; parallel <= 16; ++parallel)
        if (*text == std::to_string(parallel)) return parallel;
    return kDefaultParallelJobs;
}

std::string ParallelJobsCaption(int32_t parallel) { return parallel == 0 ? "Auto" : std::to_string(parallel); }

SettingsValues DefaultValues(const ProgramProfile& profile, Position centre) {
    SettingsValues values;
    values.position = centre;
    values.encoderPath = profile.encoderDefaultPath;
    return values;
}

std::string EncoderPathValueName(Program program) {
    return program == Program::Fendrel ? "BladePath" : "LamePath";
}

std::vector<std::pair<std::string, std::string>> SavedValues(const SettingsValues& v, Program program,
                                                             std::optional<int32_t> drive) {
    std::vector<std::pair<std::string, std::string>> out;
    auto flag = [&](const char* name, bool value) { out.emplace_back(name, BooleanText(value)); };
    auto number = [&](const char* name, int32_t value) { out.emplace_back(name, IntegerText(value)); };
    const bool fendrel = program == Program::Fendrel;

    if (drive) number("Drive", *drive);
    flag("CRC", v.crc);
    flag("Delete", v.deleteSource);
    flag("Copy", v.copy);
    flag("Copyright", v.copyright);
    if (fendrel) {
        flag("Private", v.privateBit);
    } else {
        flag("Psycho", v.psycho);
        flag("Block", v.block);
        flag("Quality", v.quality);
        flag("Cutoff", v.cutoff);
    }
    flag("Close", v.closeAtEnd);
    flag("Shutdown", v.shutdownAtEnd);
    flag("Selector", v.estimateForBatch);
    flag("Savelist", v.saveList);
    flag("Autostart", v.autostart);
    number("Bitrate", v.bitrate);
    number("Stereo", v.stereo);
    if (fendrel)
        number("Priority", v.priority);
    else
        number("VBR", v.vbr);
    number("Tree", v.tree);
    number("Top", v.position.top);
    number("Left", v.position.left);
    flag("Shell", v.shell);
    flag("OffSpace", v.offSpace);
    flag("OffOverwrite", v.offOverwrite);
    flag("DeleteBad", v.deleteBad);
    out.emplace_back("Output", v.output);
    for (std::size_t i = 0; i < v.recent.size(); ++i) out.emplace_back("Recent" + std::to_string(i), v.recent[i]);
    if (!fendrel) {
        flag("InfoTag", v.infoTag);
        out.emplace_back("Other", v.other);
    }
    if (v.parallel != kDefaultParallelJobs) out.emplace_back(kParallelJobsValueName, IntegerText(v.parallel));
    return out;
}

LoadOutcome LoadValues(registry::Section& section, Program program, const SettingsValues& d,
                       std::size_t stereoCount, std::size_t priorityCount, SettingsValues& v) {
    LoadOutcome outcome;
    const bool fendrel = program == Program::Fendrel;
    auto flag = [&](const char* name, bool fallback) { return BooleanOr(section.read(name), fallback); };
    auto number = [&](const char* name, int32_t fallback) { return IntegerOr(section.read(name), fallback); };
    auto text = [&](const std::string& name, const std::string& fallback) {
        return section.read(name).value_or(fallback);
    };
    try {
        v.drive = number("Drive", d.drive);
        v.crc = flag("CRC", d.crc);
        v.deleteSource = flag("Delete", d.deleteSource);
        if (fendrel) {
            v.privateBit = flag("Private", d.privateBit);
            v.copyright = flag("Copyright", d.copyright);
            v.copy = flag("Copy", d.copy);
        } else {
            v.copyright = flag("Copyright", d.copyright);
            v.copy = flag("Copy", d.copy);
            v.psycho = flag("Psycho", d.psycho);
            v.block = flag("Block", d.block);
            v.quality = flag("Quality", d.quality);
            v.cutoff = flag("Cutoff", d.cutoff);
        }
        // The two end actions exclude each other; the later one wins.
        v.closeAtEnd = flag("Close", d.closeAtEnd);
        v.shutdownAtEnd = flag("Shutdown", d.shutdownAtEnd);
        if (v.shutdownAtEnd) v.closeAtEnd = false;
        v.estimateForBatch = flag("Selector", d.estimateForBatch);
        v.saveList = flag("Savelist", d.saveList);
        v.deleteBad = flag("DeleteBad", d.deleteBad);
        v.autostart = flag("Autostart", d.autostart);
        v.output = text("Output", d.output);
        const int32_t bitrate = number("Bitrate", d.bitrate);
        v.bitrate = CorrectedBitrate(bitrate);
        if (v.bitrate != bitrate) {
            section.write("Bitrate", IntegerText(v.bitrate));
            outcome.bitrateWrittenBack = true;
        }
        if (fendrel)
            v.priority = IndexWithin(number("Priority", d.priority), priorityCount, kDefaultPriority);
        else
            v.vbr = CorrectedVbr(number("VBR", d.vbr));
        v.stereo = IndexWithin(number("Stereo", d.stereo), stereoCount, kDefaultStereo);
        v.tree = number("Tree", d.tree);
        v.position.top = number("Top", d.position.top);
        v.position.left = number("Left", d.position.left);
        v.encoderPath = text(EncoderPathValueName(program), d.encoderPath);
        v.shell = flag("Shell", d.shell);
        v.offSpace = flag("OffSpace", d.offSpace);
        v.offOverwrite = flag("OffOverwrite", d.offOverwrite);
        for (std::size_t i = 0; i < v.recent.size(); ++i) v.recent[i] = text("Recent" + std::to_string(i), d.recent[i]);
        if (!fendrel) {
            v.infoTag = flag("InfoTag", d.infoTag);
            v.other = text("Other", d.other);
        }
        const std::optional<std::string> parallel = section.read(kParallelJobsValueName);
        v.parallel = parallel ? ParallelJobsOf(parallel) : d.parallel;
    } catch (const registry::Error& error) {
        outcome.error = error.what();
    }
    return outcome;
}

}  // namespace settings
