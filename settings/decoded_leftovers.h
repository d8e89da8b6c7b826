#pragma once
// The decoder's WAV files that a forced end left behind. For an encoder that
// reads files the decoder writes "<name>.decoding.wav" beside the MP3, and
// the job's end removes it; a program ended by force while it decoded leaves
// it there. A start that restores the unfinished jobs from the recovery file
// removes those of the restored jobs.

#include <string>
#include <vector>

#include "engine/encoder_pool.h"
#include "settings/job_list.h"

namespace settings {

// The decoded WAV files the restored jobs may have left: for each compressed
// source, the one beside its MP3 in the target folder of the run settings and
// the one beside the source (the settings may have changed since), with the
// MP3's other name where it would be another restored job's source. Never a
// restored job's own source.
std::vector<std::string> DecodedLeftovers(const std::vector<SavedJob>& restored, const RunSettings& run);

// Deletes them (those that are there).
void RemoveDecodedLeftovers(const std::vector<SavedJob>& restored, const RunSettings& run);

}  // namespace settings
