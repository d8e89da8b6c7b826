// The albums of a batch, for ReplayGain's album values: the jobs with the
// same album artist (else artist), the same album text and the same source
// folder. A job without an album text has track values only. An album is
// complete once none of its members is queued or running; its loudness is
// that of all its measured members' gating blocks together, its peak their
// largest, and both are written into each measured member's MP3. A failed,
// skipped, silent or removed member is left out.

#include "batch/batch.h"

#include <algorithm>

#include "id3/tag_file.h"
#include "tags/replay_gain.h"
#include "utils/paths.h"
#include "utils/utf8.h"
#include "utils/wide_calls.h"

namespace batch {

namespace {

struct AlbumKey {
    std::string artist;
    std::string album;
    std::string folder;
    bool operator==(const AlbumKey&) const = default;
};

template <std::size_t Capacity>
std::string FullText(const std::string& full, const CountedText<Capacity>& field) {
    if (!full.empty() && FirstCharacters(full, Capacity) == field.str()) return full;
    return field.str().substr(0, field.str().find('\0'));
}

std::optional<AlbumKey> AlbumKeyOf(const TFileData& job) {
    if (!job.Tag.Present) return std::nullopt;
    const TagDetails& details = *job.Tag.Details;
    AlbumKey key;
    key.album = FullText(details.Album, job.Tag.Album);
    if (key.album.empty()) return std::nullopt;
    key.artist = details.AlbumArtist.empty() ? FullText(details.Artist, job.Tag.Artist) : details.AlbumArtist;
    key.folder = UpperCase(FolderOf(job.Wave.Path));
    return key;
}

bool Unfinished(const TFileData& job) {
    return job.State == JobState::Queued || job.State == JobState::Preparing || job.State == JobState::Running;
}

bool CountsInAlbum(const TFileData& job) {
    return job.State == JobState::Completed && job.Loudness->measured && !job.Loudness->silent;
}

}  // namespace

void Batch::completeAlbumOf(const TFileData& ended) {
    const std::optional<AlbumKey> key = AlbumKeyOf(ended);
    if (!key) return;
    std::vector<TFileData*> members;
    for (QueueEntry& e : entries_) {
        if (AlbumKeyOf(*e.job) != key) continue;
        if (Unfinished(*e.job)) return;  // held back until it has ended too
        if (CountsInAlbum(*e.job)) members.push_back(e.job.get());
    }
    std::vector<const LoudnessValues*> tracks;
    double peak = 0;
    for (const TFileData* member : members) {
        tracks.push_back(&*member->Loudness);
        peak = std::max(peak, member->Loudness->peak);
    }
    const std::optional<double> loudness = AlbumLoudness(tracks);
    if (!loudness) return;
    for (TFileData* member : members) {
        if (member->Loudness->albumLoudness == loudness && member->Loudness->albumPeak == peak) continue;
        LoudnessValues values = *member->Loudness;
        values.albumLoudness = loudness;
        values.albumPeak = peak;
        member->Loudness = values;
        WriteTag(member, true);
    }
}

void Batch::completeEveryAlbum() {
    std::vector<const TFileData*> measured;
    for (const QueueEntry& e : entries_)
        if (CountsInAlbum(*e.job)) measured.push_back(e.job.get());
    for (const TFileData* job : measured) completeAlbumOf(*job);
}

}  // namespace batch
