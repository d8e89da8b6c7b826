/*
 * Fills the constant table that sets LAME's names, limits and behaviour for the shared program
 * code, and decides which wave forms LAME can read without decoding. The table is built once, on
 * the first call, and every caller gets the same object.
 */
#include "programs/quillet/quillet_profile.h"

#include "app/version.h"
#include "programs/quillet/lame_command.h"

bool LameReadsWaveForm(const WaveForm& form) {
    // Neither the bit depth nor the extensible flag is tested here, unlike in
    // BladeEncReadsWaveForm.
    return form.container != WaveContainer::Rf64 && form.encoding == WaveEncoding::Pcm && form.channels <= 2;
}

const ProgramProfile& QuilletEncoderProfile() {
    static const ProgramProfile profile = [] {
        ProgramProfile p;
        p.appTitle = "Quillet";
        p.windowCaption = "Quillet " QUILLET_VERSION_TEXT;
        p.registrySection = "Quillet";
        p.ddeService = "quillet";
        p.ddeTopic = "lamefiles";
        p.shellVerb = "Lame it";
        p.jobListSignature = "QLFILES";
        p.encoderDefaultPath = "Lame.exe";
        p.shipsEncoder = true;
        p.acceptedRates = {16000, 22050, 32000, 44100, 48000};
        // The index selects the -m switch in BuildLameCommandLine, so the order must stay: 1 is -m
        // j and 3 is -m m.
        p.stereoNames = {"Stereo", "J stereo", "MS stereo", "Mono"};
        p.clientHeight = 402;
        p.limitsBitrateBySampleRate = true;
        p.resamplesDecodedSources = true;
        p.readsStandardInput = true;
        p.storedSet = settings::Program::Quillet;
        p.hasVbrOption = true;
        p.takesFreeParameters = true;
        p.buildCommandLine = BuildLameCommandLine;
        p.switchText = LameSwitchText;
        p.encoderName = "Lame";
        p.exitCodeOneIsHalt = true;
        p.deletesSourceAfterSuccess = true;
        p.launchErrorShowsCode = true;
        p.encoderReadsWaveForm = LameReadsWaveForm;
        return p;
    }();
    return profile;
}
