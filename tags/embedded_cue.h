#pragma once
// The cue sheet a disc image holds in itself, as rippers write it: a FLAC
// file's CUESHEET Vorbis comment, a WavPack or Monkey's Audio file's APEv2
// "Cuesheet" item, else a FLAC file's CUESHEET metadata block written out as
// a sheet's text. Pure, over the file's bytes.

#include <cstdint>
#include <optional>
#include <string>

#include "utils/byte_reader.h"

// The image's sheet as UTF-8 text (CueOrigin::FlacComment: both formats'
// texts are UTF-8), its FILE line naming the image; nothing when it holds none.
std::optional<std::string> ReadEmbeddedCueSheet(const ByteReader& read, int64_t size);
