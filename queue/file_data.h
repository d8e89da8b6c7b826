#pragma once
// The job record: one per queued job. The batch (batch/batch.h) owns it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "utils/utf8.h"

// A UTF-8 text of at most Capacity characters, each one byte of the tag's
// Latin-1, so a character is never cut in half; NUL characters are allowed
// (removing a tag fills the texts with NULs).
template <std::size_t Capacity>
class CountedText {
public:
    static constexpr std::size_t capacity = Capacity;
    CountedText() = default;
    CountedText(const std::string& text) { assign(text); }
    CountedText& operator=(const std::string& text) { assign(text); return *this; }
    void assign(const std::string& text) { text_ = std::string(FirstCharacters(text, Capacity)); }
    const std::string& str() const { return text_; }
    std::size_t length() const { return text_.size(); }
    bool operator==(const CountedText&) const = default;
private:
    std::string text_;
};

// A field's text up to its first NUL (a removed tag's texts are NULs).
template <std::size_t Capacity>
std::string TextBeforeNul(const CountedText<Capacity>& field) {
    const std::string& text = field.str();
    return text.substr(0, text.find('\0'));
}

// The source's full text (TagDetails) while the field still begins it, else the field's own.
template <std::size_t Capacity>
std::string FullTextOf(const std::string& full, const CountedText<Capacity>& field) {
    if (!full.empty() && FirstCharacters(full, Capacity) == field.str()) return full;
    return TextBeforeNul(field);
}

// Properties of the source file, from the probe.
struct WaveGroup {
    std::string Name;      // file name without folder and last extension; the row's caption
    std::string Path;      // the path as given to the probe; the duplicate key (QueueKeyOf)
    int64_t Size = 0;      // whole file in bytes, header included (a WAV reaches 4 GB)
    int64_t DoneBytes = 0; // source bytes encoded so far
    int32_t Channels = 0;
    int32_t Bits = 0;
    int32_t Rate = 0;      // Hz
    int32_t Seconds = 0;   // playing-time estimate, a multiple of 8
    // A compressed source (FLAC, Ogg Vorbis, Opus, MP3, M4A, ...): the decoder turns it
    // into a WAV stream for the encoder, and Size counts that stream.
    bool Decoded = false;
    // A source of more than two channels that the decoder mixes down to
    // stereo (Channels is then 2): its own count, for the information bar; else 0.
    int32_t SourceChannels = 0;
    // A lossy source read through FFmpeg's libraries (AAC, WMA, ...): its
    // format's name and bitrate in kbit/s (0 where unknown), which the
    // information bar shows in place of the bits; else empty. (One of the
    // probe's names, never freed: a queue of many jobs keeps no copy.)
    const char* LossyFormat = "";
    int32_t SourceBitrate = 0;
};

// The output file and the encoder options of one job. Each program uses its
// own subset of the option fields; the others stay zero.
struct Mp3Group {
    std::string Path;      // empty until the job starts
    int32_t Stereo = 0;    // index into the program's channel-mode names
    int64_t Size = 0;      // estimated MP3 size in bytes
    int32_t Bitrate = 0;   // kbps
    int32_t Priority = 0;  // fendrel: index into the priority names
    int32_t VBR = 0;       // quillet: 0 constant bitrate, n > 0 quality n - 1
    // fendrel flags
    bool Private = false;
    // quillet flags
    bool InfoTag = false;
    bool Psycho = false;
    bool Cutoff = false;
    bool Quality = false;
    bool Block = false;
    // flags of both programs
    bool Copyright = false;
    bool Copy = false;
    bool CRC = false;
    bool Delete = false;
};

// What a tag holds beyond the ID3 version 1 fields, for the ID3 version 2
// tag: what the source (or the file name) gave. A full text stands only while
// its ID3v1 field is still its beginning (FirstCharacters of it), so a field
// changed in the tag editor replaces the source's text.
struct TagDetails {
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Comment;
    std::string Genre;           // the source's genre text, as written
    int32_t GenreNamed = -1;     // the genre list position that text named (-1 none): the text stands while Tag.Genre is this
    int32_t Track = 0;           // 0: not given
    int32_t TrackTotal = 0;
    int32_t Disc = 0;
    int32_t DiscTotal = 0;
    std::string AlbumArtist;
    std::string Composer;
    // The cover's file: the source itself (its own picture) or an image in
    // its folder; read when the tag is written. Empty: no cover.
    std::string CoverPath;

    bool operator==(const TagDetails&) const = default;
};

// A value kept out of line: a pointer's size while it holds the default (most
// jobs' tags have no details), a copy of its own when copied. An empty one
// reads as the default.
template <class T>
class OutOfLine {
public:
    OutOfLine() = default;
    OutOfLine(const T& value) { *this = value; }
    OutOfLine(const OutOfLine& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    OutOfLine(OutOfLine&&) noexcept = default;
    OutOfLine& operator=(const OutOfLine& other) {
        value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    OutOfLine& operator=(OutOfLine&&) noexcept = default;
    OutOfLine& operator=(const T& value) {
        value_ = value == T{} ? nullptr : std::make_unique<T>(value);
        return *this;
    }
    const T& operator*() const { return value_ ? *value_ : Default(); }
    const T* operator->() const { return &**this; }
    bool operator==(const OutOfLine& other) const { return **this == *other; }

private:
    static const T& Default() {
        static const T value;
        return value;
    }
    std::unique_ptr<T> value_;
};

// The ID3 version 1 tag assigned to a job, with the details the ID3 version 2
// tag carries besides.
struct TagGroup {
    bool Present = false;
    CountedText<30> Title;
    CountedText<30> Artist;
    CountedText<30> Album;
    CountedText<30> Comment;
    CountedText<4> Year;
    int32_t Genre = 0;     // position in the sorted genre list; -1 = none
    OutOfLine<TagDetails> Details;
};

// The loudness of a job's MP3, measured by its check (ReplayGain), and its
// album's once every member has ended.
struct LoudnessValues {
    bool measured = false;
    bool silent = false;        // no block above the gate: no ReplayGain frames, not in its album
    double loudness = 0;        // LUFS, integrated (ITU-R BS.1770-4)
    double peak = 0;            // the largest sample, 1.0 full scale
    // The gating blocks above the absolute gate, in bins of 0.01 LU from
    // -70 LUFS (bin, blocks): the album's loudness is gated over all its
    // tracks' blocks together. Kept only when albums are measured.
    std::vector<std::pair<int32_t, uint64_t>> blocks;
    std::optional<double> albumLoudness;
    std::optional<double> albumPeak;

    bool operator==(const LoudnessValues&) const = default;
};

// A completed member of a job's album whose job is no longer queued (it
// completed before a restart): its MP3 and its measured loudness, kept with
// the album's unfinished jobs in the job list until the album is complete.
struct KeptAlbumMember {
    std::string mp3;
    LoudnessValues loudness;
    bool operator==(const KeptAlbumMember&) const = default;
};

// Where a job stands. The row's status text is derived from it; readers test
// this value, never the text.
enum class JobState {
    Queued,     // waiting for its turn
    Preparing,  // claimed by the engine: checked, its output made, its encoder being launched
    Running,    // its encoder runs ("37% completed")
    Completed,  // encoded, or passed over because its MP3 was there already
    Skipped,    // passed over for want of free space
    Failed,     // its source could not be decoded: the batch went on without it
};

// Sample frames [First, End) of one file of a disc image.
struct TrackPiece {
    std::string Path;
    uint64_t First = 0;
    uint64_t End = 0;
    bool operator==(const TrackPiece&) const = default;
};

// A job that is one track of a disc image split by its cue sheet
// (queue/cue_tracks.h): the decoder cuts its pieces out of the image's files
// into one stream. A whole file's job has none.
struct ImageTrack {
    std::string Sheet;               // the cue sheet's path; the image's own for a sheet inside it
    int32_t Number = 0;              // the sheet's track number; 0 for the hidden track before track 1
    std::vector<TrackPiece> Pieces;  // in the disc's order; at least one
    std::string Isrc;                // the track's ISRC (the TSRC frame)
    std::string Catalog;             // the disc's CATALOG (TXXX "CATALOGNUMBER")
    uint64_t frames() const {
        uint64_t total = 0;
        for (const TrackPiece& piece : Pieces) total += piece.End - piece.First;
        return total;
    }
    bool operator==(const ImageTrack&) const = default;
};

class TFileData {
public:
    TFileData() { ++live_; }
    ~TFileData() { --live_; }
    TFileData(const TFileData&) = delete;
    TFileData& operator=(const TFileData&) = delete;

    JobState State = JobState::Queued;
    // What the row shows beside the state, kept by the batch: the running
    // job's whole percentage (-1 before its first progress tick, shown as
    // "Preparing..."), its progress stage image 0..4, and a failed job's
    // decoder exit code.
    int32_t Percent = -1;
    int32_t ProgressStage = 0;
    int32_t FailureCode = 0;
    bool Checking = false;         // its encoder has ended and its MP3 is being checked ("Checking...")
    // Completed from a damaged lossy source as far as it plays ("Damaged
    // sources"): where the source broke ("1:59"); empty for a whole source.
    std::string SourceCutAt;
    bool Started = false;          // the encoder was launched for this job
    bool Encoded = false;          // the encoder ended with exit code 0
    int32_t EncodeSeconds = 0;
    // Its part of the batch clock when it completed beside other jobs (see
    // SharedClock); with one job at a time that part is EncodeSeconds.
    std::optional<uint32_t> SharedClockMs;
    WaveGroup Wave;
    Mp3Group Mp3;
    TagGroup Tag;
    OutOfLine<LoudnessValues> Loudness;
    OutOfLine<std::vector<KeptAlbumMember>> KeptAlbumMembers;
    // The MP3 the batch decided for it, where names are kept apart
    // (batch/output_names.h); empty until decided.
    std::string DecidedOutput;
    // A track of a disc image (Wave.Path is then its first piece's file and
    // Wave.Name the row's "NN - Title"); empty for a whole file.
    OutOfLine<ImageTrack> Track;
    bool isTrack() const { return !Track->Pieces.empty(); }

    // Records alive in this process; lets tests prove each is freed exactly once.
    static int liveCount() { return live_; }

private:
    static inline int live_ = 0;
};

// The key that tells a queued job from every other: its path, and for a
// track of a disc image the sheet and the track's number besides.
// (The same for a job kept apart from its record: the job list's, the recovery file's.)
inline std::string QueueKeyOf(const std::string& path, const ImageTrack& track) {
    if (track.Pieces.empty()) return path;
    return track.Sheet + '|' + std::to_string(track.Number);
}
inline std::string QueueKeyOf(const TFileData& job) { return QueueKeyOf(job.Wave.Path, *job.Track); }
