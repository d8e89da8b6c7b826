#pragma once
// Program start: names the application, reads the command line, hands over to
// an instance that is already running or creates the main window, queues the
// command-line paths through the program's own DDE service and runs the
// message loop. Returns the process exit code.

#include "app/program_profile.h"

int RunProgram(const ProgramProfile& profile, void (*migrateOldSettings)() = nullptr);
