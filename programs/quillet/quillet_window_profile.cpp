/*
 * Copies the encoder profile and sets the control builder in the copy, leaving the console
 * program's table unchanged.
 */
#include "programs/quillet/quillet_profile.h"

#include "programs/quillet/quillet_controls.h"

const ProgramProfile& QuilletProfile() {
    static const ProgramProfile profile = [] {
        ProgramProfile p = QuilletEncoderProfile();
        p.buildProgramControls = BuildQuilletControls;
        return p;
    }();
    return profile;
}
