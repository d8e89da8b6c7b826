// The job-list file: any bytes parsed for both programs, as they are and
// behind the program's signature; what was read is written again, and that
// file must parse back complete to the same jobs (their disc image tracks
// too), byte for byte. A track's pieces are bounded and ordered. Each job's
// restored options then make its encoder command line and switch text.

#include <cstdint>
#include <string>
#include <string_view>

#include "utils/utf8.h"
#include "programs/fendrel/bladeenc_command.h"
#include "programs/quillet/lame_command.h"
#include "settings/job_list.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void CheckRoundTrip(std::string_view bytes, std::string_view signature, settings::Program program) {
    const settings::ParsedJobList parsed = settings::ParseJobList(bytes, signature, program);
    if (!parsed.signatureMatches) {
        FUZZ_CHECK(!parsed.complete && parsed.jobs.empty());
        return;
    }
    for (const settings::SavedJob& job : parsed.jobs) {
        // Tag texts are UTF-8, limited by characters (one Latin-1 byte each in the tag).
        const auto characters = [](const auto& text) { return CharacterCount(text.str()); };
        FUZZ_CHECK(characters(job.tag.Title) <= 30 && characters(job.tag.Artist) <= 30 &&
                   characters(job.tag.Album) <= 30);
        FUZZ_CHECK(characters(job.tag.Year) <= 4 && characters(job.tag.Comment) <= 30);
        FUZZ_CHECK(job.path.size() <= bytes.size());
        // A track has its pieces, no more than the cap, each ending where or
        // after it begins; a whole file has no row text.
        const ImageTrack& track = job.track;
        FUZZ_CHECK(track.Pieces.size() <= static_cast<std::size_t>(settings::kMostSavedPieces));
        FUZZ_CHECK(!track.Pieces.empty() || (job.rowText.empty() && track == ImageTrack{}));
        for (const TrackPiece& piece : track.Pieces)
            FUZZ_CHECK(piece.First <= piece.End && piece.Path.size() <= bytes.size());
        FUZZ_CHECK(track.Sheet.size() + job.rowText.size() + track.Isrc.size() + track.Catalog.size() <= bytes.size());
        TFileData restored;
        restored.Wave.Path = job.path;
        restored.Wave.Channels = 2;
        restored.Mp3.Path = "D:\\out\\song.mp3";
        settings::CopyStoredOptions(job.options, program, restored.Mp3);
        FUZZ_CHECK(restored.Mp3.Bitrate == job.options.Bitrate && restored.Mp3.Stereo == job.options.Stereo);
        const EncoderSettings encoder{"C:\\enc\\encoder.exe", "v 0.80", "D:\\out\\", "", "", "", ""};
        const bool quillet = program == settings::Program::Quillet;
        const std::optional<std::string> line =
            quillet ? BuildLameCommandLine(encoder, restored) : BuildBladeEncCommandLine(encoder, restored);
        if (line) FUZZ_CHECK(Widen(*line).size() <= kMaxCommandLine);  // the system counts UTF-16 units
        FUZZ_CHECK(!(quillet ? LameSwitchText(restored.Mp3) : BladeEncSwitchText(restored.Mp3)).empty());
    }

    const std::string written = settings::JobListBytes(signature, program, parsed.jobs);
    const settings::ParsedJobList again = settings::ParseJobList(written, signature, program);
    FUZZ_CHECK(again.signatureMatches && again.complete);
    FUZZ_CHECK(again.jobs.size() == parsed.jobs.size());
    FUZZ_CHECK(settings::JobListBytes(signature, program, again.jobs) == written);
    for (std::size_t i = 0; i < again.jobs.size(); ++i)
        FUZZ_CHECK(again.jobs[i].track == parsed.jobs[i].track && again.jobs[i].rowText == parsed.jobs[i].rowText);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& [signature, program] : {std::pair{std::string_view("QLFILES"), settings::Program::Quillet},
                                             std::pair{std::string_view("FRFILES"), settings::Program::Fendrel}}) {
        CheckRoundTrip(bytes, signature, program);
        CheckRoundTrip(std::string(signature) + std::string(bytes), signature, program);
    }
    return 0;
}
