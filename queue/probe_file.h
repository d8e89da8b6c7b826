#pragma once
// The probe of one file: reads its WAV or AIFF header, estimates playing time
// and MP3 size, and refuses what the encoder cannot take.

#include <memory>
#include <string>

#include "app/program_profile.h"
#include "queue/file_data.h"

// A new "Queued" record for the file at path, whose options are copied from
// defaults (their Path and Size are ignored); null when the file cannot be
// opened or is not a WAV or AIFF file the encoder takes.
std::unique_ptr<TFileData> ProbeFile(const ProgramProfile& profile, const Mp3Group& defaults, const std::string& path);
