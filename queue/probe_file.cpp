/*
 * Probes one file and, where the encoder can take it, builds the queue record for it. The path's
 * extension picks one of two routes: the compressed source probe, or the WAV and AIFF header
 * reader. Each route ends in the same optional figures, and without them no job is made. The
 * record is then filled from the figures, the defaults and the tags, with the file still open
 * because the cue sheet and tag readers share its reader.
 */
#include "queue/probe_file.h"

#include <windows.h>

#include <algorithm>

#include "utils/numbers.h"
#include "utils/utf8.h"
#include "utils/paths.h"
#include "queue/probe_bytes.h"
#include "queue/source_formats.h"
#include "tags/embedded_cue.h"
#include "tags/tag_files.h"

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
    // Resetting the handle lets the destructor run after an explicit close without closing it
    // twice.
    void close() {
        if (valid()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

std::string NameWithoutExtension(const std::string& path) { return WithoutExtension(FileNameOf(path)); }

}  // namespace

ProbedFile ProbeFile(const ProgramProfile& profile, const Mp3Group& defaults, const std::string& path,
                     const TagRules& tags) {
    ProbedFile probed;
    // Set first so that both early returns report it; a file refused later has a null job with
    // this flag false.
    probed.unopenable = true;
    FileHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return probed;

    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file.get(), &fileSize)) return probed;
    probed.unopenable = false;
    const int64_t size = fileSize.QuadPart;

    // Filled by position, so the order must follow the fields of ProbeRules.
    const ProbeRules rules{defaults.Bitrate, profile.limitsBitrateBySampleRate, profile.acceptedRates,
                           profile.resamplesDecodedSources, profile.decodesWaveToSixteenBits};
    const ByteReader read = FileByteReader(file.get());
    std::optional<ProbedJob> figures;
    std::optional<SourceFacts> source;
    std::optional<SourceFacts> stream;  // what the decoder writes for the source
    ProbedHeader header;
    bool decodedWave = false;  // a WAV or AIFF file in a form the encoder does not read
    // The name decides, not the content: a compressed file the probe rejects is not tried again as
    // WAV.
    if (IsCompressedSourcePath(path)) {
        source = ProbeCompressedSource(read, size);
        // Six mixed channels become two here, while source keeps the six for SourceChannels below.
        if (source) stream = DecodedStream(*source, profile.decodesWaveToSixteenBits);
        if (stream) figures = ProbeSourceFigures(*stream, size, rules);
    } else {
        header = ReadHeader(read, size);
        // Without an encoderReadsWaveForm in the profile, a header goes straight to ProbeFigures.
        decodedWave = header.recognised && profile.encoderReadsWaveForm &&
                      !profile.encoderReadsWaveForm(header.form) && DecodableWaveForm(header.form);
        figures = decodedWave ? ProbeDecodedWaveFigures(header, rules) : ProbeFigures(header, size, rules);
    }
    if (!figures) return probed;
    // Read while the file is open: a folder of images costs no second opening.
    if (tags.splitsImages && source &&
        (source->format == SourceFormat::Flac || source->format == SourceFormat::WavPack ||
         source->format == SourceFormat::Monkey))
        probed.cueSheet = ReadEmbeddedCueSheet(read, size);

    auto data = std::make_unique<TFileData>();
    data->Wave.Path = path;
    data->Encoded = false;
    data->Started = false;
    data->Wave.Name = NameWithoutExtension(path);
    // Decoded sources count the bytes of the WAV stream, not those of the file on disk.
    data->Wave.Size = stream ? DecodedSize(*stream, size)
                      : decodedWave ? DecodedWaveSize(header, rules.decodesWaveToSixteenBits)
                                    : size;
    data->Wave.Decoded = source.has_value() || decodedWave;
    data->Wave.DoneBytes = 0;
    data->Wave.Channels = figures->channels;
    if (source && source->mixedToStereo) data->Wave.SourceChannels = source->channels;
    if (decodedWave && header.channels > 2) data->Wave.SourceChannels = header.channels;
    data->Wave.Bits = stream ? stream->bits : figures->bits;
    if (source) {
        data->Wave.LossyFormat = LossySourceName(*source);
        // MP3, Vorbis and Opus have an empty name here too, so their bitrate is not recorded.
        if (*data->Wave.LossyFormat != '\0') data->Wave.SourceBitrate = source->bitrate;
    }
    data->Wave.Rate = figures->rate;
    data->Wave.Seconds = figures->seconds;
    // The whole group is copied first, since the lines after it replace the path, bitrate and
    // size.
    data->Mp3 = defaults;
    data->Mp3.Path.clear();
    data->Mp3.Bitrate = figures->bitrate;
    data->Mp3.Size = figures->mp3Size;
    data->Tag.Present = false;
    if (tags.any()) TakeIntakeTags(*data, read, size, tags);
    probed.job = std::move(data);
    return probed;
}
