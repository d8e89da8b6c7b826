#pragma once
// What the headers of compressed sources say, without decoding them: FLAC's
// STREAMINFO, the Ogg Vorbis and Opus identification headers with the last
// page's granule position for the length, and MP3's first frame after any
// ID3v2 tag with its Xing, Info or VBRI frame count (else its bitrate and
// size). Pure functions over a source's bytes, as the WAV and AIFF probe.

#include <cstdint>
#include <optional>

#include "utils/byte_reader.h"

enum class SourceFormat { Flac, Vorbis, Opus, Mp3 };

struct SourceFacts {
    SourceFormat format = SourceFormat::Flac;
    int32_t rate = 0;      // Hz: the rate the decoder gives (48000 for Opus)
    int32_t channels = 0;
    int32_t bits = 0;      // FLAC: the source's bits per sample; the lossy formats decode to 16
    uint64_t frames = 0;   // samples per channel at rate; 0 where the header does not tell
};

// A "fLaC" stream (after an ID3v2 tag, where one is) whose first metadata
// block is a valid STREAMINFO.
std::optional<SourceFacts> ProbeFlac(const ByteReader& read, int64_t size);

// An Ogg stream whose first page begins a Vorbis or Opus stream; its length
// from the granule position of the stream's last page (checked by its CRC),
// less Opus's pre-skip.
std::optional<SourceFacts> ProbeOgg(const ByteReader& read, int64_t size);

// An MPEG-1, 2 or 2.5 layer III stream: its first frame after any ID3v2 tag,
// confirmed by the frame that follows it where the file goes on; its length
// from a Xing, Info or VBRI frame count (less the encoder's delay and padding
// where its LAME extension gives them), else from its size (less a final
// ID3v1 tag) at the first frame's bitrate.
std::optional<SourceFacts> ProbeMp3(const ByteReader& read, int64_t size);

// The Ogg page checksum (polynomial 0x04C11DB7, no reflection), over bytes
// whose checksum field is zero.
uint32_t OggCrc(const uint8_t* bytes, std::size_t count);
