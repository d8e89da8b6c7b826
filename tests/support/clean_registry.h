#pragma once
// Every test starts and ends without the programs' stored settings: the
// settings sections, the shell verbs with the classes the programs give to
// classless extensions, and the job-list file beside the test program. Main
// windows load settings when they are created and save them when they close,
// so without this one test's settings would reach the next.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/startup.h"
#include "settings/recovery.h"
#include "settings/registry.h"

namespace clean_registry {

inline void DeleteUserAndSharedKey(const std::string& key) {
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\Classes\\" + key).c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
}

// Removes an extension's class entry only where it names the class the programs made for it.
inline bool DeleteOwnExtensionClass(HKEY root, const std::string& prefix, const std::string& extension,
                                    const std::string& ownClass) {
    const std::string key = prefix + extension;
    HKEY open = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) return false;
    char value[64] = {};
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    const bool ours = RegQueryValueExA(open, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                          ERROR_SUCCESS &&
                      ownClass == value;
    RegCloseKey(open);
    if (ours) RegDeleteTreeA(root, key.c_str());
    return ours;
}

// Deletes the key only when it holds neither subkeys nor values (the keys
// that adding a verb creates on the way).
inline void DeleteIfEmpty(HKEY root, const std::string& key) {
    HKEY open = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) return;
    DWORD subkeys = 1;
    DWORD values = 1;
    RegQueryInfoKeyA(open, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(open);
    if (subkeys == 0 && values == 0) RegDeleteKeyA(root, key.c_str());
}

inline void CleanAll() {
    for (const char* section : {"Fendrel", "Quillet", "Orvish"}) registry::DeleteSection(section);
    for (const char* extension : {".wav", ".aif", ".aiff", ".flac", ".ogg", ".oga", ".opus", ".mp3"}) {
        const std::string own = std::string(extension + 1) + "file";
        for (const char* verb : {"Lame it", "Blade it", "Make mp3"}) {
            const std::optional<std::string> fileClass = registry::classes::ReadDefault(extension);
            if (fileClass && !fileClass->empty()) DeleteUserAndSharedKey(*fileClass + "\\shell\\" + verb);
        }
        const bool userOwn = DeleteOwnExtensionClass(HKEY_CURRENT_USER, "Software\\Classes\\", extension, own);
        const bool sharedOwn = DeleteOwnExtensionClass(HKEY_CLASSES_ROOT, "", extension, own);
        if (userOwn || sharedOwn) DeleteUserAndSharedKey(own);
    }
    for (const char* root : {"Directory", "Drive"})
        for (const char* verb : {"Lame it", "Blade it", "Make mp3"})
            DeleteUserAndSharedKey(std::string(root) + "\\shell\\" + verb);
    for (const char* root : {"Directory", "Drive"}) {
        DeleteIfEmpty(HKEY_CURRENT_USER, std::string("Software\\Classes\\") + root + "\\shell");
        DeleteIfEmpty(HKEY_CURRENT_USER, std::string("Software\\Classes\\") + root);
        DeleteIfEmpty(HKEY_CLASSES_ROOT, std::string(root) + "\\shell");
    }
    DeleteIfEmpty(HKEY_CURRENT_USER, registry::kCompanyKey);
    char exe[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    DeleteFileA(JobListFileFor(exe).c_str());
    DeleteFileA(settings::RecoveryFileFor(JobListFileFor(exe)).c_str());
    DeleteFileA(settings::FinishedRecordFor(JobListFileFor(exe)).c_str());
}

class Listener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { CleanAll(); }
    void OnTestEnd(const ::testing::TestInfo&) override { CleanAll(); }
};

inline const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Listener);
    return true;
}();

}  // namespace clean_registry
