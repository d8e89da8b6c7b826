#pragma once
// The folder walk into a batch: every sound file of the walk is offered to
// the intake, except an MP3 that a job of the batch writes by the naming in
// force. That MP3 is the batch's own output, no source of its own; any other
// MP3 (one beside a FLAC of its name while the MP3s go to a target folder
// elsewhere, say) is queued as any sound file.

#include <functional>
#include <string>

#include "batch/batch.h"
#include "batch/output_names.h"

namespace batch {

// Walks folder (ending with "\", ForEachSoundFile) and calls take for each
// file, except an MP3 that is the first name (WrittenMp3s) of a job of the
// batch by rules: of every job there before the walk, whatever its state,
// and of each one take queued before the MP3 was met (the folder's own
// sources come before its MP3s). Such an MP3 goes to leftOut with the source
// of the job that writes it.
void WalkFolderInto(Batch& batch, const std::string& folder, const NamingRules& rules,
                    const std::function<void(const std::string& path)>& take,
                    const std::function<void(const std::string& mp3, const std::string& source)>& leftOut);

}  // namespace batch
