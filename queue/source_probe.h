#pragma once
// What the headers of compressed sources say, without decoding them: FLAC's
// STREAMINFO (native or in Ogg), the Ogg Vorbis and Opus identification
// headers with the last page's granule position for the length, MP3's
// first frame after any ID3v2 tag with its Xing, Info or VBRI frame count
// (else its bitrate and size), and the headers of the containers the decoder
// reads through FFmpeg's libraries: MP4 (AAC, ALAC), ASF (WMA), WavPack,
// Monkey's Audio, TTA and Musepack. Pure functions over a source's bytes, as
// the WAV and AIFF probe.

#include <cstdint>
#include <optional>

#include "utils/byte_reader.h"

enum class SourceFormat {
    Flac, Vorbis, Opus, Mp3,
    // Decoded through FFmpeg's libraries.
    Aac,          // AAC in MP4: LC, HE-AAC (SBR) and HE-AAC v2 (PS)
    Alac,         // Apple Lossless in MP4
    Wma,          // WMA 1 and 2 in ASF
    WmaPro,
    WmaLossless,
    WavPack,      // lossless and hybrid (the lossy part alone)
    Monkey,       // Monkey's Audio
    Tta,
    Musepack,     // SV7 and SV8
};

struct SourceFacts {
    SourceFormat format = SourceFormat::Flac;
    int32_t rate = 0;      // Hz: the rate the decoder gives (48000 for Opus)
    int32_t channels = 0;
    // FLAC and the lossless formats of FFmpeg's decoders: the source's bits
    // per sample; Vorbis, Opus, MP3 and Musepack decode to 16; AAC and WMA 1,
    // 2 and Pro decode to float samples, given as 32 (floatSamples).
    int32_t bits = 0;
    uint64_t frames = 0;   // samples per channel at rate; 0 where the header does not tell
    // More than two channels in a known speaker layout (FLAC's, Vorbis's):
    // the decoder mixes them down to stereo for the encoder.
    bool mixedToStereo = false;
    bool floatSamples = false;  // the decoder's samples are floats (AAC, WMA, WavPack's float mode)
    // A lossy source's average bitrate in kbit/s as its header gives it (or
    // its audio's bytes over its length), for the information bar; 0 where
    // unknown or lossless.
    int32_t bitrate = 0;
};

// A "fLaC" stream (after an ID3v2 tag, where one is) whose first metadata
// block is a valid STREAMINFO.
std::optional<SourceFacts> ProbeFlac(const ByteReader& read, int64_t size);

// An Ogg stream whose first page begins a Vorbis, Opus or FLAC stream; its
// length from the granule position of the stream's last page (checked by its
// CRC), less Opus's pre-skip (Ogg FLAC: from its STREAMINFO where that tells).
std::optional<SourceFacts> ProbeOgg(const ByteReader& read, int64_t size);

// An MPEG-1, 2 or 2.5 layer III stream: its first frame after any ID3v2 tag,
// confirmed by the frame that follows it where the file goes on; its length
// from a Xing, Info or VBRI frame count (less the encoder's delay and padding
// where its LAME extension gives them), else from its size (less a final
// ID3v1 tag) at the first frame's bitrate. Where that count cannot be the
// stream's (Mp3FrameCountPossible), the length is that of the frames that
// follow the info frame, counted one by one, as the decoder plays them.
std::optional<SourceFacts> ProbeMp3(const ByteReader& read, int64_t size);

// The Xing, Info or VBRI header in the first frame of an MP3 stream (the
// frame ProbeMp3 finds), with the encoder's delay and padding from LAME's
// extension of a Xing or Info header.
struct Mp3InfoFrame {
    bool vbri = false;
    uint32_t frames = 0;              // the header's count of frames
    std::optional<uint32_t> bytes;    // the stream's bytes, where the header gives them (not zero)
    uint32_t delay = 0;               // samples
    uint32_t padding = 0;             // samples
    bool countPossible = true;        // Mp3FrameCountPossible of the above
};
std::optional<Mp3InfoFrame> FindMp3InfoFrame(const ByteReader& read, int64_t size);

// Whether an info frame's count of frames can be the stream's: not zero, and,
// where the header gives the stream's bytes too, no more frames than those
// bytes hold at the smallest frame of the stream's version and rate (its
// lowest bitrate, no padding). A file cut short keeps a possible count (its
// header still agrees with itself): the decoder finds the stream ends early.
bool Mp3FrameCountPossible(uint32_t frames, std::optional<uint32_t> bytes, int64_t smallestFrame);

// An MP4/M4A/M4B file (ISO base media: "ftyp", "moov", "mdat" boxes in any
// order) whose first audio track ("soun" handler) is AAC ("mp4a" with an
// MPEG-4 audio object type of AAC, HE-AAC or HE-AAC v2: its rate the
// decoder's output rate, SBR's where signalled) or ALAC ("alac", its magic
// cookie's bits, channels and rate). Its length from the track's media
// duration or sample table, less the edit list's start (AAC's priming
// samples). Nothing for a file with a video track (chapter pictures, JPEG
// or PNG samples, are none), an encrypted track
// ("drms", "enca", a protection scheme), a first audio track of another
// codec, or a damaged box structure around the track.
std::optional<SourceFacts> ProbeMp4(const ByteReader& read, int64_t size);

// An ASF file (Windows Media: the header object's GUID) whose first audio
// stream is WMA 1 (0x0160), 2 (0x0161), Pro (0x0162) or Lossless (0x0163):
// its WAVEFORMATEX, its length from the file properties' play duration less
// the preroll. Nothing for a file with a video stream, a DRM-protected one
// (a content encryption object), or another codec.
std::optional<SourceFacts> ProbeAsf(const ByteReader& read, int64_t size);

// A WavPack stream ("wvpk" blocks, after an ID3v2 tag where one is): its
// first block's total samples, rate (or its sample-rate sub-block), bytes
// per sample, float mode and channels (its channel-info sub-block for more
// than two). A correction file (".wvc") alone is nothing.
std::optional<SourceFacts> ProbeWavPack(const ByteReader& read, int64_t size);

// A Monkey's Audio file ("MAC " with its descriptor and header, or the
// header of versions before 3.98).
std::optional<SourceFacts> ProbeMonkey(const ByteReader& read, int64_t size);

// A TTA file ("TTA1" header, after an ID3v2 tag where one is); an encrypted
// one (format 2) is nothing.
std::optional<SourceFacts> ProbeTta(const ByteReader& read, int64_t size);

// A Musepack stream: SV7 ("MP+" with version 7) or SV8 ("MPCK" with its
// stream header packet), after an ID3v2 tag where one is.
std::optional<SourceFacts> ProbeMusepack(const ByteReader& read, int64_t size);

// The first of the probes above that knows the bytes, MP3's last (its frame
// search would take another format's bytes for frames).
std::optional<SourceFacts> ProbeCompressedSource(const ByteReader& read, int64_t size);

// Whether the decoder reads the format through FFmpeg's libraries.
inline bool ReadThroughFfmpeg(SourceFormat format) { return format >= SourceFormat::Aac; }

// The short name of a lossy source that the decoder reads through FFmpeg's
// libraries, for the information bar ("AAC", "WMA", "WMA Pro", "Musepack",
// "WavPack" for its hybrid mode); empty for the others.
const char* LossySourceName(const SourceFacts& source);  // (a name that lives as long as the program)

// The stream the decoder writes for the source: the source's own facts, in
// two channels where it mixes more down to stereo; a lossy format read
// through FFmpeg's libraries (AAC, WMA) as 16 bits, as the other lossy
// formats, and every format read so as 16 bits for an encoder that reads no
// other (sixteenBits, BladeEnc). Its figures (size, length,
// estimates) are the job's; the information bar shows the source's channels.
SourceFacts DecodedStream(const SourceFacts& source, bool sixteenBits = false);

// The Ogg page checksum (polynomial 0x04C11DB7, no reflection), over bytes
// whose checksum field is zero.
uint32_t OggCrc(const uint8_t* bytes, std::size_t count);
