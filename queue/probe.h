#pragma once
// The single gate through which an audio file enters the queue: reads the
// WAV or AIFF header, estimates playing time and MP3 size, refuses what the
// encoder cannot take and what is already queued, and appends a job.

#include <string>

#include "app/program_profile.h"
#include "queue/file_data.h"
#include "queue/probe_bytes.h"  // ExtendedToInt, EstimatedMp3Size and the rest of the probe's decisions
#include "tags/job_tags.h"
#include "ui/list_view.h"

// Result bits of ProbeAndEnqueue; 0 means a job was appended.
constexpr int kProbeUnsupported = 1;  // not openable, not WAV/AIFF, MPEG in WAV, bad rate
constexpr int kProbeDuplicate = 2;    // a row with exactly this path is queued

// Probes the file at path and, when it is a supported WAV or AIFF file not
// queued yet, appends a row with a new record whose options are copied from
// defaults (its Path and Size are ignored) and its tag from its source or its
// name by the rules. Returns 0 and sets record on success; otherwise returns
// kProbeUnsupported and/or kProbeDuplicate, leaves the queue and record
// unchanged.
int ProbeAndEnqueue(ui::ListView& queue, const ProgramProfile& profile, const Mp3Group& defaults,
                    const std::string& path, TFileData*& record, const TagRules& tags = {});
