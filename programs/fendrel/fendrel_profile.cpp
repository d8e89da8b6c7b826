/*
 * Fills one constant table that tells the shared program code how to behave for BladeEnc: its
 * names, accepted rates, and the functions that build its command line and judge its input. The
 * table is made on first use and shared by reference afterwards.
 */
#include "programs/fendrel/fendrel_profile.h"

#include "app/version.h"
#include "programs/fendrel/bladeenc_command.h"
#include "programs/fendrel/priority_names.h"

// BladeEnc reads what its documentation lists: plain 8- and 16-bit PCM of
// one or two channels, in WAV or AIFF.
bool BladeEncReadsWaveForm(const WaveForm& form) {
    return form.container != WaveContainer::Rf64 && !form.extensible && form.encoding == WaveEncoding::Pcm &&
           (form.bits == 8 || form.bits == 16) && form.channels <= 2;
}

const ProgramProfile& FendrelEncoderProfile() {
    static const ProgramProfile profile = [] {
        ProgramProfile p;
        p.appTitle = "Fendrel";
        p.windowCaption = "Fendrel " FENDREL_VERSION_TEXT;
        p.registrySection = "Fendrel";
        p.ddeService = "fendrel";
        p.ddeTopic = "bladefiles";
        p.shellVerb = "Blade it";
        p.jobListSignature = "FRFILES";
        p.encoderDefaultPath = "BladeEnc.exe";
        p.acceptedRates = {32000, 44100, 48000};
        // The position is the value BuildBladeEncCommandLine switches on: 1 (Swap) can give -SWAP,
        // 4 (Right) can give -RIGHTMONO, and 0 (Stereo) adds nothing.
        p.stereoNames = {"Stereo", "Swap", "Mono", "Left", "Right"};
        p.priorityNames = kBladeEncPriorities;
        p.clientHeight = 365;
        p.limitsBitrateBySampleRate = false;
        p.storedSet = settings::Program::Fendrel;
        p.hasPriorityOption = true;
        p.showsEncoderVersion = true;
        p.buildCommandLine = BuildBladeEncCommandLine;
        p.switchText = BladeEncSwitchText;
        p.encoderName = "BladeEnc";
        // BladeEnc below 0.76 knows no output folder.
        p.readsAnsiCommandLine = true;
        p.writesBesideSource = [](const std::string& version) { return !AtLeastV076(version); };
        p.encoderReadsWaveForm = BladeEncReadsWaveForm;
        p.decodesWaveToSixteenBits = true;
        return p;
    }();
    return profile;
}
