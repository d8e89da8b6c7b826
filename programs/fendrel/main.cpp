/*
 * Runs the window program with the Fendrel profile and its settings migration function.
 */
#include <windows.h>

#include "window/application_start.h"
#include "programs/fendrel/fendrel_profile.h"
#include "settings/migration.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunProgram(FendrelProfile(), migration::MigrateOldSettings); }
