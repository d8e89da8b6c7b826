#include "settings/job_list.h"

namespace settings {

namespace {

class Writer {
public:
    void integer(int32_t value) {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<char>((bits >> shift) & 0xFF));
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

void WriteOptions(Writer& out, const Mp3Group& o, Program program) {
    if (program == Program::Fendrel) {
        out.integer(o.Priority);
        out.integer(o.Bitrate);
        out.flag(o.Private);
        out.flag(o.Copyright);
        out.flag(o.Copy);
        out.flag(o.CRC);
        out.flag(o.Delete);
        out.integer(o.Stereo);
    } else {
        out.integer(0);  // reserved
        out.integer(o.VBR);
        out.flag(o.InfoTag);
        out.integer(o.Bitrate);
        out.flag(o.Psycho);
        out.flag(o.Quality);
        out.flag(o.Cutoff);
        out.flag(o.Block);
        out.flag(o.Copyright);
        out.flag(o.Copy);
        out.flag(o.CRC);
        out.flag(o.Delete);
        out.integer(o.Stereo);
    }
}

void ReadOptions(Reader& in, Mp3Group& o, Program program) {
    if (program == Program::Fendrel) {
        o.Priority = in.integer();
        o.Bitrate = in.integer();
        o.Private = in.flag();
        o.Copyright = in.flag();
        o.Copy = in.flag();
        o.CRC = in.flag();
        o.Delete = in.flag();
        o.Stereo = in.integer();
    } else {
        in.integer();  // reserved
        o.VBR = in.integer();
        o.InfoTag = in.flag();
        o.Bitrate = in.integer();
        o.Psycho = in.flag();
        o.Quality = in.flag();
        o.Cutoff = in.flag();
        o.Block = in.flag();
        o.Copyright = in.flag();
        o.Copy = in.flag();
        o.CRC = in.flag();
        o.Delete = in.flag();
        o.Stereo = in.integer();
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
            out.text(job.tag.Title.str());
            out.text(job.tag.Artist.str());
            out.text(job.tag.Album.str());
            out.text(job.tag.Year.str());
            out.text(job.tag.Comment.str());
            out.integer(job.tag.Genre);
        }
    }
    out.integer(-1);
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
            break;
        }
        SavedJob job;
        job.path = in.chars(length);
        ReadOptions(in, job.options, program);
        if (in.byte() == 1) {
            job.tag.Present = true;
            job.tag.Title = in.text();
            job.tag.Artist = in.text();
            job.tag.Album = in.text();
            job.tag.Year = in.text();
            job.tag.Comment = in.text();
            job.tag.Genre = in.integer();
        }
        if (!in.ok()) break;  // the record is cut off: drop it and stop
        list.jobs.push_back(std::move(job));
    }
    return list;
}

void CopyStoredOptions(const Mp3Group& saved, Program program, Mp3Group& job) {
    if (program == Program::Fendrel) {
        job.Priority = saved.Priority;
        job.Private = saved.Private;
    } else {
        job.VBR = saved.VBR;
        job.InfoTag = saved.InfoTag;
        job.Psycho = saved.Psycho;
        job.Quality = saved.Quality;
        job.Cutoff = saved.Cutoff;
        job.Block = saved.Block;
    }
    job.Bitrate = saved.Bitrate;
    job.Copyright = saved.Copyright;
    job.Copy = saved.Copy;
    job.CRC = saved.CRC;
    job.Delete = saved.Delete;
    job.Stereo = saved.Stereo;
}

}  // namespace settings
