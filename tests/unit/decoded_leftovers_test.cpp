// The decoded WAV files that a start after a forced end removes for the
// jobs it restores: where the decoder wrote them, and never a queued source.

#include <gtest/gtest.h>

#include "settings/decoded_leftovers.h"

namespace {

// The lists are compared as ordered vectors, so the name in the target folder has to come before
// the one beside the source. An empty list means that nothing may be removed.
TEST(DecodedLeftoversTest, AreTheDecodedWavsBesideEachCompressedSourcesMp3AndNeverASource) {
    const struct {
        const char* what;
        // All paths of a case are restored together, because one job can change another's result:
        // x.mp3 beside x.flac yields x (2), and the queued A.Decoding.wav keeps a.decoding.wav off
        // the list although the case of the letters differs.
        std::vector<const char*> restored;
        const char* target;
        // How many of the source's own folders are repeated below the target: 1 turns
        // C:\m\disc\a.opus into a name under D:\out\disc.
        int depth;
        std::vector<std::string> leftovers;
    } cases[] = {
        {"beside the source", {"C:\\m\\a.flac"}, "", 0, {"C:\\m\\a.decoding.wav"}},
        {"in the target folder, and beside the source where an earlier setting put it",
         {"C:\\m\\a.ogg"}, "D:\\out\\", 0, {"D:\\out\\a.decoding.wav", "C:\\m\\a.decoding.wav"}},
        {"below the copied folder levels", {"C:\\m\\disc\\a.opus"}, "D:\\out\\", 1,
         {"D:\\out\\disc\\a.decoding.wav", "C:\\m\\disc\\a.decoding.wav"}},
        {"an MP3 source's MP3 has its other name", {"C:\\m\\s.mp3"}, "", 0, {"C:\\m\\s (2).decoding.wav"}},
        {"a WAV or AIFF source is never decoded", {"C:\\m\\w.wav", "C:\\m\\w.aiff"}, "", 0, {}},
        {"an MP3 that would be another job's MP3 source has its other name too",
         {"C:\\m\\x.flac", "C:\\m\\x.mp3"}, "", 0, {"C:\\m\\x.decoding.wav", "C:\\m\\x (2).decoding.wav"}},
        {"a queued source of that name is kept", {"C:\\m\\a.flac", "C:\\m\\A.Decoding.wav"}, "", 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<settings::SavedJob> restored;
        for (const char* path : c.restored) restored.push_back({path, {}, {}});
        RunSettings run;
        run.targetFolder = c.target;
        run.treeDepth = c.depth;
        EXPECT_EQ(settings::DecodedLeftovers(restored, run), c.leftovers) << c.what;
    }
}

// Runs the same track from a WAV and from a FLAC image, since a track gets a decoded file even
// where a plain WAV source gets none.
TEST(DecodedLeftoversTest, ATrackOfADiscImageLeavesTheWavNamedByItsRowEvenFromAWavImage) {
    for (const char* image : {"C:\\m\\Album.wav", "C:\\m\\Album.flac"}) {
        settings::SavedJob track{image, {}, {}};
        track.track.Sheet = "C:\\m\\Album.cue";
        track.track.Number = 3;
        track.track.Pieces = {{image, 100, 200}};
        // The leftover's name is built from this text, not from Album.
        track.rowText = "03 - Song";
        RunSettings run;
        // With neither a target folder nor a decided output there is a single candidate, beside
        // the image.
        EXPECT_EQ(settings::DecodedLeftovers({track}, run), (std::vector<std::string>{"C:\\m\\03 - Song.decoding.wav"}))
            << image << ": never the image's own name";
        // run and track carry over from the check above, so these two settings add names: first
        // the stem of the output, 03 - Song (2), then the row's name in the target folder, then
        // the earlier one beside the image.
        run.targetFolder = "D:\\out\\";
        track.output = "D:\\out\\03 - Song (2).mp3";
        EXPECT_EQ(settings::DecodedLeftovers({track}, run),
                  (std::vector<std::string>{"D:\\out\\03 - Song (2).decoding.wav", "D:\\out\\03 - Song.decoding.wav",
                                            "C:\\m\\03 - Song.decoding.wav"}))
            << image << ": the decided MP3's first";
    }
}

}  // namespace
