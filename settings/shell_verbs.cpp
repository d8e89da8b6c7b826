/*
 * Registers and removes a context-menu verb in the registry's classes. Both directions resolve a
 * root through RootKey to the key that carries its shell subkey, then build the same verb path
 * below it, so the verb's name must match between adding and removing.
 */
#include "settings/shell_verbs.h"

#include <windows.h>

#include "utils/wide_calls.h"
#include "settings/registry.h"
#include "settings/running_executable.h"

namespace shell_verbs {

const std::vector<Root>& Roots() {
    static const std::vector<Root> roots = {{".wav", false},  {".aif", false},  {".aiff", false},
                                            {".flac", false}, {".ogg", false},  {".oga", false},
                                            {".opus", false}, {".mp3", false},  {".m4a", false},
                                            {".wma", false},  {".wv", false},   {".ape", false},
                                            {".tta", false},  {".mpc", false},  {"Directory", true},
                                            {"Drive", true}};
    return roots;
}

// The quotes keep a path with spaces in one piece. No "%1" is added, because the file's name
// travels in the ddeexec text.
std::string CommandValue(const std::string& executablePath) {
    std::string value = "\"";
    value += LowerCase(executablePath);
    value += '"';
    return value;
}

std::string OwnClassFor(const std::string& extension) {
    return (extension.size() > 1 && extension[0] == '.' ? extension.substr(1) : extension) + "file";
}

std::optional<std::string> RootKey(const Root& root) {
    if (root.isClassName) return root.name;
    std::optional<std::string> fileClass = registry::classes::ReadDefault(root.name);
    // An empty default value counts as no class; otherwise the verb's path would begin with a
    // backslash and name no class.
    if (!fileClass || fileClass->empty()) return std::nullopt;
    return fileClass;
}

void AddShellVerb(const Root& root, const Verb& verb) {
    std::optional<std::string> key = RootKey(root);
    if (!key) {
        // For ".tta" without a class this writes "ttafile" as the extension's default, which
        // RootKey then finds when the verb is removed.
        key = OwnClassFor(root.name);
        registry::classes::WriteDefault(root.name, *key);
    }
    const std::string verbKey = *key + "\\shell\\" + verb.name;
    registry::classes::CreateKey(verbKey);
    registry::classes::WriteDefault(verbKey + "\\Command", verb.command);
    // The shell puts the selected path in place of %1 and sends the result as the DDE command.
    registry::classes::WriteDefault(verbKey + "\\ddeexec", "[\"%1\"]");
    registry::classes::WriteDefault(verbKey + "\\ddeexec\\application", verb.application);
    registry::classes::WriteDefault(verbKey + "\\ddeexec\\topic", verb.topic);
}

void RemoveShellVerb(const Root& root, const std::string& verbName) {
    const std::optional<std::string> key = RootKey(root);
    if (!key) return;
    const std::string verbKey = *key + "\\shell\\" + verbName;
    // Runs from the deepest key upwards, and the empty string at the end names the verb's own key.
    // Registry key names ignore letter case, so "\\command" matches the "\\Command" written by
    // AddShellVerb.
    for (const char* sub : {"\\ddeexec\\topic", "\\ddeexec\\application", "\\ddeexec", "\\command", ""})
        registry::classes::DeleteTree(verbKey + sub);
}

}  // namespace shell_verbs
