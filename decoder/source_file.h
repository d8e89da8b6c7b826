// The source file: opened with _wfopen (names in any script), read by the
// libraries through their callbacks, and told apart by its content.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class SourceFile {
public:
    // Opens the file for reading; throws DecodeError (Unsupported) when it cannot.
    explicit SourceFile(const std::wstring& path);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // The libraries' callbacks, in the C library's terms: bytes read (0 at
    // the end, -1 on a read error), 0 or -1 for a seek, the position.
    long long Read(void* buffer, size_t size);
    int Seek(long long offset, int whence);
    long long Tell();

    // Reads up to size bytes at offset, for looking at the file before a
    // library does; returns the number read.
    size_t ReadAt(uint64_t offset, void* buffer, size_t size);

    uint64_t size() const { return size_; }
    bool AtEnd();
    FILE* file() { return file_; }

private:
    FILE* file_ = nullptr;
    uint64_t size_ = 0;
};

enum class SourceKind {
    Flac, OggFlac, Vorbis, Opus, Mp3, Wave,
    // Read through FFmpeg's libraries (ffmpeg_decoder.cpp).
    Mp4, Asf, WavPack, Monkey, Tta, Musepack7, Musepack8,
};

// A kind that FFmpeg's libraries read.
inline bool ReadByFfmpeg(SourceKind kind) { return kind >= SourceKind::Mp4; }

// The kind of stream by its first bytes: "fLaC" (also after an ID3v2 tag),
// an Ogg page whose first packet is a Vorbis, Opus or FLAC header; "RIFF",
// "RF64", "BW64" and "FORM" files are WAV or AIFF files for the WAV decoder
// (which refuses other kinds of them); an MP4 box ("ftyp", "moov", ...) at
// the start, ASF's header object, "wvpk", "MAC ", "TTA1", "MP+" (Musepack
// SV7) and "MPCK" (SV8), the last four also after an ID3v2 tag; else MPEG
// audio for mpg123 to find. Throws
// DecodeError (Unsupported) for an empty file and for other Ogg streams.
SourceKind SniffSource(SourceFile& source);

// How an Ogg stream ends: its last complete page (within the last 64 KiB)
// with its granule position and whether it marks the end of the stream. A
// stream whose last page does not is cut short.
struct OggEnding {
    bool found = false;           // a complete page was found
    bool end_of_stream = false;   // that page carries the end-of-stream flag
    int64_t granule = 0;          // the last granule position other than -1
};
OggEnding ReadOggEnding(SourceFile& source);
