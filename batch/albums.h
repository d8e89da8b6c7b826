#pragma once
// The albums of a batch, for ReplayGain's album values: the jobs with the
// same album artist (else artist) and the same album text, wherever their
// sources lie (a set of discs is often kept in one folder per disc). A job
// without an album text has track values only.

#include <optional>
#include <string>

#include "queue/file_data.h"

namespace batch {

struct AlbumKey {
    std::string artist;  // the album artist, else the artist
    std::string album;
    auto operator<=>(const AlbumKey&) const = default;
};

// The album the job's tag puts it in; nothing without a tag or an album text,
// but for a track of a disc image: its sheet's tracks are one album.
std::optional<AlbumKey> AlbumKeyOf(const TFileData& job);

}  // namespace batch
