#include "decoder/source_file.h"

#include "decoder/decode_error.h"

#include <ogg/ogg.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

SourceFile::SourceFile(const std::wstring& path)
{
    file_ = _wfopen(path.c_str(), L"rb");
    if (!file_)
        throw DecodeError(Exit::Unsupported, std::string("cannot open: ") + strerror(errno));
    // The libraries read in small pieces; a large buffer makes few reads of the disk.
    setvbuf(file_, nullptr, _IOFBF, 256 * 1024);
    if (_fseeki64(file_, 0, SEEK_END) != 0 || (size_ = _ftelli64(file_)) == uint64_t(-1) ||
        _fseeki64(file_, 0, SEEK_SET) != 0)
        throw DecodeError(Exit::Unsupported, "cannot read: it is no regular file");
}

SourceFile::~SourceFile()
{
    if (file_)
        fclose(file_);
}

long long SourceFile::Read(void* buffer, size_t size)
{
    size_t got = fread(buffer, 1, size, file_);
    if (got == 0 && ferror(file_))
        return -1;
    return (long long)got;
}

int SourceFile::Seek(long long offset, int whence)
{
    return _fseeki64(file_, offset, whence) == 0 ? 0 : -1;
}

long long SourceFile::Tell()
{
    return _ftelli64(file_);
}

size_t SourceFile::ReadAt(uint64_t offset, void* buffer, size_t size)
{
    if (_fseeki64(file_, (long long)offset, SEEK_SET) != 0)
        return 0;
    size_t got = fread(buffer, 1, size, file_);
    clearerr(file_);
    _fseeki64(file_, 0, SEEK_SET);
    return got;
}

bool SourceFile::AtEnd()
{
    return uint64_t(_ftelli64(file_)) >= size_;
}

namespace {

// The formats that carry APEv2 tags, by their first four bytes (an ID3v2 tag may stand before them).
std::optional<SourceKind> StreamWithApeTags(const unsigned char* bytes)
{
    if (memcmp(bytes, "wvpk", 4) == 0)
        return SourceKind::WavPack;
    if (memcmp(bytes, "MAC ", 4) == 0)
        return SourceKind::Monkey;
    if (memcmp(bytes, "TTA1", 4) == 0)
        return SourceKind::Tta;
    if (memcmp(bytes, "MP+", 3) == 0)
        return SourceKind::Musepack7;
    if (memcmp(bytes, "MPCK", 4) == 0)
        return SourceKind::Musepack8;
    return std::nullopt;
}

}  // namespace

SourceKind SniffSource(SourceFile& source)
{
    if (source.size() == 0)
        throw DecodeError(Exit::Unsupported, "the file is empty");
    unsigned char head[512] = {};
    size_t got = source.ReadAt(0, head, sizeof head);
    if (got < 4)
        throw DecodeError(Exit::Unsupported, "too short for any supported stream");

    // An ID3v2 tag (10 bytes, its size in four 7-bit bytes, 10 more with a
    // footer) may stand before a FLAC stream as before MP3 frames.
    uint64_t start = 0;
    if (got >= 10 && memcmp(head, "ID3", 3) == 0) {
        uint64_t tag = (uint64_t(head[6] & 0x7F) << 21) | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F);
        start = 10 + tag + ((head[5] & 0x10) ? 10 : 0);
        unsigned char after[4] = {};
        if (source.ReadAt(start, after, 4) == 4) {
            if (memcmp(after, "fLaC", 4) == 0)
                return SourceKind::Flac;
            if (const std::optional<SourceKind> kind = StreamWithApeTags(after))
                return *kind;
        }
        return SourceKind::Mp3;
    }
    if (memcmp(head, "fLaC", 4) == 0)
        return SourceKind::Flac;
    if (const std::optional<SourceKind> kind = StreamWithApeTags(head))
        return *kind;
    // ASF's header object GUID, 75B22630-668E-11CF-A6D9-00AA0062CE6C as stored.
    static const unsigned char kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    if (got >= 16 && memcmp(head, kAsfHeader, 16) == 0)
        return SourceKind::Asf;
    if (got >= 8) {
        for (const char* box : {"ftyp", "moov", "mdat", "free", "skip", "wide"})
            if (memcmp(head + 4, box, 4) == 0)
                return SourceKind::Mp4;
    }
    if (memcmp(head, "OggS", 4) == 0) {
        // The first page's first packet starts after the 27-byte page header and its segment table.
        size_t packet = got > 26 ? 27 + head[26] : got;
        if (packet + 8 <= got && memcmp(head + packet, "OpusHead", 8) == 0)
            return SourceKind::Opus;
        if (packet + 7 <= got && memcmp(head + packet, "\x01vorbis", 7) == 0)
            return SourceKind::Vorbis;
        if (packet + 5 <= got && memcmp(head + packet, "\x7F" "FLAC", 5) == 0)
            return SourceKind::OggFlac;
        throw DecodeError(Exit::Unsupported, "an Ogg stream that is neither Vorbis, Opus nor FLAC");
    }
    if (memcmp(head, "RIFF", 4) == 0 || memcmp(head, "RF64", 4) == 0 || memcmp(head, "BW64", 4) == 0 ||
        memcmp(head, "FORM", 4) == 0)
        return SourceKind::Wave;
    return SourceKind::Mp3;
}

OggEnding ReadOggEnding(SourceFile& source)
{
    // A page is at most 65307 bytes: the last complete one starts within this tail.
    const uint64_t window = 65536 + 4096;
    uint64_t from = source.size() > window ? source.size() - window : 0;
    std::vector<unsigned char> tail(source.size() - from);
    tail.resize(source.ReadAt(from, tail.data(), tail.size()));

    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(tail.size()));
    memcpy(buffer, tail.data(), tail.size());
    ogg_sync_wrote(&sync, long(tail.size()));
    OggEnding ending;
    ogg_page page;
    // pageseek skips what is no page (negative), returns a complete page with
    // a valid checksum (positive), and 0 at a page that the data cuts off.
    for (long step; (step = ogg_sync_pageseek(&sync, &page)) != 0;) {
        if (step < 0)
            continue;
        ending.found = true;
        ending.end_of_stream = ogg_page_eos(&page) != 0;
        if (ogg_page_granulepos(&page) != -1)
            ending.granule = ogg_page_granulepos(&page);
    }
    ogg_sync_clear(&sync);
    return ending;
}
