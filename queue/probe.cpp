#include "queue/probe.h"

#include <windows.h>

#include <algorithm>

#include "app/numbers.h"
#include "app/utf8.h"
#include "app/paths.h"
#include "queue/job_record.h"
#include "queue/probe_bytes.h"

namespace {

// Closes the handle when the probe leaves, whatever the way out.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void close() {
        if (valid()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

std::string NameWithoutExtension(const std::string& path) { return WithoutExtension(FileNameOf(path)); }

}  // namespace

int ProbeAndEnqueue(ui::ListView& queue, const ProgramProfile& profile, const Mp3Group& defaults,
                    const std::string& path, TFileData*& record) {
    int result = 0;

    FileHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return kProbeUnsupported;

    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file.get(), &fileSize)) return kProbeUnsupported;
    const int64_t size = fileSize.QuadPart;

    const ProbedHeader header = ReadHeader(FileByteReader(file.get()), size);
    const ProbeRules rules{defaults.Bitrate, profile.limitsBitrateBySampleRate, profile.acceptedRates};
    const std::optional<ProbedJob> figures = ProbeFigures(header, size, rules);

    file.close();

    if (!figures) result = kProbeUnsupported;

    QueuedPathIndex* queued = PathIndexOf(queue);
    const bool duplicate = queued ? queued->contains(path)
                                  : std::any_of(queue.items().begin(), queue.items().end(), [&path](const auto& row) {
                                        const TFileData* job = Job(row.get());
                                        return job && job->Wave.Path == path;
                                    });
    if (duplicate) result |= kProbeDuplicate;
    if (result != 0) return result;

    ui::ListItem* row = queue.add();
    auto* data = new TFileData;
    data->Item = row;
    data->Wave.Path = path;
    data->Order = row->Index;
    data->Encoded = false;
    data->Started = false;
    data->Wave.Name = NameWithoutExtension(path);
    data->Wave.Size = size;
    data->Wave.DoneBytes = 0;
    data->Wave.Channels = figures->channels;
    data->Wave.Bits = figures->bits;
    data->Wave.Rate = figures->rate;
    data->Wave.Seconds = figures->seconds;
    data->Mp3 = defaults;
    data->Mp3.Path.clear();
    data->Mp3.Bitrate = figures->bitrate;
    data->Mp3.Size = figures->mp3Size;
    data->Tag.Present = false;

    row->Data = data;
    if (queued) queued->insert(data->Wave.Path);
    queue.setCaption(row, data->Wave.Name);
    SetStatus(queue, row, kStatusQueued);
    SetTagMarker(queue, row, false);
    SetProgressStage(queue, row, kFirstProgressStage);
    queue.sort();

    record = data;
    return 0;
}
