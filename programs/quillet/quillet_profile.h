#pragma once
#include "app/program_profile.h"

// The tables of the LAME front-end.
const ProgramProfile& QuilletProfile();
