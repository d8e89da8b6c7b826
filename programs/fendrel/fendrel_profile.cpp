#include "programs/fendrel/fendrel_profile.h"

#include "app/version.h"
#include "programs/fendrel/bladeenc_command.h"
#include "programs/fendrel/fendrel_controls.h"

const ProgramProfile& FendrelProfile() {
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
        p.stereoNames = {"Stereo", "Swap", "Mono", "Left", "Right"};
        p.priorityNames = {"Idle", "Lowest", "Lower", "Normal", "Higher", "Highest"};
        p.bitrates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
        p.clientHeight = 365;
        p.limitsBitrateBySampleRate = false;
        p.buildCommandLine = BuildBladeEncCommandLine;
        p.switchText = BladeEncSwitchText;
        p.buildProgramControls = BuildFendrelControls;
        p.encoderName = "BladeEnc";
        // BladeEnc below 0.76 knows no output folder.
        p.readsAnsiCommandLine = true;
        p.writesBesideSource = [](const std::string& version) { return !AtLeastV076(version); };
        return p;
    }();
    return profile;
}
