#include "settings/job_list.h"

#include <span>

#include "tags/replay_gain.h"

namespace settings {

namespace {

class Writer {
public:
    void integer(int32_t value) {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
    void wide(uint64_t value) {
        for (int shift = 0; shift < 64; shift += 8) bytes_.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    void flag(bool value) { bytes_.push_back(value ? 1 : 0); }
    void text(const std::string& value) {
        integer(static_cast<int32_t>(value.size()));
        bytes_ += value;
    }
    void raw(std::string_view value) { bytes_.append(value); }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Reads from the bytes; once anything runs past the end, every further read fails too.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    int32_t integer() {
        if (!has(4)) return 0;
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[at_ + i])) << (8 * i);
        at_ += 4;
        return static_cast<int32_t>(bits);
    }
    uint64_t wide() {
        if (!has(8)) return 0;
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[at_ + i])) << (8 * i);
        at_ += 8;
        return value;
    }
    bool flag() { return byte() != 0; }
    uint8_t byte() {
        if (!has(1)) return 0;
        return static_cast<uint8_t>(bytes_[at_++]);
    }
    std::string text() { return chars(integer()); }
    std::string chars(int32_t length) {
        if (length <= 0 || !ok_) return {};
        if (!has(static_cast<std::size_t>(length))) return {};
        std::string value(bytes_.substr(at_, static_cast<std::size_t>(length)));
        at_ += static_cast<std::size_t>(length);
        return value;
    }

private:
    bool has(std::size_t count) {
        if (ok_ && bytes_.size() - at_ >= count) return true;
        ok_ = false;
        return false;
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// One field of a job's options in the record: an integer or a flag of
// Mp3Group, or (neither) the reserved integer 0.
struct OptionField {
    int32_t Mp3Group::*integer = nullptr;
    bool Mp3Group::*flag = nullptr;
};

// The options of a record, in the order they stand in the file.
constexpr OptionField kFendrelFields[] = {
    {&Mp3Group::Priority},
    {&Mp3Group::Bitrate},
    {nullptr, &Mp3Group::Private},
    {nullptr, &Mp3Group::Copyright},
    {nullptr, &Mp3Group::Copy},
    {nullptr, &Mp3Group::CRC},
    {nullptr, &Mp3Group::Delete},
    {&Mp3Group::Stereo},
};
constexpr OptionField kQuilletFields[] = {
    {},  // reserved
    {&Mp3Group::VBR},
    {nullptr, &Mp3Group::InfoTag},
    {&Mp3Group::Bitrate},
    {nullptr, &Mp3Group::Psycho},
    {nullptr, &Mp3Group::Quality},
    {nullptr, &Mp3Group::Cutoff},
    {nullptr, &Mp3Group::Block},
    {nullptr, &Mp3Group::Copyright},
    {nullptr, &Mp3Group::Copy},
    {nullptr, &Mp3Group::CRC},
    {nullptr, &Mp3Group::Delete},
    {&Mp3Group::Stereo},
};

std::span<const OptionField> OptionFields(Program program) {
    if (program == Program::Fendrel) return kFendrelFields;
    return kQuilletFields;
}

// The tag's texts, in the order they stand in the file; the genre follows them.
template <class Tag, class Visit>
void ForEachTagText(Tag& tag, Visit visit) {
    visit(tag.Title);
    visit(tag.Artist);
    visit(tag.Album);
    visit(tag.Year);
    visit(tag.Comment);
}

void WriteOptions(Writer& out, const Mp3Group& o, Program program) {
    for (const OptionField& field : OptionFields(program)) {
        if (field.integer) out.integer(o.*field.integer);
        else if (field.flag) out.flag(o.*field.flag);
        else out.integer(0);
    }
}

// After the terminator, where older versions stop reading: the details of
// each tag that has any, as entries of the record's position and its fields,
// ended by -1.
constexpr std::string_view kDetailsMarker = "DETAILS";

// The details' fields in the order they stand in an entry.
template <class Details, class Text, class Integer>
void ForEachDetail(Details& d, Text text, Integer integer) {
    text(d.Title);
    text(d.Artist);
    text(d.Album);
    text(d.Comment);
    text(d.Genre);
    integer(d.GenreNamed);
    integer(d.Track);
    integer(d.TrackTotal);
    integer(d.Disc);
    integer(d.DiscTotal);
    text(d.AlbumArtist);
    text(d.Composer);
    text(d.CoverPath);
}

void WriteDetails(Writer& out, const std::vector<SavedJob>& jobs) {
    bool any = false;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const TagGroup& tag = jobs[i].tag;
        if (!tag.Present || *tag.Details == TagDetails{}) continue;
        if (!any) out.raw(kDetailsMarker);
        any = true;
        out.integer(static_cast<int32_t>(i));
        ForEachDetail(*tag.Details, [&](const std::string& text) { out.text(text); },
                      [&](int32_t value) { out.integer(value); });
    }
    if (any) out.integer(-1);
}

// Entries read whole are kept; one cut short, and any for a job without a
// tag or beyond the records, are not.
void ReadDetails(Reader& in, std::vector<SavedJob>& jobs) {
    for (;;) {
        const int32_t index = in.integer();
        if (!in.ok() || index == -1) return;
        TagDetails details;
        ForEachDetail(details, [&](std::string& text) { text = in.text(); }, [&](int32_t& value) { value = in.integer(); });
        if (!in.ok()) return;
        if (index < 0 || static_cast<std::size_t>(index) >= jobs.size()) continue;
        if (jobs[static_cast<std::size_t>(index)].tag.Present) jobs[static_cast<std::size_t>(index)].tag.Details = details;
    }
}

// The album members kept with a job ("MEMBERS", after the details).
constexpr std::string_view kMembersMarker = "MEMBERS";
static_assert(kMembersMarker.size() == kDetailsMarker.size());

void WriteMembers(Writer& out, const std::vector<SavedJob>& jobs) {
    bool any = false;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::vector<KeptAlbumMember>& members = jobs[i].albumMembers;
        if (members.empty()) continue;
        if (!any) out.raw(kMembersMarker);
        any = true;
        out.integer(static_cast<int32_t>(i));
        out.integer(static_cast<int32_t>(members.size()));
        for (const KeptAlbumMember& member : members) {
            out.text(member.mp3);
            out.text(MeasurementText(member.loudness));
        }
    }
    if (any) out.integer(-1);
}

// After the details: the MP3 decided for each job that has one, as entries
// of the record's position and the path, ended by -1.
constexpr std::string_view kOutputsMarker = "OUTPUTS";
static_assert(kOutputsMarker.size() == kDetailsMarker.size());

void WriteOutputs(Writer& out, const std::vector<SavedJob>& jobs) {
    bool any = false;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].output.empty()) continue;
        if (!any) out.raw(kOutputsMarker);
        any = true;
        out.integer(static_cast<int32_t>(i));
        out.text(jobs[i].output);
    }
    if (any) out.integer(-1);
}

// Entries read whole with measurements that read back are kept.
void ReadMembers(Reader& in, std::vector<SavedJob>& jobs) {
    for (;;) {
        const int32_t index = in.integer();
        if (!in.ok() || index == -1) return;
        const int32_t count = in.integer();
        std::vector<KeptAlbumMember> members;
        for (int32_t i = 0; in.ok() && i < count; ++i) {
            KeptAlbumMember member;
            member.mp3 = in.text();
            const std::optional<LoudnessValues> loudness = ParseMeasurement(in.text());
            if (loudness) member.loudness = *loudness;
            if (loudness) members.push_back(std::move(member));
        }
        if (!in.ok()) return;
        if (index >= 0 && static_cast<std::size_t>(index) < jobs.size())
            jobs[static_cast<std::size_t>(index)].albumMembers = std::move(members);
    }
}

// As the details: an entry cut short, or beyond the records, is dropped.
void ReadOutputs(Reader& in, std::vector<SavedJob>& jobs) {
    for (;;) {
        const int32_t index = in.integer();
        if (!in.ok() || index == -1) return;
        std::string output = in.text();
        if (!in.ok()) return;
        if (index >= 0 && static_cast<std::size_t>(index) < jobs.size())
            jobs[static_cast<std::size_t>(index)].output = std::move(output);
    }
}

// The tracks of disc images ("TRACKS ", after the members): each job's
// sheet, number, row text, ISRC, catalog and pieces.
constexpr std::string_view kTracksMarker = "TRACKS ";
static_assert(kTracksMarker.size() == kDetailsMarker.size());

void WriteTracks(Writer& out, const std::vector<SavedJob>& jobs) {
    bool any = false;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const ImageTrack& track = jobs[i].track;
        if (track.Pieces.empty()) continue;
        if (!any) out.raw(kTracksMarker);
        any = true;
        out.integer(static_cast<int32_t>(i));
        out.text(track.Sheet);
        out.integer(track.Number);
        out.text(jobs[i].rowText);
        out.text(track.Isrc);
        out.text(track.Catalog);
        out.integer(static_cast<int32_t>(track.Pieces.size()));
        for (const TrackPiece& piece : track.Pieces) {
            out.text(piece.Path);
            out.wide(piece.First);
            out.wide(piece.End);
        }
    }
    if (any) out.integer(-1);
}

// An entry cut short, or without pieces or with more than the cap, cannot
// be trusted to end where the next begins, and a piece that ends before it
// begins is no piece of a disc: the reading stops there, the entries before
// it kept.
bool ReadTracks(Reader& in, std::vector<SavedJob>& jobs) {
    for (;;) {
        const int32_t index = in.integer();
        if (!in.ok() || index == -1) return in.ok();
        ImageTrack track;
        track.Sheet = in.text();
        track.Number = in.integer();
        std::string rowText = in.text();
        track.Isrc = in.text();
        track.Catalog = in.text();
        const int32_t count = in.integer();
        if (!in.ok() || count <= 0 || count > kMostSavedPieces) return false;
        for (int32_t i = 0; i < count; ++i) {
            TrackPiece piece;
            piece.Path = in.text();
            piece.First = in.wide();
            piece.End = in.wide();
            if (!in.ok() || piece.End < piece.First) return false;
            track.Pieces.push_back(std::move(piece));
        }
        if (index >= 0 && static_cast<std::size_t>(index) < jobs.size()) {
            jobs[static_cast<std::size_t>(index)].track = std::move(track);
            jobs[static_cast<std::size_t>(index)].rowText = std::move(rowText);
        }
    }
}

void ReadOptions(Reader& in, Mp3Group& o, Program program) {
    for (const OptionField& field : OptionFields(program)) {
        if (field.integer) o.*field.integer = in.integer();
        else if (field.flag) o.*field.flag = in.flag();
        else in.integer();
    }
}

}  // namespace

std::string JobListBytes(std::string_view signature, Program program, const std::vector<SavedJob>& jobs) {
    Writer out;
    out.raw(signature);
    for (const SavedJob& job : jobs) {
        out.text(job.path);
        WriteOptions(out, job.options, program);
        out.flag(job.tag.Present);
        if (job.tag.Present) {
            ForEachTagText(job.tag, [&](const auto& text) { out.text(text.str()); });
            out.integer(job.tag.Genre);
        }
    }
    out.integer(-1);
    WriteDetails(out, jobs);
    WriteOutputs(out, jobs);
    WriteMembers(out, jobs);
    WriteTracks(out, jobs);
    return out.take();
}

ParsedJobList ParseJobList(std::string_view bytes, std::string_view signature, Program program) {
    ParsedJobList list;
    if (bytes.substr(0, signature.size()) != signature) return list;
    list.signatureMatches = true;
    Reader in(bytes.substr(signature.size()));
    for (;;) {
        const int32_t length = in.integer();
        if (!in.ok()) break;
        if (length == -1) {
            list.complete = true;
            const auto markerLength = static_cast<int32_t>(kDetailsMarker.size());
            std::string marker = in.chars(markerLength);
            if (marker == kDetailsMarker) {
                ReadDetails(in, list.jobs);
                marker = in.chars(markerLength);
            }
            // The later sections, each known one read whole; an unknown one ends the reading.
            for (;;) {
                if (marker == kOutputsMarker) ReadOutputs(in, list.jobs);
                else if (marker == kMembersMarker) ReadMembers(in, list.jobs);
                else if (marker == kTracksMarker) {
                    if (!ReadTracks(in, list.jobs)) break;
                } else break;
                if (!in.ok()) break;
                marker = in.chars(markerLength);
            }
            break;
        }
        SavedJob job;
        job.path = in.chars(length);
        ReadOptions(in, job.options, program);
        if (in.byte() == 1) {
            job.tag.Present = true;
            ForEachTagText(job.tag, [&](auto& text) { text = in.text(); });
            job.tag.Genre = in.integer();
        }
        if (!in.ok()) break;  // the record is cut off: drop it and stop
        list.jobs.push_back(std::move(job));
    }
    return list;
}

void CopyStoredOptions(const Mp3Group& saved, Program program, Mp3Group& job) {
    for (const OptionField& field : OptionFields(program)) {
        if (field.integer) job.*field.integer = saved.*field.integer;
        else if (field.flag) job.*field.flag = saved.*field.flag;
    }
}

}  // namespace settings
