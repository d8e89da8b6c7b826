#pragma once
// The full path of the running program, as the job-list file and the shell
// verb's command name it.

#include <windows.h>

#include <string>

namespace settings {

inline std::string RunningExecutablePath() {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

}  // namespace settings
