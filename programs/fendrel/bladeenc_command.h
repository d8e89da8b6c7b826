#pragma once
// The BladeEnc encoder profile: the command line of one job and the switch
// text of the per-file option button.

#include <optional>
#include <string>

#include "app/program_profile.h"
#include "queue/file_data.h"

// Version tests on the encoder version caption ("v 0.80", "v ?.??" or empty),
// by ordinal comparison of the whole text.
bool AtLeastV076(const std::string& version);
bool AtLeastV080(const std::string& version);

// The whole BladeEnc command line for one job. nullopt when the job's
// priority index is not one of the six names, or when the line would be
// longer than kMaxCommandLine characters (the job is then not launched).
std::optional<std::string> BuildBladeEncCommandLine(const EncoderSettings& settings, const TFileData& job);

// " " + d s + "  " + p r c, "_" for each flag that is off.
std::string BladeEncSwitchText(const Mp3Group& options);
