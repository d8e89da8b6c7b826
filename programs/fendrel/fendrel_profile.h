#pragma once
#include "app/program_profile.h"

// The tables of the BladeEnc front-end.
const ProgramProfile& FendrelProfile();
