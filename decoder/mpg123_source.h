// libmpg123 reading a SourceFile through its reader callbacks, at the
// stream's own rate and channels in one sample encoding: what the MP3
// decoder and the MP3 check share. Included after _FILE_OFFSET_BITS is set
// to 64 (the DLL's "_64" offset functions).
#pragma once

#include <mpg123.h>

#include <memory>

#include "decoder/source_file.h"

struct Mpg123Deleter {
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, Mpg123Deleter>;

// Quiet (errors come back to the caller), gapless (LAME's delay and padding
// cut off), every rate in the given encoding and never resampled, and open
// on the source. False when the library cannot open it.
inline bool OpenMpg123OnSource(mpg123_handle* mp3, SourceFile& source, int encoding)
{
    mpg123_param(mp3, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    mpg123_format_none(mp3);
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; i++)
        mpg123_format(mp3, rates[i], MPG123_MONO | MPG123_STEREO, encoding);
    auto read = [](void* data, void* buffer, size_t size) {
        return mpg123_ssize_t(static_cast<SourceFile*>(data)->Read(buffer, size));
    };
    auto seek = [](void* data, off_t offset, int whence) {
        auto* file = static_cast<SourceFile*>(data);
        return file->Seek(offset, whence) == 0 ? off_t(file->Tell()) : off_t(-1);
    };
    return mpg123_replace_reader_handle(mp3, read, seek, nullptr) == MPG123_OK &&
           mpg123_open_handle(mp3, &source) == MPG123_OK;
}
