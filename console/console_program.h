#pragma once
// The console program of a profile: queues the files and folders named on
// its command line as the window's intake does, encodes them with the saved
// settings (changed for this run by its options), prints a line per job and
// the batch's progress, and returns its exit code.

#include "app/program_profile.h"

// Exit codes.
constexpr int kConsoleAllCompleted = 0;
constexpr int kConsoleJobNotCompleted = 1;  // a job failed or was stopped
constexpr int kConsoleNothingDone = 2;      // nothing to do, a bad argument, or the encoder not found

int RunConsoleProgram(const ProgramProfile& profile);
