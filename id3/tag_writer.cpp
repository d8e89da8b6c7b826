// The tag at the end of a job's MP3 file: cut off and written; the bytes
// come from TagBytes (tag_file.cpp).

#include <windows.h>

#include <cstring>

#include "id3/tag_file.h"

namespace {

// The file opened for reading and writing, shared with nobody while it is open.
class ExclusiveFile {
public:
    explicit ExclusiveFile(const std::string& path)
        : handle_(path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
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

}  // namespace

void RemoveTag(const TFileData* job) {
    if (!job) return;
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

void WriteTag(const TFileData* job) {
    if (!job) return;
    RemoveTag(job);
    ExclusiveFile file(job->Mp3.Path);
    if (!file.open() || !file.seek(0, FILE_END)) return;
    const std::array<uint8_t, kTagSize> bytes = TagBytes(job->Tag);
    DWORD written = 0;
    WriteFile(file.handle(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
