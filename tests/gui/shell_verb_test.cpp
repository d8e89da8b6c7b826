// The shell verb performed by the system's own shell: with "Integrate into
// shell" turned on in the running program, ShellExecuteEx with the verb on a
// WAV file sends the file over DDE into that program's queue.

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include "settings/registry.h"
#include "settings/shell_verbs.h"
#include "tests/gui/intake_fixtures.h"
#include "tests/support/clean_registry.h"
#include "tests/support/started_program.h"
#include "tests/support/unicode_names.h"

using namespace intake_test;
using namespace started_program;

namespace {

// Polls until the key's existence equals `present`, so the same loop waits for a key to appear
// (true) or to vanish (false). At most 300 rounds of 100 ms give it about 30 seconds; running out
// returns false.
bool WaitForKey(const std::string& key, bool present, const StartedProgram& program) {
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (registry::classes::KeyExists(key) == present) return true;
        // The wait on the program's handle doubles as the pause between polls. If the program
        // ends, the handle is signalled and the loop gives up at once instead of using up its
        // remaining rounds.
        if (WaitForSingleObject(program.handle(), 100) == WAIT_OBJECT_0) break;
    }
    return false;
}

// Turns "Integrate into shell" on in the started program and waits for the
// WAV files' verb; its class, or nothing when the verb did not come.
std::optional<std::string> TurnOnTheVerb(const StartedProgram& program, HWND shellSetting) {
    // BM_CLICK toggles the setting, so this turns it on only if it was off before. SendMessage
    // returns once the button has handled the click.
    SendMessageA(shellSetting, BM_CLICK, 0, 0);
    const std::optional<std::string> wavClass = shell_verbs::RootKey({".wav", false});
    // `topic` lies below `ddeexec` and the verb's own key, and a registry key cannot exist without
    // its parents, so finding it proves those as well. The empty class is tested first, which
    // keeps the dereference valid.
    if (!wavClass || !WaitForKey(*wavClass + "\\shell\\Lame it\\ddeexec\\topic", true, program)) return std::nullopt;
    return wavClass;
}

TEST(ShellVerbTest, TheShellQueuesAWavFileInTheRunningQuilletThroughTheVerb) {
    TempTree tree;
    WriteWav(tree.path("Shell Song.wav"));
    StartedProgram quillet("quillet.exe", "", tree.root());
    ASSERT_TRUE(quillet.started());
    HWND window = WaitForWindow(quillet, "Quillet 0.99c");
    ASSERT_NE(window, nullptr);
    HWND shellSetting = FindChild(window, "Button", "Integrate into shell");
    ASSERT_NE(shellSetting, nullptr);

    const std::optional<std::string> wavClass = TurnOnTheVerb(quillet, shellSetting);
    ASSERT_TRUE(wavClass.has_value());
    std::string command = std::string(TEST_BIN_DIR) + "\\quillet.exe";
    // The comparison below is exact and expects the path in lower case, so `C:\Bin\quillet.exe`
    // has to become `c:\bin\quillet.exe` first. The call changes the string in place and takes a
    // length, not a terminator.
    CharLowerBuffA(command.data(), static_cast<DWORD>(command.size()));
    EXPECT_EQ(registry::classes::ReadDefault(*wavClass + "\\shell\\Lame it\\command"), "\"" + command + "\"");

    SHELLEXECUTEINFOA execute{};
    execute.cbSize = sizeof execute;
    // DDEWAIT keeps the call from returning before the DDE conversation is over. NO_UI suppresses
    // the shell's error box, which would stall an unattended run; a failure shows in the return
    // value instead.
    execute.fMask = SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = "Lame it";
    // lpFile only points at the characters, so the string needs a name that lives past the call.
    const std::string file = tree.path("Shell Song.wav");
    execute.lpFile = file.c_str();
    execute.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExA(&execute)) << GetLastError();

    const auto rows = WaitForRows(quillet, window, 1);
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"Shell Song", "Queued"}}));

    SendMessageA(shellSetting, BM_CLICK, 0, 0);
    // The verb's key must go, while the `shell` key above it, which can hold other verbs, must
    // stay.
    EXPECT_TRUE(WaitForKey(*wavClass + "\\shell\\Lame it", false, quillet)) << "removed again";
    EXPECT_TRUE(registry::classes::KeyExists(*wavClass + "\\shell"));
    EXPECT_FALSE(quillet.ended(0)) << "no second instance took over the first";
}

// Names in several scripts, the shell's command in UTF-16 over DDE.
TEST(ShellVerbTest, TheShellQueuesNamesInEveryScriptThroughTheVerb) {
    TempTree tree;
    // The literal is split because a hex escape takes in every hex digit that follows: the `b` of
    // `bung` would otherwise become part of `\x9C`.
    const std::string root = tree.folder("\xC3\x9C" "bung");  // Übung
    std::vector<std::string> paths;
    std::vector<std::vector<std::string>> rows;
    for (const auto& name : unicode_names::Names()) {
        paths.push_back(root + "\\" + name.stem + ".wav");
        WriteWav(paths.back());
        // Expected rows are built in the order of `paths`, so the final comparison checks the
        // queue's order as well as the names.
        rows.push_back({name.stem, "Queued"});
    }
    StartedProgram quillet("quillet.exe", "", root);
    ASSERT_TRUE(quillet.started());
    HWND window = WaitForWindow(quillet, "Quillet 0.99c");
    ASSERT_NE(window, nullptr);
    HWND shellSetting = FindChild(window, "Button", "Integrate into shell");
    ASSERT_NE(shellSetting, nullptr);
    ASSERT_TRUE(TurnOnTheVerb(quillet, shellSetting).has_value());

    for (const std::string& path : paths) {
        // The wide call carries names that no single ANSI code page could hold together.
        const std::wstring file = Widen(path);
        SHELLEXECUTEINFOW execute{};
        execute.cbSize = sizeof execute;
        execute.fMask = SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
        execute.lpVerb = L"Lame it";
        execute.lpFile = file.c_str();
        execute.nShow = SW_SHOWNORMAL;
        // EXPECT lets the remaining names run after one fails, and the message tells which path it
        // was.
        EXPECT_TRUE(ShellExecuteExW(&execute)) << path << ": " << GetLastError();
    }
    EXPECT_EQ(WaitForRows(quillet, window, paths.size()), rows);

    SendMessageA(shellSetting, BM_CLICK, 0, 0);
    EXPECT_FALSE(quillet.ended(0)) << "no second instance took over the first";
}

}  // namespace
