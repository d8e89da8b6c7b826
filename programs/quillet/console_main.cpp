/*
 * Runs the console program on the LAME tables, which carry no control builder.
 */
#include "console/console_program.h"
#include "programs/quillet/quillet_profile.h"

int main() { return RunConsoleProgram(QuilletEncoderProfile()); }
