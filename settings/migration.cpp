/*
 * Moves registry settings and a shell verb from the old section's names to the new ones.
 * MigrateOldSettings runs the order: verbs under each root, then the values MigratedValues works
 * out, then removal of the old section. That section's existence is what starts a run, so it has
 * to go last.
 */
#include "settings/migration.h"

#include "utils/seams.h"
#include "settings/registry.h"
#include "settings/settings_values.h"
#include "settings/stored_values.h"

namespace migration {

std::vector<std::pair<std::string, std::string>> MigratedValues(
    const std::function<std::optional<std::string>(const std::string&)>& readOld) {
    using namespace settings;
    std::vector<std::pair<std::string, std::string>> out;
    for (const StoredValue& value : StoredValues()) {
        if (!value.migrated || !KeptBy(value, Program::Fendrel)) continue;
        const std::optional<std::string> old = readOld(value.oldName ? value.oldName : value.name);
        // Text values go over unchanged; integers and flags are parsed, with the default as
        // fallback, and written again in their stored form.
        std::string text = old.value_or(value.migrated);
        if (std::holds_alternative<IntegerField>(value.field))
            text = IntegerText(IntegerOr(old, ParseInteger(value.migrated).value_or(0)));
        else if (std::holds_alternative<FlagField>(value.field))
            text = BooleanText(BooleanOr(old, ParseInteger(value.migrated).value_or(0) != 0));
        out.emplace_back(value.name, text);
    }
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
    // Noted for all parts before the first copy: creating "\ddeexec\topic" in the registry also
    // creates "\ddeexec", which would then pass for a key that was there before and miss its
    // values.
    for (std::size_t i = 0; i < std::size(parts); ++i) existed[i] = registry::classes::KeyExists(newVerb + parts[i]);
    for (std::size_t i = 0; i < std::size(parts); ++i)
        if (!existed[i] && registry::classes::KeyExists(oldVerb + parts[i]))
            registry::classes::CopyValues(oldVerb + parts[i], newVerb + parts[i]);
    // Deleting starts after the last copy, so a refused copy leaves this root's old verb whole.
    // The parts run from the deepest key up to the verb itself.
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
