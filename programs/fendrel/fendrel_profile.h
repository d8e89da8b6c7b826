#pragma once
#include "app/program_profile.h"

// The tables of the BladeEnc front-end, without the window's own controls (the
// console program's profile).
const ProgramProfile& FendrelEncoderProfile();
// The same with the window's controls: the profile of the window program.
const ProgramProfile& FendrelProfile();

// The WAV and AIFF forms BladeEnc reads: plain (not WAVE_FORMAT_EXTENSIBLE)
// 8- and 16-bit PCM of one or two channels in a RIFF or AIFF file. Every other form
// sourcedec decodes (24 and 32 bits, float, A-law, µ-law, extensible,
// RF64, more than two channels) is decoded for it to 16-bit stereo or mono
// (decodesWaveToSixteenBits). The test encoder stands in for it in tests.
bool BladeEncReadsWaveForm(const WaveForm& form);
