/*
 * Rebuilds, from each saved job and the run settings, the temporary WAV names its decoding could
 * have used, then deletes those files. No folder is searched, and a name that is itself a restored
 * job's source is left out.
 */
#include "settings/decoded_leftovers.h"

#include <windows.h>

#include <algorithm>

#include "utils/paths.h"
#include "utils/utf8.h"
#include "utils/wide_calls.h"
#include "batch/output_names.h"
#include "engine/job_paths.h"
#include "queue/source_formats.h"

namespace settings {

std::vector<std::string> DecodedLeftovers(const std::vector<SavedJob>& restored, const RunSettings& run) {
    std::vector<std::string> sources;
    // Upper case on both sides, since Windows file names ignore case: Song.wav and song.WAV must
    // match, or a job's own source could be deleted.
    for (const SavedJob& job : restored) sources.push_back(UpperCase(job.path));
    auto isSource = [&](const std::string& path) {
        return std::find(sources.begin(), sources.end(), UpperCase(path)) != sources.end();
    };
    std::vector<std::string> leftovers;
    auto add = [&](const std::string& mp3) {
        const std::string wav = DecodedWavFor(mp3);
        if (!isSource(wav) && std::find(leftovers.begin(), leftovers.end(), wav) == leftovers.end())
            leftovers.push_back(wav);
    };
    for (const SavedJob& job : restored) {
        // A track of a disc image is decoded always, named by its row.
        const bool track = !job.track.Pieces.empty();
        if (!track && !IsCompressedSourcePath(job.path)) continue;
        if (!job.output.empty()) add(job.output);  // the MP3 decided for it
        const std::string namingSource = track ? batch::TrackNamingSource(job.path, job.rowText) : job.path;
        const JobOutput output = ComputeJobOutput(namingSource, run.targetFolder, run.treeDepth);
        for (const std::string& mp3 : {output.outputPath, output.besideSource}) {
            // With a.flac and a.mp3 from one folder both restored, a.mp3 is a source, so the
            // suffixed name is added as well.
            add(mp3);
            // The claim names the MP3 so when this name is another job's MP3 source.
            if (isSource(mp3)) add(WithoutExtension(mp3) + kOwnMp3Suffix);
        }
    }
    return leftovers;
}

void RemoveDecodedLeftovers(const std::vector<SavedJob>& restored, const RunSettings& run) {
    // The result is ignored: where no such file was left, the call just fails.
    for (const std::string& path : DecodedLeftovers(restored, run)) DeleteFileW(Widen(path).c_str());
}

}  // namespace settings
