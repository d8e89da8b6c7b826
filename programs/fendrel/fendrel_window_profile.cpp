/*
 * Adds the control builder to a copy of the encoder profile, so the console program's table stays
 * without it.
 */
#include "programs/fendrel/fendrel_profile.h"

#include "programs/fendrel/fendrel_controls.h"

const ProgramProfile& FendrelProfile() {
    static const ProgramProfile profile = [] {
        ProgramProfile p = FendrelEncoderProfile();
        p.buildProgramControls = BuildFendrelControls;
        return p;
    }();
    return profile;
}
