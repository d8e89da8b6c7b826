#pragma once
#include "app/program_profile.h"

// The tables of the LAME front-end, without the window's own controls (the
// console program's profile).
const ProgramProfile& QuilletEncoderProfile();
// The same with the window's controls: the profile of the window program.
const ProgramProfile& QuilletProfile();

// The WAV and AIFF forms quillet's lame.exe reads as Debian's lame does (the
// same MP3, byte for byte: tests/sources/wav_forms_test.sh): integer PCM of
// one or two channels in a RIFF or AIFF file, plain or
// WAVE_FORMAT_EXTENSIBLE, 8-bit ones included (their MP3 holds the same
// frames; tests/lame/same_as_debian_test.sh says why the bytes differ).
// lame.exe misreads 32-bit float, writes an empty MP3 of 64-bit float, and
// halts on A-law, µ-law, RF64 and more than two channels: those are decoded.
bool LameReadsWaveForm(const WaveForm& form);
