#include "queue/probe.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/numbers.h"
#include "app/paths.h"
#include "queue/job_record.h"

namespace {

constexpr uint16_t kMpegLayer3FormatTag = 85;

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

// Reads exactly count bytes at offset; false when the file is shorter.
bool ReadAt(HANDLE file, int64_t offset, void* buffer, DWORD count) {
    LARGE_INTEGER position;
    position.QuadPart = offset;
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return false;
    DWORD read = 0;
    return ReadFile(file, buffer, count, &read, nullptr) && read == count;
}

uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t Little32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t Big32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// A 4-byte group as text up to its first NUL.
std::string GroupText(const uint8_t* group) {
    std::size_t length = 0;
    while (length < 4 && group[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(group), length);
}

// Offset of the first 4-byte group equal to "COMM" at 12, 16, 20, ...,
// or -1 when the file ends first.
int64_t FindCommGroup(HANDLE file, int64_t size) {
    constexpr DWORD kBlock = 64 * 1024;  // a multiple of 4, so groups never straddle blocks
    std::vector<uint8_t> buffer(kBlock);
    for (int64_t offset = 12; offset + 4 <= size; offset += kBlock) {
        const DWORD want = static_cast<DWORD>(std::min<int64_t>(kBlock, size - offset));
        DWORD read = 0;
        LARGE_INTEGER position;
        position.QuadPart = offset;
        if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) ||
            !ReadFile(file, buffer.data(), want, &read, nullptr) || read == 0)
            return -1;
        for (DWORD at = 0; at + 4 <= read; at += 4)
            if (std::equal(buffer.begin() + at, buffer.begin() + at + 4, "COMM")) return offset + at;
        if (read < want) return -1;
    }
    return -1;
}

// Offset of the "COMM" chunk found by walking the chunks behind the form
// header (identifier, big-endian size, data padded to an even length), or -1.
// This finds the chunk behind chunks of any even length, such as a comment.
int64_t FindCommChunk(HANDLE file, int64_t size) {
    int64_t offset = 12;
    while (offset + 8 <= size) {
        uint8_t chunk[8];
        if (!ReadAt(file, offset, chunk, sizeof chunk)) return -1;
        if (std::equal(chunk, chunk + 4, "COMM")) return offset;
        const int64_t length = Big32(chunk + 4);
        offset += 8 + length + (length & 1);
    }
    return -1;
}

struct Header {
    bool recognised = false;
    int32_t channels = 0;
    int32_t bits = 0;
    int32_t rate = 0;
};

Header ReadHeader(HANDLE file, int64_t size) {
    Header header;
    uint8_t start[36] = {};
    DWORD read = 0;
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) || !ReadFile(file, start, sizeof start, &read, nullptr))
        return header;
    if (read < 12) return header;
    const std::string type = GroupText(start) + GroupText(start + 8);

    if (type == "RIFFWAVE") {
        // A header cut short before the bits-per-sample field is not a WAV header.
        if (read < sizeof start) return header;
        if (Little16(start + 20) == kMpegLayer3FormatTag) return header;
        header.channels = Little16(start + 22);
        header.rate = Little32(start + 24);
        header.bits = Little16(start + 34);
        header.recognised = true;
    } else if (type == "FORMAIFF") {
        // The chunk walk first; the scan of 4-byte groups still serves files
        // whose chunk sizes are damaged.
        int64_t comm = FindCommChunk(file, size);
        if (comm < 0) comm = FindCommGroup(file, size);
        if (comm < 0) return header;
        uint8_t fields[22];  // chunk size, channels, frames, bits, extended rate
        if (!ReadAt(file, comm + 4, fields, sizeof fields)) return header;
        std::array<uint8_t, 10> extended;
        std::copy(fields + 12, fields + 22, extended.begin());
        const std::optional<int32_t> rate = ExtendedToInt(extended);
        if (!rate) return header;
        header.channels = Big16(fields + 4);
        header.bits = Big16(fields + 10);
        header.rate = *rate;
        header.recognised = true;
    }
    return header;
}

std::string NameWithoutExtension(const std::string& path) { return WithoutExtension(FileNameOf(path)); }

}  // namespace

std::optional<int32_t> ExtendedToInt(const std::array<uint8_t, 10>& b) {
    const int exponent = ((b[0] & 0x7F) << 8) | b[1];
    const bool negative = (b[0] & 0x80) != 0;
    const uint32_t hi = Big32(&b[2]);
    const uint32_t lo = Big32(&b[6]);
    if (exponent == 0 && hi == 0 && lo == 0) return 0;
    if (exponent == 0x7FFF) return 0;  // infinity or not-a-number

    const double first = std::ldexp(static_cast<double>(hi), exponent - 16414);
    const double value = first + std::ldexp(static_cast<double>(lo), exponent - 16446);
    // Beyond this no rounding can bring the value into range (and it keeps
    // infinities and huge values away from the integer conversion).
    if (!(value < 4294967296.0)) return std::nullopt;
    int64_t rounded = RoundEven(value);
    if (negative) rounded = -rounded;
    if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

int LimitBitrateBySampleRate(int bitrate, int32_t sampleRate) {
    if (sampleRate < 32000 && bitrate > 160) bitrate = 160;
    if (sampleRate > 22050 && bitrate < 32) bitrate = 32;
    return bitrate;
}

int32_t EstimatedMp3Size(const WaveGroup& wave, int32_t bitrate) {
    const long double byteRate = static_cast<long double>(wave.Channels) * wave.Bits * wave.Rate;
    if (byteRate <= 0) return 0;
    const int64_t size = RoundEven(wave.Size / byteRate * (static_cast<long double>(bitrate) * 1000));
    if (size > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return size < 0 ? 0 : static_cast<int32_t>(size);
}

int ProbeAndEnqueue(ui::ListView& queue, const ProgramProfile& profile, const Mp3Group& defaults,
                    const std::string& path, TFileData*& record) {
    int result = 0;

    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return kProbeUnsupported;

    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file.get(), &fileSize)) return kProbeUnsupported;
    const int64_t size = fileSize.QuadPart;

    const Header header = ReadHeader(file.get(), size);

    int32_t seconds = 0;
    int32_t bitrate = defaults.Bitrate;
    int32_t mp3Size = 0;
    bool usable = header.recognised && size <= std::numeric_limits<int32_t>::max();
    if (usable && (header.channels == 0 || header.bits == 0 || header.rate == 0)) usable = false;
    if (usable) {
        // The bits per second of the source must fit the 32-bit product.
        const int64_t product = int64_t{header.channels} * header.bits * header.rate;
        if (product <= 0 || product > std::numeric_limits<int32_t>::max()) {
            usable = false;
        } else {
            if (profile.limitsBitrateBySampleRate) bitrate = LimitBitrateBySampleRate(bitrate, header.rate);
            // size / product is the playing time divided by 8: the estimate
            // is rounded to a multiple of 8 seconds.
            const long double eighths = static_cast<long double>(size) / static_cast<long double>(product);
            const long double mp3Exact = eighths * (static_cast<long double>(bitrate) * 1000);
            constexpr long double kMax = std::numeric_limits<int32_t>::max();
            constexpr long double kMin = std::numeric_limits<int32_t>::min();
            // Estimates that the 32-bit fields cannot hold come only from absurd headers.
            if (eighths * 8 > kMax + 4.0L || mp3Exact > kMax + 1.0L || mp3Exact < kMin - 1.0L) {
                usable = false;
            } else {
                const int64_t secondsValue = RoundEven(eighths) * 8;
                const int64_t mp3Value = RoundEven(mp3Exact);
                if (secondsValue > kMax || mp3Value > kMax || mp3Value < kMin) {
                    usable = false;
                } else {
                    seconds = static_cast<int32_t>(secondsValue);
                    mp3Size = static_cast<int32_t>(mp3Value);
                }
            }
        }
    }

    file.close();

    const auto& rates = profile.acceptedRates;
    if (!usable || std::find(rates.begin(), rates.end(), header.rate) == rates.end()) result = kProbeUnsupported;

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
    data->Wave.Size = static_cast<int32_t>(size);
    data->Wave.DoneBytes = 0;
    data->Wave.Channels = header.channels;
    data->Wave.Bits = header.bits;
    data->Wave.Rate = header.rate;
    data->Wave.Seconds = seconds;
    data->Mp3 = defaults;
    data->Mp3.Path.clear();
    data->Mp3.Bitrate = bitrate;
    data->Mp3.Size = mp3Size;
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
