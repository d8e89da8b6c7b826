#pragma once
// The exact length of a WAV or AIFF source in sample frames, from its
// header: what its MP3 must decode to when the MP3 is checked.

#include <cstdint>
#include <optional>

#include "utils/byte_reader.h"

// RIFF WAVE: the data chunk's size over the format's block size (the file's
// end where the chunk claims more); AIFF: the COMM chunk's frame count.
// Nothing for any other file or a header that does not tell.
std::optional<uint64_t> PcmFrames(const ByteReader& read, int64_t size);
