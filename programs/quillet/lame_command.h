#pragma once
// The LAME encoder profile: the command line of one job and the switch text
// of the per-file option button.

#include <optional>
#include <string>

#include "app/program_profile.h"
#include "queue/file_data.h"

// The whole LAME command line for one job, with the free parameters of
// settings.otherParams inserted as typed. nullopt when the line would be
// longer than kMaxCommandLine characters (the job is then not launched).
std::optional<std::string> BuildLameCommandLine(const EncoderSettings& settings, const TFileData& job);

// " " + f h k d + "  " + s p c o, "_" for each flag that is off.
std::string LameSwitchText(const Mp3Group& options);
