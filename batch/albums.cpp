// The albums of a batch, for ReplayGain's album values (batch/albums.h). An
// album is complete once none of its members is queued or running; its
// loudness is that of all its measured members' gating blocks together, its
// peak their largest, and both are written into each measured member's MP3.
// A failed, skipped, silent or removed member is left out. Across a restart
// the album's unfinished jobs keep its completed members (their MP3s and
// measurements, in the job list): those count in the album when it
// completes, and their MP3s get its values then.

#include "batch/albums.h"

#include <algorithm>
#include <map>

#include "batch/batch.h"

#include "id3/tag_file.h"
#include "tags/replay_gain.h"
#include "utils/wide_calls.h"

namespace batch {

std::optional<AlbumKey> AlbumKeyOf(const TFileData& job) {
    const TagDetails& details = *job.Tag.Details;
    AlbumKey key;
    if (job.Tag.Present) key.album = FullTextOf(details.Album, job.Tag.Album);
    // The tracks of one disc image are one album even where no tag names it:
    // by their sheet (a key no tag gives: its artist is no text).
    if (key.album.empty() && job.isTrack()) return AlbumKey{std::string(1, '\0'), job.Track->Sheet};
    if (key.album.empty()) return std::nullopt;
    key.artist = details.AlbumArtist.empty() ? FullTextOf(details.Artist, job.Tag.Artist) : details.AlbumArtist;
    return key;
}

namespace {

bool Unfinished(const TFileData& job) {
    return job.State == JobState::Queued || job.State == JobState::Preparing || job.State == JobState::Running;
}

bool CountsInAlbum(const TFileData& job) {
    return job.State == JobState::Completed && job.Loudness->measured && !job.Loudness->silent;
}

// The members kept by the album's jobs that are no longer queued themselves
// (they completed before a restart), each MP3 once, none that a job of the
// batch writes.
std::vector<KeptAlbumMember> KeptOnly(const std::vector<const TFileData*>& jobs) {
    std::vector<KeptAlbumMember> kept;
    auto known = [&](const std::string& mp3) {
        for (const TFileData* job : jobs)
            if (!job->Mp3.Path.empty() && UpperCase(job->Mp3.Path) == UpperCase(mp3)) return true;
        for (const KeptAlbumMember& member : kept)
            if (UpperCase(member.mp3) == UpperCase(mp3)) return true;
        return false;
    };
    for (const TFileData* job : jobs)
        for (const KeptAlbumMember& member : *job->KeptAlbumMembers)
            if (!known(member.mp3)) kept.push_back(member);
    return kept;
}

}  // namespace

std::vector<std::vector<KeptAlbumMember>> Batch::keptAlbumMembersByRow() const {
    // Each job's album is found once: a batch of many jobs costs one pass, not one per job.
    std::map<AlbumKey, std::vector<size_t>> rowsOfAlbum;
    for (size_t row = 0; row < entries_.size(); ++row)
        if (std::optional<AlbumKey> key = AlbumKeyOf(*entries_[row].job)) rowsOfAlbum[std::move(*key)].push_back(row);
    std::vector<std::vector<KeptAlbumMember>> kept(entries_.size());
    for (const auto& [key, rows] : rowsOfAlbum) {
        std::vector<const TFileData*> album;
        for (const size_t row : rows) album.push_back(entries_[row].job.get());
        if (std::none_of(album.begin(), album.end(), [](const TFileData* job) { return Unfinished(*job); })) continue;
        std::vector<KeptAlbumMember> members = KeptOnly(album);
        for (const TFileData* member : album)
            if (CountsInAlbum(*member)) members.push_back({member->Mp3.Path, *member->Loudness});
        for (const size_t row : rows)
            if (Unfinished(*entries_[row].job)) kept[row] = members;
    }
    return kept;
}

void Batch::completeAlbumOf(const TFileData& ended) {
    const std::optional<AlbumKey> key = AlbumKeyOf(ended);
    if (!key) return;
    std::vector<TFileData*> members;
    std::vector<const TFileData*> album;
    for (QueueEntry& e : entries_) {
        if (AlbumKeyOf(*e.job) != key) continue;
        if (Unfinished(*e.job)) return;  // held back until it has ended too
        album.push_back(e.job.get());
        if (CountsInAlbum(*e.job)) members.push_back(e.job.get());
    }
    const std::vector<KeptAlbumMember> kept = KeptOnly(album);
    std::vector<const LoudnessValues*> tracks;
    double peak = 0;
    for (const TFileData* member : members) tracks.push_back(&*member->Loudness);
    for (const KeptAlbumMember& member : kept)
        if (!member.loudness.silent) tracks.push_back(&member.loudness);
    for (const LoudnessValues* track : tracks) peak = std::max(peak, track->peak);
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
    // The members that completed before a restart get theirs into their MP3's tag.
    for (const KeptAlbumMember& member : kept) WriteUserTexts(member.mp3, AlbumGainFrames(*loudness, peak));
    for (TFileData* job : members) job->KeptAlbumMembers = std::vector<KeptAlbumMember>{};
}

void Batch::completeEveryAlbum() {
    std::vector<const TFileData*> measured;
    for (const QueueEntry& e : entries_)
        if (CountsInAlbum(*e.job)) measured.push_back(e.job.get());
    for (const TFileData* job : measured) completeAlbumOf(*job);
}

}  // namespace batch
