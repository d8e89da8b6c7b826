#pragma once
// The tags that sources carry, read without decoding: WAV's LIST/INFO chunk,
// AIFF's text chunks, FLAC's and Ogg's Vorbis comments with their pictures,
// and ID3 tags (version 2 in MP3 files and in WAV and AIFF chunks, version 1
// at the end of MP3 files). Pure functions over a source's bytes, as the
// header probes (queue/source_probe.h): each reads a bounded amount, and bytes
// that are no tag give nothing, never a crash.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "utils/byte_reader.h"

struct SourcePicture {
    std::string mimeType;      // "image/jpeg"; ID3v2.2's "JPG" and "PNG" read as "image/jpeg" and "image/png"
    int32_t pictureType = 0;   // the numbering ID3v2 and FLAC share: 3 the front cover, 0 other
    std::string description;
    std::string bytes;         // the image file itself
};

// Everything at full length, in UTF-8. Several values of one field are joined
// with "; " in the order the source gives them. A number of 0 was not given.
struct SourceTags {
    std::string title;
    std::string artist;
    std::string album;
    std::string date;          // as written: "1999", "2001-05-12"
    std::string comment;
    std::string genre;         // as written: "Rock", "(17)", "17" (GenreIndexOf reads all of them)
    std::string albumArtist;
    std::string composer;
    std::string copyright;
    int32_t trackNumber = 0;
    int32_t trackTotal = 0;
    int32_t discNumber = 0;
    int32_t discTotal = 0;
    // The front cover where the source has one, else its first picture.
    std::optional<SourcePicture> cover;
};

// The largest picture read; a larger one is left out (the texts are still read).
constexpr std::size_t kLargestPicture = 16u << 20;

// Bytes in a Windows code page as UTF-8: FromCodePage (utils/utf8.h) in the
// programs; tests and the fuzz target pass their own.
using CodePageDecoder = std::function<std::string(std::string_view bytes, unsigned codePage)>;

// A "RIFF"/"WAVE" file's LIST/INFO chunk (INAM, IART, IPRD, ICRD, ICMT, IGNR,
// ICOP, ITRK or IPRT) and its "id3 " or "ID3 " chunk, whose fields win over
// INFO's. An INFO text that is not valid UTF-8 was written in the system's
// ANSI code page: decode(text, ansiCodePage) makes it UTF-8.
std::optional<SourceTags> ReadWavTags(const ByteReader& read, int64_t size, unsigned ansiCodePage,
                                      const CodePageDecoder& decode);

// A "FORM"/"AIFF" or "AIFC" file's NAME, AUTH, ANNO (several joined), "(c) "
// chunks and its "ID3 " chunk, whose fields win. The text chunks are ASCII by
// the format; other bytes are read as UTF-8 where valid, else Latin-1.
std::optional<SourceTags> ReadAiffTags(const ByteReader& read, int64_t size);

// A "fLaC" stream's VORBIS_COMMENT and PICTURE blocks (after an ID3v2 tag,
// where one is, which is skipped: the stream's own blocks are its tags).
std::optional<SourceTags> ReadFlacTags(const ByteReader& read, int64_t size);

// An Ogg Vorbis or Opus stream's comment header, reassembled from the pages
// it spans, with its METADATA_BLOCK_PICTURE pictures.
std::optional<SourceTags> ReadOggTags(const ByteReader& read, int64_t size);

// An MP3 file's ID3v2 tag (versions 2.2, 2.3 and 2.4) at its start, and its
// ID3v1 or v1.1 tag at its end for the fields the first lacks.
std::optional<SourceTags> ReadMp3Tags(const ByteReader& read, int64_t size);

// An MP4/M4A file's iTunes metadata ("moov"/"udta"/"meta"/"ilst"): "©nam",
// "©ART", "©alb", "aART", "©day", "©cmt", "©gen" or "gnre" (an ID3v1 genre
// number plus one), "©wrt", "cprt", "trkn" and "disk" with their totals,
// "covr" (JPEG or PNG, the first), and the free-form "----" atoms of
// iTunes' "com.apple.iTunes" mean whose names hold these fields.
std::optional<SourceTags> ReadMp4Tags(const ByteReader& read, int64_t size);

// An ASF (WMA) file's content description object (title, author,
// copyright, description) and extended content description object
// ("WM/AlbumTitle", "WM/AlbumArtist", "WM/TrackNumber" or "WM/Track" (which
// counts from 0), "WM/PartOfSet", "WM/Year", "WM/Genre", "WM/Composer",
// "WM/Picture" and the like), whose values win; the metadata library object
// for pictures and values too large for the former.
std::optional<SourceTags> ReadAsfTags(const ByteReader& read, int64_t size);

// The APEv2 tag (or APEv1) at the end of a WavPack, Monkey's Audio, TTA or
// Musepack file (before an ID3v1 tag, where one is; also one at the start),
// with its "Cover Art (Front)" picture; an ID3v2 tag at the start and an
// ID3v1 tag at the end fill the fields it lacks.
std::optional<SourceTags> ReadApeTags(const ByteReader& read, int64_t size);

// The position in the genre box's list (SortedGenreNames(), id3/tag_file.h:
// what a job's Tag.Genre holds) of a genre text: a name without regard to
// ASCII letter case ("hip-hop"), a genre number ("17", "(17)", "(17)Rock",
// the number winning), or of several values joined with ";" the first that
// names one. Nothing for a genre the list does not have.
std::optional<int32_t> GenreIndexOf(std::string_view text);
