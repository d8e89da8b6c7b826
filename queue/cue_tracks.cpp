#include "queue/cue_tracks.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace {

// A count of CD frames as the sheet writes a time, mm:ss:ff (of any number of minutes).
std::string TimeText(uint64_t frames) {
    const uint64_t seconds = frames / kCueFramesPerSecond;
    const auto twoDigits = [](uint64_t number) {
        std::string text(number < 10 ? "0" : "");
        return text += std::to_string(number);
    };
    return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60) + ":" + twoDigits(frames % kCueFramesPerSecond);
}

// A time's sample frame at a rate, rounded down: each time counted from the
// file's start, never sums of frames of 588 samples.
uint64_t SampleFrameOf(CueFrames time, int32_t rate) {
    return uint64_t{time} * static_cast<uint64_t>(rate) / kCueFramesPerSecond;
}

// A length in sample frames as CD frames, rounded down.
uint64_t CdFramesOf(uint64_t frames, int32_t rate) {
    const auto perSecond = static_cast<uint64_t>(rate);
    return frames / perSecond * kCueFramesPerSecond + frames % perSecond * kCueFramesPerSecond / perSecond;
}

std::string ChannelsText(int32_t channels) {
    return std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

// "track 03", "INDEX 01".
std::string Numbered(const char* word, int32_t number) { return word + std::string(" ") + CueNumberText(number); }

std::string Quoted(const CueFile& file) { return "\"" + file.name + "\""; }

// A moment of the disc: a sample frame of one of its files.
struct Position {
    std::size_t file = 0;
    uint64_t frame = 0;

    bool operator<(const Position& other) const { return std::tie(file, frame) < std::tie(other.file, other.frame); }
};

const CueIndex* FindIndex(const CueSheetTrack& track, int32_t number) {
    for (const CueIndex& index : track.indexes)
        if (index.number == number) return &index;
    return nullptr;
}

// A remark's leading number ("2", "2/3"), and the one after its slash; 0 where not given.
std::pair<int32_t, int32_t> NumberAndTotal(std::string_view text) {
    const auto number = [&text]() {
        int32_t value = 0;
        std::size_t digits = 0;
        for (; digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9'; ++digits)
            value = value * 10 + (text[digits] - '0');
        text.remove_prefix(digits);
        return value;
    };
    const int32_t first = number();
    if (!text.starts_with('/')) return {first, 0};
    text.remove_prefix(1);
    return {first, number()};
}

// The tags of a track of the sheet, or of the hidden track (no track of its own).
void FillTags(const CueSheet& sheet, const CueSheetTrack* track, CueTrack& entry) {
    const auto own = [track](const std::string CueSheetTrack::*field) { return track ? track->*field : std::string(); };
    const auto remark = [&sheet, track](std::string_view key) {
        std::string value = track ? RemarkValue(track->remarks, key) : std::string();
        return value.empty() ? RemarkValue(sheet.remarks, key) : value;
    };
    SourceTags& tags = entry.tags;
    tags.title = own(&CueSheetTrack::title);
    tags.artist = own(&CueSheetTrack::performer);
    if (tags.artist.empty()) tags.artist = sheet.performer;
    tags.composer = own(&CueSheetTrack::songwriter);
    if (tags.composer.empty()) tags.composer = sheet.songwriter;
    tags.album = sheet.title;
    tags.albumArtist = sheet.performer;
    tags.genre = remark("GENRE");
    tags.date = remark("DATE");
    tags.comment = remark("COMMENT");
    std::tie(tags.discNumber, tags.discTotal) = NumberAndTotal(remark("DISCNUMBER"));
    if (const int32_t total = NumberAndTotal(remark("TOTALDISCS")).first) tags.discTotal = total;
    tags.trackNumber = entry.number;
    entry.isrc = own(&CueSheetTrack::isrc);
    entry.catalog = sheet.catalog;
}

class TrackFinder {
public:
    TrackFinder(const CueSheet& sheet, std::span<const CueFileFacts> facts) : sheet_(sheet), facts_(facts) {}
    std::variant<std::vector<CueTrack>, CueError> Find();

private:
    std::optional<CueError> CheckFiles();
    std::optional<CueError> PlaceIndexes();
    std::vector<CuePiece> Pieces(Position from, Position to) const;
    uint64_t Frames(const std::vector<CuePiece>& pieces) const;

    const CueSheet& sheet_;
    std::span<const CueFileFacts> facts_;
    std::vector<const CueSheetTrack*> audio_;
    std::vector<Position> starts_;  // each audio track's INDEX 01
    std::size_t firstFile_ = 0;
    std::size_t lastFile_ = 0;
    std::vector<bool> inAudio_;     // by file: whether its sound belongs to the audio tracks
};

// The files from the first that an audio track stands in to the last: each
// there, all of one rate and channel count. A file between them that holds
// only non-audio tracks is none of the audio's.
std::optional<CueError> TrackFinder::CheckFiles() {
    firstFile_ = sheet_.files.size();
    for (const CueSheetTrack* track : audio_) {
        firstFile_ = std::min(firstFile_, track->file);
        lastFile_ = std::max(lastFile_, track->file);
        for (const CueIndex& index : track->indexes) lastFile_ = std::max(lastFile_, index.file);
    }
    inAudio_.assign(sheet_.files.size(), false);
    for (std::size_t file = firstFile_; file <= lastFile_; ++file) inAudio_[file] = true;
    for (const CueSheetTrack& track : sheet_.tracks)
        if (!track.audio) inAudio_[track.file] = false;
    for (const CueSheetTrack* track : audio_) {
        inAudio_[track->file] = true;
        for (const CueIndex& index : track->indexes) inAudio_[index.file] = true;
    }
    const CueFileFacts* first = nullptr;
    const CueFile* firstFile = nullptr;
    for (std::size_t file = firstFile_; file <= lastFile_; ++file) {
        if (!inAudio_[file]) continue;
        const CueFile& named = sheet_.files[file];
        if (file >= facts_.size() || facts_[file].path.empty())
            return CueError{named.line, Quoted(named) + " is missing"};
        const CueFileFacts& found = facts_[file];
        if (found.rate <= 0 || found.channels <= 0)
            return CueError{named.line, Quoted(named) + " holds no sound to read"};
        if (!first) {
            first = &found;
            firstFile = &named;
        } else if (found.rate != first->rate || found.channels != first->channels) {
            const auto format = [](const CueFileFacts& f) {
                return std::to_string(f.rate) + " Hz, " + ChannelsText(f.channels);
            };
            return CueError{named.line, Quoted(named) + " is " + format(found) + " where " + Quoted(*firstFile) +
                                            " is " + format(*first) + ": the files of a sheet must be alike"};
        }
    }
    return std::nullopt;
}

// Each audio track's indexes as moments of the disc, within their files and
// never going back; the INDEX 01s as the tracks' starts.
std::optional<CueError> TrackFinder::PlaceIndexes() {
    std::optional<Position> previous;
    std::string previousName;
    for (const CueSheetTrack* track : audio_) {
        for (const CueIndex& index : track->indexes) {
            const CueFileFacts& found = facts_[index.file];
            const std::string name = Numbered("INDEX", index.number) + " of " + Numbered("track", track->number);
            const Position at{index.file, SampleFrameOf(index.frames, found.rate)};
            if (at.frame > found.frames)
                return CueError{index.line, name + " (" + TimeText(index.frames) + ") lies past the end of " +
                                                Quoted(sheet_.files[index.file]) + " (" +
                                                TimeText(CdFramesOf(found.frames, found.rate)) + ")"};
            if (previous && at < *previous) return CueError{index.line, name + " lies before " + previousName};
            if (index.number == 1) starts_.push_back(at);
            previous = at;
            previousName = name;
        }
    }
    return std::nullopt;
}

// The sound from one moment of the disc to another, file by file.
std::vector<CuePiece> TrackFinder::Pieces(Position from, Position to) const {
    std::vector<CuePiece> pieces;
    for (std::size_t file = from.file; file <= to.file; ++file) {
        if (!inAudio_[file]) continue;
        const uint64_t first = file == from.file ? from.frame : 0;
        const uint64_t end = file == to.file ? to.frame : facts_[file].frames;
        if (first < end) pieces.push_back(CuePiece{file, first, end});
    }
    return pieces;
}

uint64_t TrackFinder::Frames(const std::vector<CuePiece>& pieces) const {
    uint64_t frames = 0;
    for (const CuePiece& piece : pieces) frames += piece.end - piece.first;
    return frames;
}

std::variant<std::vector<CueTrack>, CueError> TrackFinder::Find() {
    int32_t highest = 0;
    for (const CueSheetTrack& track : sheet_.tracks) {
        if (!track.audio) continue;
        if (!FindIndex(track, 1)) return CueError{track.line, Numbered("track", track.number) + " has no INDEX 01"};
        audio_.push_back(&track);
        highest = track.number;
    }
    if (audio_.empty()) return CueError{0, "the sheet has no audio track"};
    if (std::optional<CueError> error = CheckFiles()) return *std::move(error);
    if (std::optional<CueError> error = PlaceIndexes()) return *std::move(error);

    std::vector<CueTrack> entries;
    Position start = starts_.front();
    // Before the sheet's first track, where that is audio: a hidden track, or
    // the first track's own start. (What lies before an audio track that
    // follows a data track is the data track's.)
    if (audio_.front() == &sheet_.tracks.front()) {
        const Position discStart{audio_.front()->file, 0};
        std::vector<CuePiece> hidden = Pieces(discStart, start);
        const auto rate = static_cast<uint64_t>(facts_[start.file].rate);
        if (Frames(hidden) >= kShortestHiddenTrackSeconds * rate) {
            CueTrack& entry = entries.emplace_back();
            entry.line = audio_.front()->line;
            entry.pieces = std::move(hidden);
            FillTags(sheet_, nullptr, entry);
        } else {
            start = discStart;
        }
    }
    const Position discEnd{lastFile_, facts_[lastFile_].frames};
    for (std::size_t i = 0; i < audio_.size(); ++i) {
        const CueSheetTrack& track = *audio_[i];
        const Position end = i + 1 < audio_.size() ? starts_[i + 1] : discEnd;
        CueTrack& entry = entries.emplace_back();
        entry.number = track.number;
        entry.line = track.line;
        entry.pieces = Pieces(start, end);
        if (entry.pieces.empty()) {
            const CueIndex& index = *FindIndex(track, 1);
            const std::string where = i + 1 < audio_.size()
                                          ? "where " + Numbered("track", audio_[i + 1]->number) + " does"
                                          : "at the end of " + Quoted(sheet_.files[lastFile_]);
            return CueError{index.line, Numbered("track", track.number) + " holds no sound: it begins " + where};
        }
        FillTags(sheet_, &track, entry);
        start = end;
    }
    for (CueTrack& entry : entries) entry.tags.trackTotal = highest;
    return entries;
}

}  // namespace

std::variant<std::vector<CueTrack>, CueError> CueTracksOf(const CueSheet& sheet, std::span<const CueFileFacts> facts) {
    return TrackFinder(sheet, facts).Find();
}

std::string CueTrackRowText(const CueTrack& track) {
    const std::string number = CueNumberText(track.number);
    return track.tags.title.empty() ? number : number + " - " + track.tags.title;
}
