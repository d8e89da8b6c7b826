/*
 * Turns a cue sheet into one encode job per track, or into a problem text and no jobs. CueFileJobs
 * reads a sheet from disk and hands its bytes to CueSheetJobs, which decodes and parses them,
 * finds and measures the named files, has CueTracksOf cut the tracks and builds each job through
 * TrackJobOf. The measured facts stand in the order of the sheet's files, so one file index serves
 * both. TrackJob does the last step alone, for a track that is already known. No state outlives a
 * call: what the tracks share is held in CueSheetJobs's own maps.
 */
#include "queue/cue_intake.h"

#include <windows.h>

#include <algorithm>
#include <map>

#include "utils/files.h"
#include "utils/owned_handle.h"
#include "utils/paths.h"
#include "utils/utf8.h"
#include "utils/wide_calls.h"
#include "queue/probe_bytes.h"
#include "queue/probe_file.h"
#include "queue/source_formats.h"
#include "queue/source_frames.h"
#include "queue/source_probe.h"
#include "tags/tag_files.h"

namespace {

// The handle may be invalid, so callers test it before use. Sharing write access lets a file open
// that another program still holds open for writing.
OwnedHandle OpenForReading(const std::string& path) {
    return OwnedHandle(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A folder does not count as found, so FindCueFile goes on to the other extensions when the name
// is a folder's.
bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A drive letter counts only with a separator after it: "C:Album.wav" is joined to the sheet's
// folder like any relative name. "//server/..." passes as well, because FindCueFile has turned its
// slashes by then.
bool IsFullPath(const std::string& name) {
    return name.starts_with("\\\\") || (name.size() > 2 && name[1] == ':' && (name[2] == '\\' || name[2] == '/'));
}

// A line number of zero or below marks an error that belongs to no single line; its reason then
// stands alone.
std::string LineProblem(const CueError& error) {
    if (error.line <= 0) return error.reason;
    return "line " + std::to_string(error.line) + ": " + error.reason;
}

// The tags the image's own file holds, for what the sheet lacks.
std::optional<SourceTags> ImageTags(const std::string& path) {
    // The reader works on the raw handle, so this owner has to live until the tags are read.
    const OwnedHandle file = OpenForReading(path);
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) return std::nullopt;
    return ReadAnySourceTags(FileByteReader(file.get()), size.QuadPart, SystemAnsiCodePage(), FromCodePage);
}

// What the sheet says wins: a text that is already there is never replaced.
void FillText(std::string& text, const std::string& from) {
    if (text.empty()) text = from;
}

// The sheet's tags, the image's filling every field the sheet leaves empty.
void FillFromImage(SourceTags& tags, const SourceTags& image) {
    FillText(tags.title, image.title);
    FillText(tags.artist, image.artist);
    FillText(tags.album, image.album);
    FillText(tags.date, image.date);
    FillText(tags.comment, image.comment);
    FillText(tags.genre, image.genre);
    FillText(tags.albumArtist, image.albumArtist);
    FillText(tags.composer, image.composer);
    FillText(tags.copyright, image.copyright);
    // Zero means "not given". Number and total are filled separately: disc 2 without a total in
    // the sheet and 1 of 3 in the image give 2 of 3.
    if (tags.discNumber == 0) tags.discNumber = image.discNumber;
    if (tags.discTotal == 0) tags.discTotal = image.discTotal;
    if (!tags.cover) tags.cover = image.cover;
}

}  // namespace

std::string FindCueFile(const std::string& sheetFolder, const std::string& name) {
    if (name.empty()) return {};
    // One kind of separator from here on, for the test of a full path and for the join.
    std::string named = name;
    for (char& c : named)
        if (c == '/') c = '\\';
    const std::string path = IsFullPath(named) ? named : JoinPath(sheetFolder, named);
    if (IsFile(path)) return path;
    // Rippers name the WAV they wrote; the image is often that file compressed since.
    const std::string stem = WithoutExtension(path);
    // The first mask with a file behind it wins, so where several candidates lie side by side the
    // order of SourceMasks decides.
    for (const std::string& mask : SourceMasks()) {
        const std::string other = stem + mask.substr(1);  // "*.flac" -> ".flac"
        if (IsFile(other)) return other;
    }
    return {};
}

CueFileFacts ImageFileFacts(const ProgramProfile& profile, const std::string& path) {
    CueFileFacts facts;
    // Set before anything can fail, so that the facts of an unreadable file still say which file
    // it was.
    facts.path = path;
    const OwnedHandle file = OpenForReading(path);
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) return facts;
    const ByteReader read = FileByteReader(file.get());
    if (IsCompressedSourcePath(path)) {
        const std::optional<SourceFacts> source = ProbeCompressedSource(read, size.QuadPart);
        if (!source) return facts;
        // The tracks are cut from decoded samples, so the figures are those of the decoder's
        // output and not of the compressed stream.
        const SourceFacts stream = DecodedStream(*source, profile.decodesWaveToSixteenBits);
        facts.rate = stream.rate;
        facts.channels = stream.channels;
        facts.frames = stream.frames;
        return facts;
    }
    const ProbedHeader header = ReadHeader(read, size.QuadPart);
    if (!header.recognised || !header.frames) return facts;
    facts.rate = header.rate;
    facts.channels = header.channels;
    facts.frames = *header.frames;
    return facts;
}

namespace {

// The job of one track of an image whose first piece's file was probed as image.
std::unique_ptr<TFileData> TrackJobOf(const ProgramProfile& profile, const Mp3Group& defaults, const TFileData& image,
                                      const ImageTrack& track, const std::string& rowText) {
    if (track.Pieces.empty()) return nullptr;
    // The job starts as a copy of the image's figures; those that depend on the track's length or
    // on the decoding are replaced below. The image's tag is not copied: CueSheetJobs sets one,
    // and a caller of TrackJob gets the job without it.
    auto job = std::make_unique<TFileData>();
    job->Wave = image.Wave;
    job->Mp3 = image.Mp3;
    // The stream the decoder cuts for the track: the image's, as long as the track.
    SourceFacts stream;
    stream.rate = image.Wave.Rate;
    stream.channels = image.Wave.Channels;
    // An image the encoder would read itself is decoded too: as 16 bits for an encoder that reads no other.
    stream.bits = !image.Wave.Decoded && profile.decodesWaveToSixteenBits ? 16 : image.Wave.Bits;
    stream.frames = track.frames();
    const ProbeRules rules{defaults.Bitrate, profile.limitsBitrateBySampleRate, profile.acceptedRates,
                           profile.resamplesDecodedSources, profile.decodesWaveToSixteenBits};
    const std::optional<ProbedJob> figures = ProbeSourceFigures(stream, 0, rules);
    // A track without frames gives no job either, and CueSheetJobs then refuses the whole sheet.
    if (stream.frames == 0 || !figures) return nullptr;
    // The name is now the row's text and no path; the files to read are in Track.Pieces.
    job->Wave.Name = rowText;
    // Three minutes at 44100 Hz are 7,938,000 frames; in 16-bit stereo, at 4 bytes a frame, their
    // samples take 31,752,000 bytes.
    job->Wave.Size = DecodedSize(stream, 0);
    job->Wave.Bits = stream.bits;
    job->Wave.Seconds = figures->seconds;
    // True for a plain WAV image too, since the track has to be cut out of it before it can be
    // encoded.
    job->Wave.Decoded = true;
    job->Mp3.Bitrate = figures->bitrate;
    job->Mp3.Size = figures->mp3Size;
    job->Track = track;
    return job;
}

}  // namespace

std::unique_ptr<TFileData> TrackJob(const ProgramProfile& profile, const Mp3Group& defaults, const ImageTrack& track,
                                    const std::string& rowText) {
    // Tested here as well as in TrackJobOf, because front() below needs a piece.
    if (track.Pieces.empty()) return nullptr;
    const ProbedFile probed = ProbeFile(profile, defaults, track.Pieces.front().Path);
    return probed.job ? TrackJobOf(profile, defaults, *probed.job, track, rowText) : nullptr;
}

CueIntake CueSheetJobs(const ProgramProfile& profile, const Mp3Group& defaults, const std::string& sheetPath,
                       const std::string& sheetBytes, CueOrigin origin, const TagRules& rules) {
    // All or nothing: each failure below returns with a problem and with neither jobs nor images.
    CueIntake intake;
    const AnsiToUtf8 ansi = [](std::string_view bytes) -> std::optional<std::string> {
        return FromCodePage(bytes, SystemAnsiCodePage());
    };
    const std::optional<std::string> text = DecodeCueText(sheetBytes, origin, ansi);
    if (!text) {
        intake.problem = "its text cannot be read";
        return intake;
    }
    const std::variant<CueSheet, CueError> parsed = ParseCueSheet(*text);
    if (const CueError* error = std::get_if<CueError>(&parsed)) {
        intake.problem = LineProblem(*error);
        return intake;
    }
    const CueSheet& sheet = std::get<CueSheet>(parsed);
    // A sheet inside an image names the file it was written for: the image itself.
    const std::string folder = FolderWithoutBackslash(sheetPath);
    std::vector<CueFileFacts> facts;
    for (const CueFile& file : sheet.files) {
        const std::string path = origin == CueOrigin::FlacComment ? sheetPath : FindCueFile(folder, file.name);
        // A file that is not found still gets an entry, an empty one; leaving it out would shift
        // the indexes of the files after it.
        facts.push_back(path.empty() ? CueFileFacts{} : ImageFileFacts(profile, path));
    }
    const std::variant<std::vector<CueTrack>, CueError> tracks = CueTracksOf(sheet, facts);
    if (const CueError* error = std::get_if<CueError>(&tracks)) {
        intake.problem = LineProblem(*error);
        return intake;
    }
    // An image without readable tags is remembered as nothing, so it is not opened again for the
    // next track.
    std::map<std::string, std::optional<SourceTags>> imageTags;  // read once per image
    std::map<std::string, std::unique_ptr<TFileData>> probedImages;
    for (const CueTrack& track : std::get<std::vector<CueTrack>>(tracks)) {
        ImageTrack kept;
        kept.Sheet = sheetPath;
        kept.Number = track.number;
        kept.Isrc = track.isrc;
        kept.Catalog = track.catalog;
        // The sheet's file index becomes a path here, so the job no longer depends on the sheet or
        // its facts.
        for (const CuePiece& piece : track.pieces) kept.Pieces.push_back({facts[piece.file].path, piece.first, piece.end});
        const std::string rowText = CueTrackRowText(track);
        // Each image is probed once, however many tracks it holds.
        auto probed = probedImages.find(kept.Pieces.front().Path);
        if (probed == probedImages.end())
            probed = probedImages.emplace(kept.Pieces.front().Path, ProbeFile(profile, defaults, kept.Pieces.front().Path).job).first;
        std::unique_ptr<TFileData> job =
            probed->second ? TrackJobOf(profile, defaults, *probed->second, kept, rowText) : nullptr;
        if (!job) {
            intake.problem = "line " + std::to_string(track.line) + ": " + FileNameOf(kept.Pieces.front().Path) +
                             " is no sound file that can be encoded";
            // Tracks before the failing one are already in the lists: a failure at the seventh
            // would otherwise leave six jobs behind.
            intake.jobs.clear();
            intake.images.clear();
            return intake;
        }
        // For a track of several pieces, the first piece's file alone supplies the tags and the
        // cover.
        const std::string& image = kept.Pieces.front().Path;
        if (rules.fromSources) {
            auto known = imageTags.find(image);
            if (known == imageTags.end()) known = imageTags.emplace(image, ImageTags(image)).first;
            // A copy for this track: what one track takes from the image does not reach the
            // others.
            SourceTags tags = track.tags;
            if (known->second) FillFromImage(tags, *known->second);
            // The image's own picture, else the folder's, goes to every track.
            const std::string cover = tags.cover ? image : FolderCoverOf(FolderWithoutBackslash(image));
            job->Tag = TagGroupOf(tags, rowText, cover);
        }
        // Tracks of one image share its path, so a path goes in only once, in the order of first
        // use.
        for (const TrackPiece& piece : kept.Pieces)
            if (std::find(intake.images.begin(), intake.images.end(), piece.Path) == intake.images.end())
                intake.images.push_back(piece.Path);
        intake.jobs.push_back(std::move(job));
    }
    return intake;
}

CueIntake CueFileJobs(const ProgramProfile& profile, const Mp3Group& defaults, const std::string& sheetPath,
                      const TagRules& rules) {
    const OwnedHandle file = OpenForReading(sheetPath);
    LARGE_INTEGER size{};
    // The size is checked before the buffer is made, so a huge file with a cue sheet's name costs
    // no memory.
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > static_cast<int64_t>(kLargestCueSheet)) {
        CueIntake refused;
        refused.problem = file ? "it is larger than any cue sheet" : "it cannot be opened";
        return refused;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file skips the read and goes on as empty text. A short read counts as a failure;
    // otherwise a sheet cut off in the middle could be queued without its last tracks.
    if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                           got != bytes.size())) {
        CueIntake refused;
        refused.problem = "it cannot be read";
        return refused;
    }
    return CueSheetJobs(profile, defaults, sheetPath, bytes, CueOrigin::SheetFile, rules);
}
