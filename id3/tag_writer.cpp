// The tags of a job's MP3 file: the one at its end cut off and written, and
// the ID3 version 2 one at its start replaced; the bytes come from TagBytes
// and Id3v2Bytes (tag_file.cpp).

#include <windows.h>

#include <cstring>

#include "utils/utf8.h"
#include "id3/tag_file.h"
#include "tags/replay_gain.h"
#include "tags/tag_files.h"

namespace {

// The file opened for reading and writing, shared with nobody while it is open.
class ExclusiveFile {
public:
    explicit ExclusiveFile(const std::string& path)
        : handle_(path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~ExclusiveFile() {
        if (open()) CloseHandle(handle_);
    }
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }
    int64_t size() const {
        LARGE_INTEGER size{};
        return GetFileSizeEx(handle_, &size) ? size.QuadPart : -1;
    }
    bool seek(int64_t offset, DWORD method) const {
        LARGE_INTEGER distance{};
        distance.QuadPart = offset;
        return SetFilePointerEx(handle_, distance, nullptr, method) != 0;
    }

private:
    HANDLE handle_;
};

// The bytes of the file, or nothing when it cannot be read.
bool ReadAll(HANDLE file, int64_t size, std::string& bytes) {
    if (size < 0 || size > 0x7FFFFFFF) return false;
    bytes.resize(static_cast<std::size_t>(size));
    DWORD read = 0;
    return bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                             read == bytes.size());
}

// Puts the ID3 version 2 tag (empty: none) in front of the file's audio, in
// place of any it had: written beside the file and moved over it, so a
// failure leaves the file as it was.
void ReplaceId3v2(const std::string& path, const std::string& tag) {
    std::string bytes;
    {
        ExclusiveFile file(path);
        if (!file.open() || !ReadAll(file.handle(), file.size(), bytes)) return;
    }
    const std::size_t old = Id3v2Length(bytes);
    if (old == 0 && tag.empty()) return;
    const std::string temporary = path + ".id3";
    const HANDLE out = CreateFileW(Widen(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    bool complete = WriteFile(out, tag.data(), static_cast<DWORD>(tag.size()), &written, nullptr) &&
                    written == tag.size();
    const std::string_view audio = std::string_view(bytes).substr(old);
    complete = complete && WriteFile(out, audio.data(), static_cast<DWORD>(audio.size()), &written, nullptr) &&
               written == audio.size();
    CloseHandle(out);
    if (!complete || !MoveFileExW(Widen(temporary).c_str(), Widen(path).c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(Widen(temporary).c_str());
}

}  // namespace

void WriteUserTexts(const std::string& path, const std::vector<std::pair<std::string, std::string>>& userTexts) {
    std::string bytes;
    {
        ExclusiveFile file(path);
        if (!file.open() || !ReadAll(file.handle(), file.size(), bytes)) return;
    }
    const std::string tag = WithUserTexts(std::string_view(bytes).substr(0, Id3v2Length(bytes)), userTexts);
    if (!tag.empty()) ReplaceId3v2(path, tag);
}

void RemoveTag(const TFileData* job, bool withId3v2) {
    if (!job) return;
    if (withId3v2 && !job->Mp3.Path.empty()) ReplaceId3v2(job->Mp3.Path, {});
    ExclusiveFile file(job->Mp3.Path);
    if (!file.open() || file.size() < static_cast<int64_t>(kTagSize)) return;
    char marker[3] = {};
    DWORD read = 0;
    if (!file.seek(-static_cast<int64_t>(kTagSize), FILE_END) ||
        !ReadFile(file.handle(), marker, sizeof marker, &read, nullptr) || read != sizeof marker)
        return;
    if (std::memcmp(marker, "TAG", 3) != 0) return;
    if (file.seek(-static_cast<int64_t>(kTagSize), FILE_END)) SetEndOfFile(file.handle());
}

void WriteTag(const TFileData* job, bool withId3v2) {
    if (!job) return;
    // A record's genre 0 is a position like any other: a job with no tag of
    // its own (written for its ReplayGain values) has no genre, not the list's first.
    TagGroup tag = job->Tag;
    if (!tag.Present) tag.Genre = -1;
    if (withId3v2 && !job->Mp3.Path.empty()) {
        const std::optional<SourcePicture> cover = CoverOf(*tag.Details, job->Wave.Path);
        std::vector<std::pair<std::string, std::string>> userTexts;
        if (!job->Track->Catalog.empty()) userTexts.emplace_back("CATALOGNUMBER", job->Track->Catalog);
        for (auto& gain : ReplayGainFrames(*job->Loudness)) userTexts.push_back(std::move(gain));
        ReplaceId3v2(job->Mp3.Path, Id3v2Bytes(tag, cover ? &*cover : nullptr, userTexts, job->Track->Isrc));
    }
    // A job written only for its ReplayGain values gets no version 1 tag of empty texts.
    if (!tag.Present && job->Loudness->measured) return;
    RemoveTag(job);
    ExclusiveFile file(job->Mp3.Path);
    if (!file.open() || !file.seek(0, FILE_END)) return;
    const std::array<uint8_t, kTagSize> bytes = TagBytes(tag);
    DWORD written = 0;
    WriteFile(file.handle(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}


