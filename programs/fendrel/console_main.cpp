/*
 * Runs the console program on the encoder tables and returns its result as the exit code.
 */
#include "console/console_program.h"
#include "programs/fendrel/fendrel_profile.h"

int main() { return RunConsoleProgram(FendrelEncoderProfile()); }
