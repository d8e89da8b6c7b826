#pragma once
#include "app/program_profile.h"

// The tables of the BladeEnc front-end, without the window's own controls (the
// console program's profile).
const ProgramProfile& FendrelEncoderProfile();
// The same with the window's controls: the profile of the window program.
const ProgramProfile& FendrelProfile();
