#include "tags/embedded_cue.h"

std::optional<std::string> ReadEmbeddedCueSheet(const ByteReader&, int64_t) { return std::nullopt; }
