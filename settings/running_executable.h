#pragma once
// The full path of the running program, as the job-list file and the shell
// verb's command name it.

#include <string>

#include "utils/wide_calls.h"

namespace settings {

inline std::string RunningExecutablePath() { return ModuleFileName(); }

}  // namespace settings
