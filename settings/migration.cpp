#include "settings/migration.h"

#include "app/seams.h"
#include "settings/registry.h"
#include "settings/settings_values.h"

namespace migration {

std::vector<std::pair<std::string, std::string>> MigratedValues(
    const std::function<std::optional<std::string>(const std::string&)>& readOld) {
    using namespace settings;
    std::vector<std::pair<std::string, std::string>> out;
    auto number = [&](const char* name, int32_t fallback) {
        out.emplace_back(name, IntegerText(IntegerOr(readOld(name), fallback)));
    };
    auto flag = [&](const char* name, const char* oldName = nullptr) {
        out.emplace_back(name, BooleanText(BooleanOr(readOld(oldName ? oldName : name), false)));
    };
    auto text = [&](const std::string& name, const std::string& fallback) {
        out.emplace_back(name, readOld(name).value_or(fallback));
    };
    number("Drive", 0);
    flag("CRC");
    flag("Delete");
    flag("Copy");
    flag("Copyright");
    flag("Private");
    flag("Close");
    flag("Shutdown");
    flag("Selector");
    flag("Savelist");
    flag("Autostart");
    text("Output", "");
    number("Bitrate", kDefaultBitrate);
    number("Stereo", kDefaultStereo);
    number("Priority", kDefaultPriority);
    number("Tree", 0);
    number("Top", 8);
    number("Left", 8);
    text("BladePath", "BladeEnc.exe");
    flag("Shell");
    flag("OffSpace");
    flag("OffOverwrite", "OffOverWrite");
    flag("DeleteBad");
    for (int i = 0; i < 5; ++i) text("Recent" + std::to_string(i), "");
    return out;
}

void MigrateShellVerb(const shell_verbs::Root& root) {
    const std::optional<std::string> key = shell_verbs::RootKey(root);
    if (!key) return;
    const std::string oldVerb = *key + "\\shell\\" + kOldVerb;
    const std::string newVerb = *key + "\\shell\\" + kNewVerb;
    if (!registry::classes::KeyExists(oldVerb)) return;
    const char* const parts[] = {"\\ddeexec\\topic", "\\ddeexec\\application", "\\ddeexec", "\\command", ""};
    bool existed[std::size(parts)];
    for (std::size_t i = 0; i < std::size(parts); ++i) existed[i] = registry::classes::KeyExists(newVerb + parts[i]);
    for (std::size_t i = 0; i < std::size(parts); ++i)
        if (!existed[i] && registry::classes::KeyExists(oldVerb + parts[i]))
            registry::classes::CopyValues(oldVerb + parts[i], newVerb + parts[i]);
    for (const char* part : parts) registry::classes::DeleteTree(oldVerb + part);
}

void MigrateOldSettings() {
    if (!registry::SectionExists(kOldSection)) return;
    try {
        for (const shell_verbs::Root& root : shell_verbs::Roots()) MigrateShellVerb(root);
        registry::Section target(kNewSection);
        // An old value of another type than a string counts as missing.
        const auto values = MigratedValues([](const std::string& name) { return registry::ReadString(kOldSection, name); });
        for (const auto& [name, text] : values) target.write(name, text);
    } catch (const registry::Error& error) {
        SystemSeams().messageBox(nullptr, std::string(error.what()) + ".", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    registry::DeleteSection(kOldSection);
    SystemSeams().messageBox(nullptr, "System registry updated succesfully.", "Fendrel 2.99", MB_OK);
}

}  // namespace migration
