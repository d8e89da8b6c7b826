#pragma once
// The probe of one file: reads its WAV or AIFF header (or a compressed
// source's, by the source probes), estimates playing time
// and MP3 size, and refuses what the encoder cannot take.

#include <memory>
#include <optional>
#include <string>

#include "app/program_profile.h"
#include "queue/file_data.h"
#include "tags/job_tags.h"

struct ProbedFile {
    std::unique_ptr<TFileData> job;  // null when the file is not one the encoder takes
    bool unopenable = false;         // it could not even be opened (or measured)
    // The cue sheet the image holds in itself (with "Split images by their
    // cue sheet" on: TagRules::splitsImages): its tracks are queued in its place.
    std::optional<std::string> cueSheet;
};

// A new "Queued" record for the file at path, whose options are copied from
// defaults (their Path and Size are ignored), when it is a WAV or AIFF file
// the encoder takes. Its tag comes from its source or its name by the rules.
ProbedFile ProbeFile(const ProgramProfile& profile, const Mp3Group& defaults, const std::string& path,
                     const TagRules& tags = {});
