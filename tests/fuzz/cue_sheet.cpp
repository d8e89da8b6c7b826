// Cue sheets: any bytes decode to UTF-8 text, parse to a sheet within its
// bounds or to a refusal with a line of the text, and give tracks whose
// pieces lie within their files, in the disc's order, without gaps or
// overlaps, or a refusal.
//
// The first byte chooses how the rest is read: bit 0 a FLAC comment's sheet,
// bit 1 a code page that refuses byte 0x81; and the files' facts: bit 2 the
// second file at 48 kHz, bit 3 the third missing, bit 4 the fourth in mono,
// bit 5 every file empty.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "queue/cue_sheet.h"
#include "queue/cue_tracks.h"
#include "tests/fuzz/fuzz_check.h"
#include "utils/utf8.h"

namespace {

void CheckTags(const CueTrack& track) {
    const SourceTags& tags = track.tags;
    for (const std::string* text : {&tags.title, &tags.artist, &tags.album, &tags.albumArtist, &tags.composer,
                                    &tags.genre, &tags.date, &tags.comment, &track.isrc, &track.catalog})
        FUZZ_CHECK(IsValidUtf8(*text) && text->size() <= kLongestCueLine);
    FUZZ_CHECK(tags.trackNumber == track.number && tags.trackNumber <= tags.trackTotal && tags.trackTotal <= 99);
    FUZZ_CHECK(tags.discNumber >= 0 && tags.discNumber < 1000000 && tags.discTotal >= 0 && tags.discTotal < 1000000);
    FUZZ_CHECK(!tags.cover);
    const std::string row = CueTrackRowText(track);
    FUZZ_CHECK(IsValidUtf8(row) && row.size() >= 2);
}

void CheckSheet(const CueSheet& sheet, std::string_view text) {
    FUZZ_CHECK(sheet.files.size() <= kMostCueFiles && sheet.tracks.size() <= 99);
    FUZZ_CHECK(sheet.remarks.size() <= kMostCueRemarks);
    for (const CueFile& file : sheet.files) FUZZ_CHECK(!file.name.empty() && IsValidUtf8(file.name));
    int32_t number = 0;
    for (const CueSheetTrack& track : sheet.tracks) {
        FUZZ_CHECK(track.number > number && track.number <= 99);
        number = track.number;
        FUZZ_CHECK(track.file < sheet.files.size() && track.remarks.size() <= kMostCueRemarks);
        FUZZ_CHECK(IsValidUtf8(track.title) && IsValidUtf8(track.performer) && IsValidUtf8(track.isrc));
        int32_t index = -1;
        for (const CueIndex& i : track.indexes) {
            FUZZ_CHECK(i.number > index && i.number <= 99 && i.file >= track.file && i.file < sheet.files.size());
            FUZZ_CHECK(i.frames < 10000u * 60 * kCueFramesPerSecond);
            FUZZ_CHECK(i.line > track.line && static_cast<std::size_t>(i.line) <= text.size() + 1);
            index = i.number;
        }
    }
}

void CheckTracks(const std::vector<CueTrack>& tracks, const std::vector<CueFileFacts>& facts) {
    FUZZ_CHECK(!tracks.empty() && tracks.size() <= 100);
    const CuePiece* previous = nullptr;
    int32_t number = -1;
    for (const CueTrack& track : tracks) {
        FUZZ_CHECK(track.number > number);
        number = track.number;
        FUZZ_CHECK(!track.pieces.empty());
        for (const CuePiece& piece : track.pieces) {
            FUZZ_CHECK(piece.file < facts.size() && !facts[piece.file].path.empty());
            FUZZ_CHECK(piece.first < piece.end && piece.end <= facts[piece.file].frames);
            FUZZ_CHECK(facts[piece.file].rate == facts[track.pieces[0].file].rate);
            // Each piece takes up where the one before left off: in its file, or at the next file's start.
            if (previous && piece.file == previous->file) FUZZ_CHECK(piece.first == previous->end);
            if (previous && piece.file != previous->file) {
                FUZZ_CHECK(piece.file > previous->file && piece.first == 0);
                FUZZ_CHECK(previous->end == facts[previous->file].frames);
            }
            previous = &piece;
        }
        CheckTags(track);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t options = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const CueOrigin origin = (options & 1) ? CueOrigin::FlacComment : CueOrigin::SheetFile;
    // The code page's own conversion needs Windows: Latin-1 stands in for it.
    const bool refusing = options & 2;
    const AnsiToUtf8 ansi = [refusing](std::string_view text) -> std::optional<std::string> {
        if (refusing && text.find('\x81') != std::string_view::npos) return std::nullopt;
        return FromLatin1(text);
    };
    const std::optional<std::string> text = DecodeCueText(bytes, origin, ansi);
    if (!text) return 0;
    FUZZ_CHECK(IsValidUtf8(*text));
    FUZZ_CHECK(text->size() <= 3 * bytes.size());

    const std::variant<CueSheet, CueError> parsed = ParseCueSheet(*text);
    if (const CueError* error = std::get_if<CueError>(&parsed)) {
        FUZZ_CHECK(error->line >= 1 && static_cast<std::size_t>(error->line) <= text->size() + 1);
        FUZZ_CHECK(!error->reason.empty() && IsValidUtf8(error->reason));
        return 0;
    }
    const CueSheet& sheet = std::get<CueSheet>(parsed);
    CheckSheet(sheet, *text);

    // Files of one, two and three minutes in turn, the options' changes made.
    std::vector<CueFileFacts> facts;
    for (std::size_t i = 0; i < sheet.files.size(); ++i) {
        CueFileFacts file{"file" + std::to_string(i), 44100, 2, (i % 3 + 1) * 60 * 44100};
        if (i == 1 && (options & 4)) file.rate = 48000, file.frames = 60 * 48000;
        if (i == 2 && (options & 8)) file.path.clear();
        if (i == 3 && (options & 16)) file.channels = 1;
        if (options & 32) file.frames = 0;
        facts.push_back(file);
    }
    const std::variant<std::vector<CueTrack>, CueError> tracks = CueTracksOf(sheet, facts);
    if (const CueError* error = std::get_if<CueError>(&tracks)) {
        FUZZ_CHECK(error->line >= 0 && static_cast<std::size_t>(error->line) <= text->size() + 1);
        FUZZ_CHECK(!error->reason.empty() && IsValidUtf8(error->reason));
        return 0;
    }
    CheckTracks(std::get<std::vector<CueTrack>>(tracks), facts);
    return 0;
}
