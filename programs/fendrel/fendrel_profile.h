#pragma once
#include "app/program_profile.h"

// The tables of the BladeEnc front-end, without the window's own controls (the
// console program's profile).
const ProgramProfile& FendrelEncoderProfile();
// The same with the window's controls: the profile of the window program.
const ProgramProfile& FendrelProfile();

// The WAV and AIFF forms BladeEnc is given as they are: integer PCM of one
// or two channels in a RIFF or AIFF file, the files it has always been
// given (it reads 16-bit ones; the decoder would give other integer PCM the
// same bits). Float, A-law, µ-law, RF64 and more than two channels are
// decoded for it.
bool BladeEncReadsWaveForm(const WaveForm& form);
