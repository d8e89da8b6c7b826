/*
 * Runs the window program with the Quillet profile, passing no migration function.
 */
#include <windows.h>

#include "window/application_start.h"
#include "programs/quillet/quillet_profile.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunProgram(QuilletProfile()); }
